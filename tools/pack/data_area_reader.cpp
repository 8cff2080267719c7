// One pass over the data area through the installer's chunk pipeline, with
// the size checks the installer relies on: an entry's chunks add up to its
// size, a packed chunk decodes to exactly its unpacked size, and an entry of
// size 0 occupies no bytes.
#include "tools/pack/data_area_reader.h"

#include <vector>

#include "tools/pack/display_text.h"
#include "tools/pack/package_damage.h"
#include "unpack/chunk_pipeline.h"

namespace {

// The walker is also the pipeline's ChunkSink: the pipeline hands it decoded bytes through Write
// and reports each chunk's form and length through ChunkWritten, which Chunk inspects after each
// Unpack.
class DataAreaWalk final : public ChunkSink {
 public:
  DataAreaWalk(InstallerFile& installer, EntryContentSink* sink, ProgressReporter& progress, DataAreaSummary& summary)
      : installer_(installer), sink_(sink), progress_(progress), summary_(summary) {}

  std::optional<DataDamage> Run() {
    LoadedPackage& package = installer_.Package();
    offset_ = package.dataStart;
    // A failed seek is reported at dataStart, before any entry is looked at.
    if (!package.file->Seek(offset_, SeekOrigin::Begin)) return Damage("cannot seek to the data area");
    // Unpack is given only sizes, never offsets, so offset_ is kept by hand and serves only to
    // place damage reports.
    ChunkPipeline pipeline(package.file.get(), *this, {});
    for (std::size_t i = 0; i < package.entries.size(); ++i) {
      if (auto damage = Entry(i, package.entries[i], pipeline)) return damage;
    }
    return std::nullopt;
  }

  bool Write(const uint8_t* data, uint32_t size) override {
    // Zero-length writes are not passed on; with no sink the decoded bytes are dropped and only
    // the sizes are checked.
    if (sink_ && size > 0) sink_->Content(data, size);
    return true;
  }

  void ChunkWritten(Form form, uint32_t length) override {
    // Chunk clears written_ before each Unpack, so a chunk for which this is never called is not
    // judged by the previous chunk's values.
    written_ = form;
    writtenLength_ = length;
  }

 private:
  // offset_ is advanced only after a chunk passes, so a report made during a chunk carries that
  // chunk's first stored byte.
  std::optional<DataDamage> Damage(const std::string& description) const { return DataDamage{offset_, description}; }

  std::string EntryName(std::size_t index, const FileEntry& entry) const {
    // Entries are numbered from 1 for the reader: index 0 is named "entry 1".
    return "entry " + std::to_string(index + 1) + " \"" + ToDisplayText(entry.name, installer_.CodePageNumber()) + "\"";
  }

  // Both size checks run before BeginEntry, so the sink never sees an entry whose table sizes
  // disagree.
  std::optional<DataDamage> Entry(std::size_t index, const FileEntry& entry, ChunkPipeline& pipeline) {
    uint64_t unpacked = 0;
    // The sum is kept in 64 bits; an entry of size 100 whose chunks hold 60 and 30 bytes fails the
    // check below with "its size is 100 bytes but its chunks hold 90".
    for (const ChunkRecord& chunk : entry.chunks) unpacked += chunk.unpackedSize;
    const uint64_t stored = StoredBytes(entry);
    const std::string name = EntryName(index, entry);
    if (entry.size == 0 && stored != 0)
      return Damage(name + ": an entry of size 0 occupies " + std::to_string(stored) +
                    " bytes; the installer keeps such a file without reading them and misplaces every later chunk");
    if (unpacked != entry.size)
      return Damage(name + ": its size is " + std::to_string(entry.size) + " bytes but its chunks hold " +
                    std::to_string(unpacked));
    if (sink_) sink_->BeginEntry(index, entry);
    for (std::size_t c = 0; c < entry.chunks.size(); ++c) {
      if (auto damage = Chunk(name + ", chunk " + std::to_string(c + 1), entry.chunks[c], pipeline)) return damage;
    }
    // EndEntry is reached only when every chunk passed; a damaged chunk returns first, so the
    // sink's current entry is left without EndEntry.
    if (sink_) sink_->EndEntry();
    return std::nullopt;
  }

