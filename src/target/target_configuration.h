// Where the update goes. The registry knows where the game is installed; the
// folder found is trusted only once one of the game's own executables is seen
// in it, so that a stale registry entry never sends files into the wrong place.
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

// The executables the targetExeNames field lists. Publishers separate them with
// blanks, tabs, commas or semicolons; a NUL inside the field does not end the
// list (older tools padded fields with stray zeros), it only ends one name.
std::vector<std::string> SplitTargetExeNames(const char (&field)[format::kTargetExeNamesWidth]);

// Whether dir holds the game: it can be made the current directory and one of
// the game's executables (or a folder of that name) is there; any such folder
// when the package lists none. The current directory stays at dir.
[[nodiscard]] bool ValidateTargetDir(InstallerEngine& engine, const std::string& dir);
