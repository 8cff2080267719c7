// Before a file is written: the folders it needs are created and recorded, a
// file it replaces is kept aside, and the file is opened as the engine's
// output file.
#pragma once

#include <string>

#include "engine/installer_engine.h"
#include "messages/fault.h"

// engine.outputFile open on installDir + entry.name, or CreateFailed with the
// system's error and the entry's name.
[[nodiscard]] StepFault PrepareOutputFile(InstallerEngine& engine, const FileEntry& entry);

// Creates every missing level of folder (which ends with a separator), in
// order, recording each one with its full path; CreateFailed with the
// system's error when a level cannot be made.
[[nodiscard]] StepFault CreateMissingFolders(InstallerEngine& engine, const std::string& folder);
