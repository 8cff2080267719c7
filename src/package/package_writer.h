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
// The stub must not hold the marker itself (the installer takes the first one):
// such a stub, or an entry whose chunk records do not match its chunk bytes,
// throws std::invalid_argument. The package is written as given, an empty file
// table included, so tests can make packages the installer refuses.
std::vector<uint8_t> WriteInstaller(const std::vector<uint8_t>& stub, const PackageToWrite& package);

// The same bytes, handed to sink piece by piece in file order, so that large
// installers need not be held in memory. Every check is made before the first
// byte goes out.
void WriteInstallerTo(const std::vector<uint8_t>& stub, const PackageToWrite& package,
                      const std::function<void(const uint8_t*, size_t)>& sink);