  std::optional<DataDamage> Chunk(const std::string& name, const ChunkRecord& chunk, ChunkPipeline& pipeline) {
    // A chunk whose stored and unpacked sizes are equal is taken as stored as-is; any difference
    // means a packed stream is expected.
    const bool packed = chunk.storedSize != chunk.unpackedSize;
    // Too short for the stream magic: the installer would take the bytes as they are.
    if (packed && chunk.storedSize < sizeof format::kStreamMagic) return NotPacked(name, chunk);
    written_.reset();
    StepFault fault = pipeline.Unpack(chunk.unpackedSize, chunk.storedSize);
    // Finish runs only when Unpack reported no fault.
    if (!fault) fault = pipeline.Finish();
    if (fault) return ChunkFault(name, chunk, *fault);
    if (written_ == Form::NotPacked) return NotPacked(name, chunk);
    // When ChunkWritten was never called, written_ stays empty and neither form check applies.
    if (written_ == Form::Packed && writtenLength_ != chunk.unpackedSize)
      return Damage(name + ": the packed stream decodes to " + std::to_string(writtenLength_) +
                    " bytes, the table says " + std::to_string(chunk.unpackedSize));
    // Counters and progress move only for chunks that passed, so the summary counts sound chunks
    // and offset_ now points at the next chunk.
    offset_ += chunk.storedSize;
    ++summary_.chunkCount;
    summary_.unpackedBytes += chunk.unpackedSize;
    summary_.storedBytes += chunk.storedSize;
    // Progress is counted in stored bytes, the same unit StoredDataSize gives as the total.
    progress_.Advance(chunk.storedSize);
    return std::nullopt;
  }

  std::optional<DataDamage> NotPacked(const std::string& name, const ChunkRecord& chunk) const {
    return Damage(name + ": stored " + std::to_string(chunk.storedSize) + " bytes for " +
                  std::to_string(chunk.unpackedSize) + " but holds no packed stream");
  }

  std::optional<DataDamage> ChunkFault(const std::string& name, const ChunkRecord& chunk, const Fault& fault) const {
    switch (fault.what) {
      case FaultKind::OutOfMemory:
        return Damage(name + ": not enough memory to decode it");
      case FaultKind::StreamCorrupt:
        return Damage(name + ": the packed stream is corrupt");
      // Any other fault is reported as the file ending inside the chunk: with a length of 1000,
      // offset_ 900 and 300 stored bytes, left and got are 100, so "the file ends 100 bytes into
      // its 300 stored bytes"; an offset_ past the end gives 0.
      default: {
        const uint64_t length = installer_.Length();
        const uint64_t left = length > offset_ ? length - offset_ : 0;
        const uint64_t got = left < chunk.storedSize ? left : chunk.storedSize;
        return Damage(name + ": the file ends " + std::to_string(got) + " bytes into its " +
                      std::to_string(chunk.storedSize) + " stored bytes");
      }
    }
  }

  InstallerFile& installer_;
  EntryContentSink* sink_;
  ProgressReporter& progress_;
  DataAreaSummary& summary_;
  uint64_t offset_ = 0;
  std::optional<Form> written_;
  uint32_t writtenLength_ = 0;
};

}  // namespace

uint64_t StoredDataSize(const InstallerFile& installer) {
  uint64_t total = 0;
  // The sum of the same per-entry stored sizes that Chunk passes to progress_.Advance, so a walk
  // that succeeds reaches exactly this total.
  for (const FileEntry& entry : installer.Package().entries) total += StoredBytes(entry);
  return total;
}

std::optional<DataDamage> ReadDataArea(InstallerFile& installer, EntryContentSink* sink, ProgressReporter& progress,
                                       DataAreaSummary& summary) {
  // The summary is cleared first so a reused one does not accumulate; after damage it holds the
  // chunks that passed before it.
  summary = {};
  return DataAreaWalk(installer, sink, progress, summary).Run();
}
