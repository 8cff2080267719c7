// Decides where the update goes: the install folder, the uninstall-information
// path and the target's executables, from the header and the registry; refuses
// a package made for the other edition; or lets the user choose a folder.
#pragma once

#include <string>
#include <vector>

#include "engine/installer_engine.h"
#include "messages/fault.h"
#include "package/format.h"

// Fills installDir, uninstallInfoPath and targetExeList; the fault that stops
// the start-up (FolderNotChosen when the player chose to stop).
[[nodiscard]] StepFault FindTarget(InstallerEngine& engine);

// FindTarget with its fault shown. Non-zero: go on. Zero: stop.
[[nodiscard]] int ConfigureTarget(InstallerEngine& engine);

// The names of the targetExeNames field, split at blanks, tabs, commas and
// semicolons, each cut at a NUL and trimmed; empty names dropped, field order
// kept. All bytes of the field are scanned, also those after a NUL.
std::vector<std::string> SplitTargetExeNames(const char (&field)[format::kTargetExeNamesWidth]);

// Makes dir the current directory and tests that one of the target's
// executables (or a folder of that name) is there; true for any folder that
// can be made current when the list is empty. The current directory stays at
// dir whatever the result.
[[nodiscard]] bool ValidateTargetDir(InstallerEngine& engine, const std::string& dir);
