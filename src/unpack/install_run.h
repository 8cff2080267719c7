// The install run: writes every file of the package into the install folder,
// makes shortcuts, brings the uninstall list up to date, and on any failure
// puts the target back as it was before the run.
#pragma once

#include <cstdint>

#include "app/installer_engine.h"

// Non-zero on success, zero on failure (its messages have been shown).
[[nodiscard]] int RunInstall(InstallerEngine& engine);

// Writes all chunks of entry to engine.outputFile; zero after the chunk's message.
[[nodiscard]] int UnpackFile(InstallerEngine& engine, const FileEntry& entry);

// Reads one chunk from engine.packageFile at its position and writes its bytes
// to engine.outputFile; zero after its message (none for a package that cannot
// be read or ends early).
[[nodiscard]] int UnpackChunk(InstallerEngine& engine, const FileEntry& entry, uint32_t unpackedSize,
                              uint32_t storedSize);
