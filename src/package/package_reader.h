// Finds the package inside the running executable, checks it, and loads the
// header, actions and file table into the engine. Every failure is shown in one
// message box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/installer_engine.h"

// 1 when the engine holds a valid package; 0 after the failure message.
[[nodiscard]] int ReadPackage(InstallerEngine& engine);

// The header offset H stored behind the first marker found at a 4-aligned
// position inside one 10240-byte block, or 0 when there is none.
[[nodiscard]] uint32_t FindPackageHeader(File& file);

// From the current position: signature, version, the fixed header block and
// the action list. False only for a wrong signature or version.
[[nodiscard]] bool ReadPackageHeader(File& file, PackageHeader& header);

// One file-table record. False when the file ends inside it, or when one of its
// counts or lengths cannot fit into the bytes left in the file.
[[nodiscard]] bool ReadFileEntry(File& file, FileEntry& entry);
[[nodiscard]] bool ReadChunkList(File& file, std::vector<ChunkRecord>& chunks);
// A u32 length L and L bytes; the text ends at the first zero byte among them.
[[nodiscard]] bool ReadCountedString(File& file, std::string& text);
