// Taking back what a failed install run put in place.
#pragma once

#include "engine/installer_engine.h"

// Closes the output file and rolls the run's journal back: files and shortcuts
// it created go, files it replaced or deleted come back with their attributes,
// folders it created go when empty. Kept files and records taken over from an
// existing list file are never touched. Reports nothing; harmless when called
// again.
void RemoveInstalledItems(InstallerEngine& engine);
