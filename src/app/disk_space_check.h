// Refuses to start an install that cannot fit on the install drive.
#pragma once

#include "app/installer_engine.h"

// 1 when the install may go on; 0 after message 154.
[[nodiscard]] int CheckTargetDiskSpace(InstallerEngine& engine);
