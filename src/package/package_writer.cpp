// Lays out an installer: the stub, zero padding, the marker and header offset,
// then the package records and the data area. Records are built in memory (they
// are small); chunk bytes go straight to the sink.
#include "package/package_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "package/format.h"

namespace {

// Appends in call order, with every u32 little-endian and no padding, so the calling code alone
// fixes the layout that the reader walks.
class RecordBuffer {
 public:
  void U32(uint32_t value) {
    uint8_t bytes[4];
    format::StoreU32(bytes, value);
    Bytes(bytes, sizeof bytes);
  }
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  // A fixed field is copied at its full width N, zeros past the text included, so each field keeps
  // its width in the header block.
  template <std::size_t N>
  void Field(const char (&field)[N]) {
    Bytes(field, N);
  }
  void Field(uint32_t field) { U32(field); }
  // L = n + 1: the terminating zero is always written.
  void CountedString(const std::string& text) {
    // Refusing sizes from the u32 maximum up keeps size + 1 from wrapping to 0 in the written
    // length.
    if (text.size() >= std::numeric_limits<uint32_t>::max()) throw std::length_error("counted string too long");
    U32(static_cast<uint32_t>(text.size() + 1));
    Bytes(text.data(), text.size());
    bytes_.push_back(0);
  }
  const std::vector<uint8_t>& Data() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> MarkerBytes() {
  std::vector<uint8_t> marker(format::kMarkerSize);
  for (std::size_t i = 0; i < marker.size(); ++i) marker[i] = static_cast<uint8_t>(format::MarkerByte(i));
  return marker;
}

// The whole stub is searched at every position: FindPackageHeader takes the first marker it meets,
// so a copy inside the stub would be read ahead of the real one.
bool ContainsMarker(const std::vector<uint8_t>& bytes) {
  const std::vector<uint8_t> marker = MarkerBytes();
  return std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) != bytes.end();
}

// storedSize must equal the bytes actually written, because the reader finds each later chunk by
// summing the storedSize values before it.
void CheckChunkData(const EntryToWrite& item) {
  const auto& chunks = item.entry.chunks;
  if (chunks.size() != item.chunkData.size())
    throw std::invalid_argument("chunk records and chunk data differ in number");
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].storedSize != item.chunkData[i].size())
      throw std::invalid_argument("storedSize differs from the chunk's bytes");
  }
}

void AppendHeader(RecordBuffer& out, const PackageHeader& header) {
  out.U32(format::kSignature);
  out.U32(format::kVersion);
  ForEachHeaderField(header, [&out](const auto& field) { out.Field(field); });
  out.U32(static_cast<uint32_t>(header.actions.size()));
  for (const ActionPair& action : header.actions) {
    out.CountedString(action.keyword);
    out.CountedString(action.argument);
  }
}

void AppendFileEntry(RecordBuffer& out, const FileEntry& entry) {
  out.CountedString(entry.name);
  out.CountedString(entry.shortcutName);
  out.U32(static_cast<uint32_t>(entry.chunks.size()));
  for (const ChunkRecord& chunk : entry.chunks) {
    out.U32(chunk.unpackedSize);
    out.U32(chunk.storedSize);
  }
  out.U32(entry.size);
  out.U32(entry.reserved);
  out.U32(entry.flags);
}

// Marker, header offset, header, actions and file table: everything before the data.
std::vector<uint8_t> PackageRecords(uint32_t headerOffset, const PackageToWrite& package) {
  RecordBuffer out;
  const std::vector<uint8_t> marker = MarkerBytes();
  out.Bytes(marker.data(), marker.size());
  // The header offset points just past this 20-byte marker record, where AppendHeader's signature
  // begins.
  out.U32(headerOffset);
  AppendHeader(out, package.header);
  if (package.entries.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("too many entries");
  out.U32(static_cast<uint32_t>(package.entries.size()));
  for (const EntryToWrite& item : package.entries) AppendFileEntry(out, item.entry);
  return out.Data();
}

uint64_t DataAreaSize(const PackageToWrite& package) {
  uint64_t size = 0;
  for (const EntryToWrite& item : package.entries) {
    for (const auto& chunk : item.chunkData) size += chunk.size();
  }
  return size;
}

}  // namespace

// Rounds up to a multiple of 4; then, if the 20-byte record would cross a 10240-byte block
// boundary, moves it to the next block start, because the reader only matches a record lying whole
// in one block. Example: stubSize 10230 rounds to 10232, and 10232 + 20 > 10240, so the marker
// goes to 10240; stubSize 5001 gives 5004.
uint32_t MarkerOffsetAfter(uint64_t stubSize) {
  uint64_t offset = (stubSize + (format::kMarkerAlignment - 1)) / format::kMarkerAlignment * format::kMarkerAlignment;
  const uint64_t inBlock = offset % format::kSearchBlockSize;
  // The block size is a multiple of 4, so the next block start stays aligned.
  if (inBlock + format::kMarkerRecordSize > format::kSearchBlockSize) offset += format::kSearchBlockSize - inBlock;
  // The header offset, markerOffset + 20, must still fit in 32 bits.
  if (offset > std::numeric_limits<uint32_t>::max() - format::kMarkerRecordSize) {
    throw std::length_error("stub too large for 32-bit package offsets");
  }
  return static_cast<uint32_t>(offset);
}

void WriteInstallerTo(const std::vector<uint8_t>& stub, const PackageToWrite& package,
                      const std::function<void(const uint8_t*, size_t)>& sink) {
  // All checks and every throw come before the first sink call, so a refused package sends no
  // bytes to the sink.
  if (ContainsMarker(stub)) throw std::invalid_argument("the stub holds the package marker");
  for (const EntryToWrite& item : package.entries) CheckChunkData(item);

  const uint32_t markerOffset = MarkerOffsetAfter(stub.size());
  const uint32_t headerOffset = markerOffset + static_cast<uint32_t>(format::kMarkerRecordSize);
  const std::vector<uint8_t> records = PackageRecords(headerOffset, package);
  // The whole installer must fit in 32 bits, matching the u32 offsets the reader uses.
  const uint64_t total = uint64_t(markerOffset) + records.size() + DataAreaSize(package);
  if (total > std::numeric_limits<uint32_t>::max())
    throw std::length_error("installer larger than 32-bit offsets allow");

  if (!stub.empty()) sink(stub.data(), stub.size());
  // Zeros fill the gap from the stub's end to the marker offset; the gap is never negative, since
  // the offset is at least stub.size().
  const std::vector<uint8_t> padding(markerOffset - stub.size(), 0);
  if (!padding.empty()) sink(padding.data(), padding.size());
  sink(records.data(), records.size());
  // Chunk bytes follow in the same entry and chunk order as the records, the order in which
  // FindDataBeyondEnd lays them out; empty pieces are not passed to the sink.
  for (const EntryToWrite& item : package.entries) {
    for (const auto& chunk : item.chunkData) {
      if (!chunk.empty()) sink(chunk.data(), chunk.size());
    }
  }
}

std::vector<uint8_t> WriteInstaller(const std::vector<uint8_t>& stub, const PackageToWrite& package) {
  std::vector<uint8_t> out;
  WriteInstallerTo(stub, package,
                   [&out](const uint8_t* data, size_t size) { out.insert(out.end(), data, data + size); });
  return out;
}
