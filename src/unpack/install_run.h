// The install run: writes every file of the package into the install folder,
// makes shortcuts, brings the uninstall list up to date, and on any failure
// puts the target back as it was before the run.
#pragma once

#include <cstdint>

#include "engine/installer_engine.h"
#include "messages/fault.h"

// Non-zero on success, zero on failure, after its messages and the rollback.
[[nodiscard]] int RunInstall(InstallerEngine& engine);

// The one place a failed run's fault is shown: its boxes around the rollback
// of everything the run changed (a file's failure is shown with the target as
// the failure left it, the list file's message once it is back as before).
void FailRun(InstallerEngine& engine, const Fault& fault);

// Writes all chunks of entry to engine.outputFile; the first chunk's fault.
[[nodiscard]] StepFault UnpackFile(InstallerEngine& engine, const FileEntry& entry);

// Reads one chunk from engine.packageFile at its position and writes its bytes
// to engine.outputFile.
[[nodiscard]] StepFault UnpackChunk(InstallerEngine& engine, const FileEntry& entry, uint32_t unpackedSize,
                                    uint32_t storedSize);
