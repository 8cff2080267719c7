// Gathers the benchmark corpus from standard system folders by a fixed rule:
// sorted walks, size limits and a byte budget per kind.
#include "bench_corpus.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Builds a byte corpus for each of four kinds from system folders. The walk is sorted, so repeated
// runs on one machine give the same bytes. For each kind, ListSorted flattens every root into a
// list of paths. Collect then takes a size-capped prefix of each file that passes the size floor
// and the kind's accept test, and appends it to one CorpusPart until the budget is reached.
// SplitIntoChunks returns views into a part's bytes, so the part must outlive the chunks.
constexpr std::size_t kMinFileSize = 1024;
// Caps each file's share of a kind, so a single large file cannot fill the whole budget.
constexpr std::size_t kMaxTakenPerFile = 1u << 20;

struct Kind {
  const char* name;
  std::vector<const char*> roots;
  std::size_t budget;
  // Judges only the path and the prefix that was read, never the rest of the file.
  std::function<bool(const fs::path&, const std::vector<uint8_t>&)> accept;
};

bool EndsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool StartsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool LooksLikeText(const std::vector<uint8_t>& bytes) {
  const std::size_t probe = std::min<std::size_t>(bytes.size(), 4096);
  // Scans only the first 4096 bytes for a zero, so a file with a zero byte later still counts as
  // text.
  return std::find(bytes.begin(), bytes.begin() + probe, 0) == bytes.begin() + probe;
}

bool IsElf(const std::vector<uint8_t>& bytes) { return StartsWith(bytes, {0x7F, 'E', 'L', 'F'}); }

// Every regular file under root (no symbolic links), in sorted path order.
void ListSorted(const fs::path& root, std::vector<fs::path>& out) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  // An unreadable folder ends its listing quietly with the entries read so far.
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  // Sorting removes any dependence on the file system's own listing order.
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const auto& entry : entries) {
    // Skipping links keeps a looping or aliased tree from being walked twice.
    if (entry.is_symlink(error)) continue;
    if (entry.is_directory(error)) {
      ListSorted(entry.path(), out);
    } else if (entry.is_regular_file(error)) {
      out.push_back(entry.path());
    }
  }
}

std::vector<uint8_t> ReadPrefix(const fs::path& path, std::size_t limit) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes(limit);
  file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(limit));
  bytes.resize(std::size_t(file.gcount()));
  return bytes;
}

CorpusPart Collect(const Kind& kind) {
  CorpusPart part{kind.name, 0, {}};
  for (const char* root : kind.roots) {
    std::vector<fs::path> files;
    ListSorted(root, files);
    for (const fs::path& path : files) {
      // Checked before each file, so no new file is started once the part is full.
      if (part.bytes.size() >= kind.budget) return part;
      std::error_code error;
      const auto size = fs::file_size(path, error);
      if (error || size < kMinFileSize) continue;
      // Example: budget 7 MiB, 6.5 MiB held, a 900 KiB file gives a take of 512 KiB. If less than
      // 1 KiB remains, every later read is below the floor and rejected.
      const std::size_t take = std::min({std::size_t(size), kMaxTakenPerFile, kind.budget - part.bytes.size()});
      std::vector<uint8_t> bytes = ReadPrefix(path, take);
      if (bytes.size() < kMinFileSize || !kind.accept(path, bytes)) continue;
      part.bytes.insert(part.bytes.end(), bytes.begin(), bytes.end());
      ++part.files;
    }
  }
  return part;
}

}  // namespace

std::vector<CorpusPart> CollectCorpus() {
  const std::vector<Kind> kinds = {
      {"text",
       {"/usr/share/doc", "/usr/share/common-licenses", "/usr/include"},
       7u << 20,
       [](const fs::path& path, const std::vector<uint8_t>& bytes) {
         return !EndsWith(path.string(), ".gz") && LooksLikeText(bytes);
       }},
      {"programs",
       {"/usr/bin", "/usr/sbin"},
       6u << 20,
       [](const fs::path&, const std::vector<uint8_t>& bytes) { return IsElf(bytes); }},
      {"libraries",
       {"/usr/lib/x86_64-linux-gnu", "/usr/lib"},
       6u << 20,
       [](const fs::path& path, const std::vector<uint8_t>& bytes) {
         // Matches ".so" anywhere in the path, so versioned names such as libfoo.so.6 also
         // qualify.
         return path.string().find(".so") != std::string::npos && IsElf(bytes);
       }},
      {"images",
       {"/usr/share"},
       4u << 20,
       [](const fs::path& path, const std::vector<uint8_t>& bytes) {
         return EndsWith(path.string(), ".png") && StartsWith(bytes, {0x89, 'P', 'N', 'G'});
       }},
  };
  std::vector<CorpusPart> parts;
  for (const Kind& kind : kinds) parts.push_back(Collect(kind));
  return parts;
}

std::vector<std::span<const uint8_t>> SplitIntoChunks(std::span<const uint8_t> bytes, std::size_t chunkSize) {
  std::vector<std::span<const uint8_t>> chunks;
  for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
    // Example: 5 MiB in 2 MiB chunks gives 2, 2 and 1 MiB; empty input gives no chunks.
    chunks.push_back(bytes.subspan(at, std::min(chunkSize, bytes.size() - at)));
  }
  return chunks;
}

double Megabytes(std::size_t bytes) { return double(bytes) / 1e6; }

void PrintCorpus(const std::vector<CorpusPart>& parts) {
  std::size_t total = 0;
  for (const CorpusPart& part : parts) {
    std::printf("corpus %-10s %5zu files %8.2f MB\n", part.kind.c_str(), part.files, Megabytes(part.bytes.size()));
    total += part.bytes.size();
  }
  // The shift turns bytes into KiB: 2 MiB prints as 2048.
  std::printf("corpus total %23.2f MB in chunks of %zu KiB\n", Megabytes(total), kChunkSize >> 10);
}
