// Whether the target is registered among the system's Uninstall entries (by its
// display name or an executable's name), which switches the installer to the
// target's add-files list, and the target's folder from its App Paths entry.
#pragma once

#include <string>

#include "engine/installer_engine.h"

inline constexpr char kUninstallRootPath[] =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr char kAppPathsRootPath[] =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Does nothing when the header has no uninstall display name. When the target
// is registered, sets useAddFilesList and, if an App Paths entry of one of the
// target's executables (first name first) has a REG_SZ "Path", candidateDir
// becomes that text and candidateInfo the same folder with a trailing
// backslash.
void FindRegisteredAppPath(InstallerEngine& engine, std::string& candidateDir, std::string& candidateInfo);
