// Starts the program the package names, once the install has succeeded.
#pragma once

#include "app/installer_engine.h"

void LaunchAfterInstall(InstallerEngine& engine);
