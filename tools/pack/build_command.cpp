// Building: every input checked, then the package's records written ahead of
// the data, the chunks streamed behind them as the pipeline packs them, and
// the records written again with the stored sizes.
#include "tools/pack/build_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <thread>

#include "package/package_writer.h"
#include "tools/pack/entry_pause_summary.h"
#include "tools/pack/installer_layout.h"
#include "tools/pack/json_writer.h"
#include "tools/pack/manifest.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/packing_pipeline.h"
#include "tools/pack/replacing_output_file.h"
#include "tools/pack/sha256.h"
#include "tools/pack/stub_check.h"

namespace fs = std::filesystem;

namespace {
// The stub, which must be a regular file: /dev/null or a pipe reads as
// something, but no installer could start from it.
std::vector<uint8_t> ReadStub(const fs::path& path) {
  std::error_code error;
  // The error_code overloads keep a missing or unreadable path from throwing filesystem_error;
  // each failure becomes a PackError naming the stub.
  const fs::file_status status = fs::status(path, error);
  if (error) throw PackError(path.string() + ": cannot open the stub: " + error.message());
  if (!fs::is_regular_file(status)) throw PackError(path.string() + ": the stub is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(path.string() + ": cannot open the stub: " + std::strerror(errno));
  // The whole file is read through stream iterators; reaching end of file sets only eof and fail,
  // so bad() alone signals a read error.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PackError(path.string() + ": cannot read the stub: " + std::strerror(errno));
  return bytes;
}

// The output may name none of the inputs: it is replaced only at the end, but
// an installer written over its own stub or sources would be nonsense.
void RefuseOverwritingInputs(const BuildOptions& options, const fs::path& stubPath, const Manifest& manifest) {
  std::error_code error;
  // With no output file yet nothing can be replaced; an error from exists also ends the check.
  if (!fs::exists(options.outputPath, error)) return;
  auto refuse = [&](const fs::path& input, const std::string& role) {
    // fs::equivalent compares the files themselves, so a symlink or hard link to an input is
    // caught as well as the same name; when a path cannot be checked it gives false and that input
    // passes.
    if (fs::equivalent(options.outputPath, input, error))
      throw PackError(options.outputPath.string() + ": the output would replace the " + role + "; choose another -o");
  };
  refuse(stubPath, "stub");
  refuse(options.manifestPath, "manifest");
  for (const ManifestEntry& entry : manifest.entries) {
    // Entries with no source are not compared.
    if (!entry.source.empty()) refuse(entry.source, "source of " + entry.field);
  }
}

fs::path StubPath(const BuildOptions& options) {
  // An explicit --stub is used as given even if it is missing; ReadStub reports that.
  if (!options.stubPath.empty()) return options.stubPath;
  std::string looked;
  // Candidates are tried in order and the first regular file wins; the error lists every path
  // looked at.
  for (const fs::path& candidate : InstalledStubCandidates()) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate;
    looked += (looked.empty() ? "" : ", ") + candidate.string();
  }
  throw PackError("no --stub given and no installed stub found (looked for " + looked + ")");
}

struct BuildSummary {
  std::size_t files = 0;
  std::size_t chunks = 0;
  uint64_t inputBytes = 0;
  uint64_t storedBytes = 0;
  uint64_t outputBytes = 0;
  double seconds = 0;
};

void PrintJsonSummary(std::ostream& out, const BuildOptions& options, const fs::path& stub, CompressionLevel level,
                      unsigned threads, const BuildSummary& summary, uint32_t entryPauseMs) {
  JsonWriter json(out);
  json.BeginObject();
  json.Key("output");
  json.String(options.outputPath.string());
  json.Key("stub");
  json.String(stub.string());
  json.Key("files");
  json.Number(summary.files);
  json.Key("chunks");
  json.Number(summary.chunks);
  json.Key("inputBytes");
  json.Number(summary.inputBytes);
  json.Key("storedBytes");
  json.Number(summary.storedBytes);
  json.Key("outputBytes");
  json.Number(summary.outputBytes);
  json.Key("ratio");  // stored bytes per input byte
  // For example 300 stored bytes of 1000 input bytes gives 0.3000; with no input bytes the ratio
  // is 1.0, which avoids dividing by zero.
  json.Decimal(summary.inputBytes ? double(summary.storedBytes) / double(summary.inputBytes) : 1.0, 4);
  json.Key("level");
  json.String(CompressionLevelName(level));
  json.Key("threads");
  json.Number(threads);
  json.Key("seconds");
  json.Decimal(summary.seconds, 3);
  json.Key("entryPauseMs");  // the installer's pause after each file
  json.Number(entryPauseMs);
  json.Key("sha256");
  // The hash reads the output file from disk, so this runs only after Commit has put the final
  // file in place.
  json.String(FileSha256(options.outputPath));
  json.EndObject();
  out << "\n";
}

FileEntry EntryRecord(const ManifestEntry& item, uint32_t chunkSize) {
  FileEntry entry;
  entry.name = item.name;
  entry.shortcutName = item.shortcutName;
  entry.flags = item.flags;
  entry.size = static_cast<uint32_t>(item.size);
  // Each chunk holds chunkSize bytes except the last, which holds the rest, and starts with a
  // stored size of 0: a 10-byte file with chunkSize 4 gives 4, 4 and 2; an empty file gives none.
  for (uint64_t offset = 0; offset < item.size; offset += chunkSize)
    entry.chunks.push_back({static_cast<uint32_t>(std::min<uint64_t>(chunkSize, item.size - offset)), 0});
  return entry;
}
}  // namespace

