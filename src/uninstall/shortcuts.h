// Desktop shortcuts to installed files: made through the shell, recorded for
// the uninstaller, and kept undoable: a shortcut of the same name that was
// there before the run is kept aside until the run has succeeded.
#pragma once

#include <string>

#include "engine/installer_engine.h"

// The desktop folder without a trailing separator: the user's desktop on the
// Windows 95 family, the all-users desktop elsewhere; empty when the shell
// cannot name it.
std::string GetDesktopFolder(Platform& platform);

// The desktop folder, a separator, shortcutName and ".lnk", every slash made
// a backslash.
std::string DesktopShortcutPath(Platform& platform, const std::string& shortcutName);

// Saves a shell link at linkPath to targetPath; 1 when it was saved. Shows
// msg::kShortcutWorkingFolder when the working folder could not be set (the link is still saved).
[[nodiscard]] int CreateShortcut(Platform& platform, const std::string& linkPath, const std::string& workingFolder,
                                 const std::string& targetPath);

// Makes the shortcut that entry asks for, to the file at path, and records it
// in installedItems (a repeated name is recorded again). Failures only mean no
// shortcut; the run goes on.
void MakeShortcutForEntry(InstallerEngine& engine, const FileEntry& entry, const std::string& path);
