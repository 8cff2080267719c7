// The part of an installer that comes before the data area (stub, padding,
// marker, header, actions, file table), made before any chunk is packed so
// the packed chunks can go straight to the output behind it. Only the stored
// sizes in the file table are unknown then: they are filled in at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "package/package_writer.h"

class InstallerLayout {
 public:
  // entries: the file table with every chunk's unpacked size; stored sizes
  // are ignored. Throws what WriteInstallerTo throws.
  InstallerLayout(const std::vector<uint8_t>& stub, const PackageHeader& header, std::vector<FileEntry> entries);

  // Everything before the data area, with the stored sizes given so far
  // (zero for the others).
  const std::vector<uint8_t>& Prefix() const { return prefix_; }
  std::size_t ChunkCount() const { return storedSizeAt_.size(); }

  // The stored size of the index-th chunk of the package, counted over all
  // entries in table order.
  void SetStoredSize(std::size_t index, uint32_t storedSize);

 private:
  std::vector<uint8_t> prefix_;
  std::vector<std::size_t> storedSizeAt_;  // offset in prefix_ of each chunk's stored size
};
