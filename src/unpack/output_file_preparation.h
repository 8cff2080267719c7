// Before a file is written: the folders it needs are created and recorded, a
// file it replaces is kept aside, and the file is opened as the engine's
// output file.
#pragma once

#include <string>

#include "app/installer_engine.h"

// Non-zero with engine.outputFile open on installDir + entry.name; zero after
// the system's text for the error has been shown.
[[nodiscard]] int PrepareOutputFile(InstallerEngine& engine, const FileEntry& entry);

// Creates every missing level of folder (which ends with a separator), in
// order, recording each one with its full path. Zero after the system's text.
[[nodiscard]] int CreateMissingFolders(InstallerEngine& engine, const std::string& folder);
