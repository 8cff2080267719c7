// Refuses to start an install that cannot fit on the install drive.
#pragma once

#include <string>
#include <vector>

#include "common/code_page.h"
#include "engine/installer_engine.h"
#include "messages/fault.h"
#include "package/records.h"
#include "platform/system.h"

// DiskFull unless the bytes of every file the run writes fit into the free
// bytes of installDir's drive.
[[nodiscard]] StepFault CheckFreeSpace(System& system, const CodePage& page, const std::string& installDir,
                                       const std::vector<FileEntry>& entries, uint32_t entryCount);

// CheckFreeSpace on the engine, its fault shown: 1 when the install may go on.
[[nodiscard]] int CheckTargetDiskSpace(InstallerEngine& engine);

// True on the Windows 95 family when it has the 64-bit free-space query:
// Windows 98 and Me (minor version 10 or more) and the later Windows 95
// releases (build 1000 or more).
[[nodiscard]] bool HasExtendedDiskApi(System& system);