std::vector<fs::path> InstalledStubCandidates() {
  std::vector<fs::path> candidates;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  // From /proc/self/exe: pack at /usr/bin/pack gives /usr/share/pack/installer.exe.
  if (!error) candidates.push_back((self.parent_path().parent_path() / "share/pack/installer.exe").lexically_normal());
#ifdef PACK_INSTALLED_STUB
  const fs::path configured = PACK_INSTALLED_STUB;
  // The configured path is added only when it is not already the candidate found beside the
  // executable.
  if (std::find(candidates.begin(), candidates.end(), configured) == candidates.end()) candidates.push_back(configured);
#endif
  return candidates;
}

void RunBuild(const BuildOptions& options, std::ostream& out, ProgressReporter& progress, std::ostream& notes) {
  const auto started = std::chrono::steady_clock::now();
  // Every input is checked before any compression: the stub, then the
  // manifest with every source in it.
  const fs::path stubPath = StubPath(options);
  // The stub, its contents and the manifest are all checked, and the output compared with every
  // input, before any output file is made or any chunk compressed.
  const std::vector<uint8_t> stub = ReadStub(stubPath);
  if (const std::string problem = StubProblem(stub); !problem.empty())
    throw PackError(stubPath.string() + ": the stub " + problem);
  const Manifest manifest = LoadManifest(options.manifestPath);
  for (const std::string& note : manifest.notes) notes << "pack: note: " << note << "\n";
  RefuseOverwritingInputs(options, stubPath, manifest);

  const CompressionLevel level = options.level.value_or(manifest.compression);
  // hardware_concurrency may return 0, hence the floor of one thread.
  const unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());

  std::vector<FileEntry> entries;
  std::vector<SourceToRead> sources;
  std::vector<std::size_t> entryOfSource;
  uint64_t totalSize = 0;
  for (std::size_t i = 0; i < manifest.entries.size(); ++i) {
    const ManifestEntry& item = manifest.entries[i];
    // Every entry gets a record with its chunks, but entries kept when present get no source, so
    // the pipeline never opens them; totalSize still counts every entry.
    entries.push_back(EntryRecord(item, manifest.chunkSize));
    totalSize += item.size;
    if (item.keepWhenPresent) continue;
    sources.push_back({item.source, item.size, item.where});
    entryOfSource.push_back(i);
  }
  std::optional<InstallerLayout> layout;
  try {
    // The layout throws length_error when its offsets would not fit; this becomes the same 4 GiB
    // message as the check during packing.
    layout.emplace(stub, manifest.header, std::move(entries));
  } catch (const std::length_error&) {
    throw PackError(options.outputPath.string() + ": the installer would exceed 4 GiB, the limit of its offsets");
  }

  // The records go first with stored sizes of 0; the chunks follow as they
  // are packed, in order; the records are written again once the sizes are known.
  ReplacingOutputFile output(options.outputPath);
  // The prefix goes out first with every stored size 0, so chunks can be streamed straight behind
  // it as the pipeline yields them.
  output.Write(layout->Prefix().data(), layout->Prefix().size());
  uint64_t outputSize = layout->Prefix().size();
  uint64_t stored = 0;
  progress.Start("build", totalSize);
  PackingPipeline pipeline(std::move(sources), manifest.chunkSize, level, threads);
  PackedChunk chunk;
  for (std::size_t index = 0; pipeline.Next(chunk); ++index) {
    // index counts chunks across all sources in the order the pipeline yields them, and that count
    // is the chunk index given to the layout.
    layout->SetStoredSize(index, static_cast<uint32_t>(chunk.stored.size()));
    output.Write(chunk.stored.data(), chunk.stored.size());
    outputSize += chunk.stored.size();
    stored += chunk.stored.size();
    // Checked after each chunk, so the build stops as soon as the file passes 4 GiB minus one
    // byte, the largest offset a uint32_t holds.
    if (outputSize > std::numeric_limits<uint32_t>::max())
      throw PackError(options.outputPath.string() + ": the installer would exceed 4 GiB, the limit of its offsets");
    progress.Advance(chunk.unpackedSize);
  }
  progress.Finish();
  // The prefix is rewritten in place at offset 0, now with the stored sizes set; Commit then puts
  // the finished file at the output path.
  output.WriteAt(0, layout->Prefix().data(), layout->Prefix().size());
  output.Commit();

  if (options.json) {
    // Counts come from manifest entries, so kept files are included in files and inputBytes.
    const BuildSummary summary{manifest.entries.size(),
                               layout->ChunkCount(),
                               totalSize,
                               stored,
                               outputSize,
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()};
    PrintJsonSummary(out, options, stubPath, level, threads, summary,
                     manifest.entryPauseMs.value_or(format::kDefaultEntryPauseMs));
    // JSON mode prints only the object; the pause line below appears only in text mode.
    return;
  }
  out << options.outputPath.string() << ": " << manifest.entries.size() << " files, " << layout->ChunkCount()
      << " chunks, " << FormatBytes(totalSize) << " stored in " << FormatBytes(stored) << " ("
      << CompressionLevelName(level) << "), " << outputSize << " bytes in all\n";
  // The pause goes in as the manifest's optional value, not the default that the JSON summary
  // fills in.
  out << "pause: " << DescribeEntryPause(manifest.entries.size(), manifest.entryPauseMs) << "\n";
}
