// Building: manifest, checks on the paths, chunking and parallel compression in
// batches (so memory holds one batch of input at a time), then the writer.
#include "tools/pack/build_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <stdexcept>
#include <thread>

#include "package/package_writer.h"
#include "tools/pack/manifest.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/parallel_compress.h"
#include "tools/pack/replacing_output_file.h"
#include "tools/pack/stub_check.h"

namespace fs = std::filesystem;

namespace {
// Chunks handed to the compressor at once: enough to keep every core busy.
constexpr std::size_t kChunksPerThreadInBatch = 2;

// The stub, which must be a regular file: /dev/null or a pipe reads as
// something, but no installer could start from it.
std::vector<uint8_t> ReadStub(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) throw PackError(path.string() + ": cannot open the stub: " + error.message());
  if (!fs::is_regular_file(status)) throw PackError(path.string() + ": the stub is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(path.string() + ": cannot open the stub: " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PackError(path.string() + ": cannot read the stub: " + std::strerror(errno));
  return bytes;
}

// The output may name none of the inputs: it is replaced only at the end, but
// an installer written over its own stub or sources would be nonsense.
void RefuseOverwritingInputs(const BuildOptions& options, const Manifest& manifest) {
  std::error_code error;
  if (!fs::exists(options.outputPath, error)) return;
  auto refuse = [&](const fs::path& input, const std::string& role) {
    if (fs::equivalent(options.outputPath, input, error))
      throw PackError(options.outputPath.string() + ": the output would replace the " + role + "; choose another -o");
  };
  refuse(options.stubPath, "stub");
  refuse(options.manifestPath, "manifest");
  for (const ManifestEntry& entry : manifest.entries) {
    if (!entry.source.empty()) refuse(entry.source, "source of " + entry.field);
  }
}

FileEntry EntryRecord(const ManifestEntry& item) {
  FileEntry entry;
  entry.name = item.name;
  entry.shortcutName = item.shortcutName;
  entry.flags = item.flags;
  return entry;
}

class ChunkBatcher {
 public:
  ChunkBatcher(PackageToWrite& package, CompressionLevel level, unsigned threads, std::size_t batchChunks,
               ProgressReporter& progress)
      : package_(package), level_(level), threads_(threads), batchChunks_(batchChunks), progress_(progress) {}

  void Add(std::size_t entryIndex, std::vector<uint8_t> chunk) {
    pending_.push_back({entryIndex, std::move(chunk)});
    if (pending_.size() >= batchChunks_) Flush();
  }

  void Flush() {
    if (pending_.empty()) return;
    std::vector<std::span<const uint8_t>> spans;
    for (const Pending& item : pending_) spans.emplace_back(item.bytes);
    std::vector<std::vector<uint8_t>> stored = CompressChunks(spans, level_, threads_);
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      EntryToWrite& target = package_.entries[pending_[i].entryIndex];
      const auto unpacked = static_cast<uint32_t>(pending_[i].bytes.size());
      target.entry.chunks.push_back({unpacked, static_cast<uint32_t>(stored[i].size())});
      target.chunkData.push_back(std::move(stored[i]));
      progress_.Advance(unpacked);
    }
    pending_.clear();
  }

 private:
  struct Pending {
    std::size_t entryIndex;
    std::vector<uint8_t> bytes;
  };
  PackageToWrite& package_;
  CompressionLevel level_;
  unsigned threads_;
  std::size_t batchChunks_;
  ProgressReporter& progress_;
  std::vector<Pending> pending_;
};

// Cuts one source into chunks of chunkSize bytes (the last one shorter).
void ChunkSource(const ManifestEntry& item, std::size_t entryIndex, uint64_t expectedSize, uint32_t chunkSize,
                 ChunkBatcher& batcher) {
  std::ifstream in(item.source, std::ios::binary);
  if (!in) throw PackError(item.where + ": cannot open " + item.source.string());
  uint64_t total = 0;
  for (;;) {
    std::vector<uint8_t> chunk(chunkSize);
    in.read(reinterpret_cast<char*>(chunk.data()), chunkSize);
    chunk.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw PackError(item.where + ": cannot read " + item.source.string());
    if (chunk.empty()) break;
    total += chunk.size();
    if (total > expectedSize) break;
    batcher.Add(entryIndex, std::move(chunk));
    if (in.eof()) break;
  }
  if (total != expectedSize) throw PackError(item.where + ": " + item.source.string() + " changed while being read");
}
}  // namespace

void RunBuild(const BuildOptions& options, std::ostream& out, ProgressReporter& progress, std::ostream& notes) {
  // Every input is checked before any compression: the stub, then the
  // manifest with every source in it.
  const std::vector<uint8_t> stub = ReadStub(options.stubPath);
  if (const std::string problem = StubProblem(stub); !problem.empty())
    throw PackError(options.stubPath.string() + ": the stub " + problem);
  const Manifest manifest = LoadManifest(options.manifestPath);
  for (const std::string& note : manifest.notes) notes << "pack: note: " << note << "\n";
  RefuseOverwritingInputs(options, manifest);

  const CompressionLevel level = options.level.value_or(manifest.compression);
  const unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());

  PackageToWrite package;
  package.header = manifest.header;
  std::vector<uint64_t> sizes;
  uint64_t totalSize = 0;
  for (const ManifestEntry& item : manifest.entries) {
    package.entries.push_back({EntryRecord(item), {}});
    sizes.push_back(item.keepWhenPresent ? 0 : item.size);
    totalSize += sizes.back();
  }

  progress.Start("build", totalSize);
  ChunkBatcher batcher(package, level, threads, threads * kChunksPerThreadInBatch, progress);
  for (std::size_t i = 0; i < manifest.entries.size(); ++i) {
    package.entries[i].entry.size = static_cast<uint32_t>(sizes[i]);
    if (!manifest.entries[i].keepWhenPresent)
      ChunkSource(manifest.entries[i], i, sizes[i], manifest.chunkSize, batcher);
  }
  batcher.Flush();
  progress.Finish();

  ReplacingOutputFile output(options.outputPath);
  uint64_t outputSize = 0;
  try {
    WriteInstallerTo(stub, package, [&](const uint8_t* data, size_t size) {
      output.Write(data, size);
      outputSize += size;
    });
  } catch (const std::length_error&) {
    throw PackError(options.outputPath.string() + ": the installer would exceed 4 GiB, the limit of its offsets");
  }
  output.Commit();

  uint64_t stored = 0;
  uint64_t chunks = 0;
  for (const EntryToWrite& item : package.entries) {
    chunks += item.entry.chunks.size();
    stored += StoredBytes(item.entry);
  }
  out << options.outputPath.string() << ": " << package.entries.size() << " files, " << chunks << " chunks, "
      << FormatBytes(totalSize) << " stored in " << FormatBytes(stored) << " (" << CompressionLevelName(level)
      << "), " << outputSize << " bytes in all\n";
}
