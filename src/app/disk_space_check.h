// Refuses to start an install that cannot fit on the install drive.
#pragma once

#include "app/installer_engine.h"

// 1 when the install may go on; 0 after message 154.
[[nodiscard]] int CheckTargetDiskSpace(InstallerEngine& engine);

// True on the Windows 95 family when it has the 64-bit free-space query:
// Windows 98 and Me (minor version 10 or more) and the later Windows 95
// releases (build 1000 or more).
[[nodiscard]] bool HasExtendedDiskApi(System& system);
