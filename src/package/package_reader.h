// Finds the package inside the running executable, checks it, and loads the
// header, actions and file table. The bytes are untrusted; every refusal is a
// fault that says what is wrong and where, for the installer's message and
// for `pack`, which names the damage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "messages/fault.h"
#include "package/records.h"
#include "platform/file_system.h"

// What the reader found, as far as it got: on a fault, the fields read before it.
struct LoadedPackage {
  std::unique_ptr<File> file;  // open for the run that reads the chunks
  PackageHeader header;
  std::vector<FileEntry> entries;
  uint32_t entryCount = 0;
  uint32_t dataStart = 0;
  uint64_t length = 0;
};

// Opens exePath, finds the package and checks it step by step as it is laid
// out; the first fault ends the read.
[[nodiscard]] StepFault LoadPackage(FileSystem& files, const CodePage& page, const std::string& exePath,
                                    LoadedPackage& package);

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
