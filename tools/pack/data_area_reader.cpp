// One pass over the data area with the size checks the installer relies on:
// an entry's chunks add up to its size, a packed chunk decodes to exactly its
// unpacked size, and an entry of size 0 occupies no bytes.
#include "tools/pack/data_area_reader.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "package/format.h"
#include "tools/pack/display_text.h"
#include "unpack/stream_decoder.h"

namespace {
// Owns a buffer from DecodeStream.
class DecodedBuffer {
 public:
  ~DecodedBuffer() { (void)FreeStreamBuffer(data); }
  uint8_t* data = nullptr;
  uint32_t length = 0;
};

bool HasStreamMagic(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= sizeof format::kStreamMagic &&
         std::memcmp(bytes.data(), format::kStreamMagic, sizeof format::kStreamMagic) == 0;
}

class DataAreaWalk {
 public:
  DataAreaWalk(InstallerFile& installer, EntryContentSink* sink, ProgressReporter& progress,
               DataAreaSummary& summary)
      : installer_(installer), sink_(sink), progress_(progress), summary_(summary) {}

  std::optional<DataDamage> Run() {
    InstallerEngine& engine = installer_.Engine();
    offset_ = engine.dataStart;
    if (!engine.packageFile->Seek(offset_, SeekOrigin::Begin)) return Damage("cannot seek to the data area");
    for (std::size_t i = 0; i < engine.entries.size(); ++i) {
      if (auto damage = Entry(i, engine.entries[i])) return damage;
    }
    return std::nullopt;
  }

 private:
  std::optional<DataDamage> Damage(const std::string& description) const { return DataDamage{offset_, description}; }

  std::string EntryName(std::size_t index, const FileEntry& entry) const {
    return "entry " + std::to_string(index + 1) + " \"" + ToDisplayText(entry.name, installer_.CodePageNumber()) +
           "\"";
  }

  std::optional<DataDamage> Entry(std::size_t index, const FileEntry& entry) {
    uint64_t unpacked = 0;
    uint64_t stored = 0;
    for (const ChunkRecord& chunk : entry.chunks) {
      unpacked += chunk.unpackedSize;
      stored += chunk.storedSize;
    }
    const std::string name = EntryName(index, entry);
    if (entry.size == 0 && stored != 0)
      return Damage(name + ": an entry of size 0 occupies " + std::to_string(stored) +
                    " bytes; the installer keeps such a file without reading them and misplaces every later chunk");
    if (unpacked != entry.size)
      return Damage(name + ": its size is " + std::to_string(entry.size) + " bytes but its chunks hold " +
                    std::to_string(unpacked));
    if (sink_) sink_->BeginEntry(index, entry);
    for (std::size_t c = 0; c < entry.chunks.size(); ++c) {
      if (auto damage = Chunk(name + ", chunk " + std::to_string(c + 1), entry.chunks[c])) return damage;
    }
    if (sink_) sink_->EndEntry();
    return std::nullopt;
  }

  std::optional<DataDamage> Chunk(const std::string& name, const ChunkRecord& chunk) {
    buffer_.resize(chunk.storedSize);
    uint32_t got = 0;
    if (!installer_.Engine().packageFile->Read(buffer_.data(), chunk.storedSize, got) || got != chunk.storedSize)
      return Damage(name + ": the file ends " + std::to_string(got) + " bytes into its " +
                    std::to_string(chunk.storedSize) + " stored bytes");
    if (chunk.storedSize == chunk.unpackedSize) {
      Deliver(buffer_.data(), buffer_.size());
    } else if (auto damage = Decode(name, chunk)) {
      return damage;
    }
    offset_ += chunk.storedSize;
    ++summary_.chunkCount;
    summary_.unpackedBytes += chunk.unpackedSize;
    summary_.storedBytes += chunk.storedSize;
    progress_.Advance(chunk.storedSize);
    return std::nullopt;
  }

  std::optional<DataDamage> Decode(const std::string& name, const ChunkRecord& chunk) {
    if (!HasStreamMagic(buffer_))
      return Damage(name + ": stored " + std::to_string(chunk.storedSize) + " bytes for " +
                    std::to_string(chunk.unpackedSize) + " but holds no packed stream");
    DecodedBuffer decoded;
    const DecodeResult result =
        DecodeStream(buffer_.data(), chunk.storedSize, &decoded.data, &decoded.length, nullptr, 0);
    if (result == DecodeNoMemory) return Damage(name + ": not enough memory to decode it");
    if (result != DecodeOk) return Damage(name + ": the packed stream is corrupt");
    if (decoded.length != chunk.unpackedSize)
      return Damage(name + ": the packed stream decodes to " + std::to_string(decoded.length) +
                    " bytes, the table says " + std::to_string(chunk.unpackedSize));
    Deliver(decoded.data, decoded.length);
    return std::nullopt;
  }

  void Deliver(const uint8_t* data, std::size_t size) {
    if (sink_ && size > 0) sink_->Content(data, size);
  }

  InstallerFile& installer_;
  EntryContentSink* sink_;
  ProgressReporter& progress_;
  DataAreaSummary& summary_;
  uint64_t offset_ = 0;
  std::vector<uint8_t> buffer_;
};
}  // namespace

std::string HexOffset(uint64_t offset) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(offset));
  return buffer;
}

uint64_t StoredDataSize(const InstallerFile& installer) {
  uint64_t total = 0;
  for (const FileEntry& entry : installer.Engine().entries)
    for (const ChunkRecord& chunk : entry.chunks) total += chunk.storedSize;
  return total;
}

std::optional<DataDamage> ReadDataArea(InstallerFile& installer, EntryContentSink* sink, ProgressReporter& progress,
                                       DataAreaSummary& summary) {
  summary = {};
  return DataAreaWalk(installer, sink, progress, summary).Run();
}
