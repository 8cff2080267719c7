// Decides where the update goes: the install folder, the uninstall-information
// path and the target's executables, from the header and the registry; refuses
// a package made for the other edition; or lets the user choose a folder.
#pragma once

#include "app/installer_engine.h"

// Non-zero: go on. Zero: stop; the message has been shown.
[[nodiscard]] int ConfigureTarget(InstallerEngine& engine);
