// The package writer is the one place that knows how records are laid out.
// Rather than repeat that knowledge, the layout asks it twice: once with every
// stored size 0 and once with every stored size 1 (and one byte of data per
// chunk, which the writer checks). The bytes that differ are the low bytes
// of the stored-size fields, in file order.
#include "tools/pack/installer_layout.h"

#include <stdexcept>

#include "package/format.h"

namespace {
// The writer's output before the data area. Every chunk's data holds as many
// bytes as its stored size says (0 or 1 here), so that is everything but the
// last `chunks * storedSize` bytes.
std::vector<uint8_t> PrefixWith(const std::vector<uint8_t>& stub, PackageToWrite& package, std::size_t chunks,
                                uint32_t storedSize) {
  const std::vector<uint8_t> data(storedSize, 0);
  for (EntryToWrite& item : package.entries) {
    for (ChunkRecord& chunk : item.entry.chunks) chunk.storedSize = storedSize;
    item.chunkData.assign(item.entry.chunks.size(), data);
  }
  std::vector<uint8_t> bytes;
  WriteInstallerTo(stub, package, [&](const uint8_t* p, size_t size) { bytes.insert(bytes.end(), p, p + size); });
  bytes.resize(bytes.size() - chunks * storedSize);
  return bytes;
}
}  // namespace

InstallerLayout::InstallerLayout(const std::vector<uint8_t>& stub, const PackageHeader& header,
                                 std::vector<FileEntry> entries) {
  std::size_t chunks = 0;
  PackageToWrite package;
  package.header = header;
  package.entries.reserve(entries.size());
  for (FileEntry& entry : entries) {
    chunks += entry.chunks.size();
    package.entries.push_back({std::move(entry), {}});
  }
  entries = {};
  prefix_ = PrefixWith(stub, package, chunks, 0);
  const std::vector<uint8_t> probe = PrefixWith(stub, package, chunks, 1);
  if (probe.size() != prefix_.size()) throw std::logic_error("the file table's size depends on stored sizes");
  storedSizeAt_.reserve(chunks);
  for (std::size_t i = stub.size(); i < prefix_.size(); ++i) {
    if (probe[i] != prefix_[i]) storedSizeAt_.push_back(i);
  }
  if (storedSizeAt_.size() != chunks) throw std::logic_error("stored-size fields not found in the file table");
}

void InstallerLayout::SetStoredSize(std::size_t index, uint32_t storedSize) {
  format::StoreU32(prefix_.data() + storedSizeAt_.at(index), storedSize);
}
