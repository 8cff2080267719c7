// Writes a package behind a stub executable: marker (4-aligned, within one
// 10240-byte search block), header offset, signature and version, the fixed
// header block, the actions, the file table and the data area. Shared by the
// pack tool and the tests, which build their fixtures with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/records.h"

// One entry and the bytes of its chunks as they go into the data area. The
// entry's chunk records must match: chunks[i].storedSize == chunkData[i].size().
struct EntryToWrite {
  FileEntry entry;
  std::vector<std::vector<uint8_t>> chunkData;
};

struct PackageToWrite {
  PackageHeader header;  // fixed block and actions
  std::vector<EntryToWrite> entries;
};

// Where the package starts in the output: the first offset at or after
// stubSize that is a multiple of 4 and keeps the 20 marker bytes within one
// 10240-byte block.
uint32_t MarkerOffsetAfter(uint64_t stubSize);

// The whole installer: stub bytes, zero padding up to the marker, then the
// package. Throws std::length_error when the result would not fit 32-bit offsets.
std::vector<uint8_t> WriteInstaller(const std::vector<uint8_t>& stub, const PackageToWrite& package);
