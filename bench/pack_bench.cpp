// Packing: throughput (MB/s of input) and the total stored size of the
// corpus for store, normal and best, with zlib's deflate at levels 6 and 9 on
// the same chunks as the baseline. A chunk whose packed form is not smaller
// is stored, for zlib as for us. Normal and best also run on all cores, to
// show how they scale. Throughput is given by wall clock and by the process's
// CPU time (input MB per CPU second), which a shared machine disturbs less.
#include <time.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_corpus.h"
#include "tools/pack/parallel_compress.h"

namespace {

struct Result {
  double seconds;
  double cpuSeconds;
  std::size_t stored;
};

double ProcessSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::size_t StoredSize(const std::vector<std::vector<uint8_t>>& packed) {
  std::size_t total = 0;
  for (const auto& chunk : packed) total += chunk.size();
  return total;
}

Result Time(const std::function<std::size_t()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ProcessSeconds();
  const std::size_t stored = work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), ProcessSeconds() - cpuStart,
          stored};
}

std::size_t DeflateAll(const std::vector<std::span<const uint8_t>>& chunks, int level) {
  std::size_t total = 0;
  std::vector<uint8_t> out;
  for (const auto& chunk : chunks) {
    uLongf size = compressBound(uLong(chunk.size()));
    out.resize(size);
    if (compress2(out.data(), &size, chunk.data(), uLong(chunk.size()), level) != Z_OK) {
      throw std::runtime_error("deflate failed");
    }
    total += std::min<std::size_t>(size, chunk.size());
  }
  return total;
}

void Print(const char* name, unsigned threads, const Result& result, std::size_t input, std::size_t normalSize) {
  std::printf("%-8s %7u %9.2f %9.2f %11.2f %9.1f%%", name, threads, Megabytes(input) / result.seconds,
              Megabytes(input) / result.cpuSeconds, Megabytes(result.stored),
              100.0 * double(result.stored) / double(input));
  if (normalSize != 0) std::printf(" %+10.1f%%", 100.0 * (double(result.stored) / double(normalSize) - 1));
  std::printf("\n");
}

}  // namespace

int main() {
  const std::vector<CorpusPart> parts = CollectCorpus();
  PrintCorpus(parts);
  std::vector<std::span<const uint8_t>> chunks;
  std::size_t input = 0;
  for (const CorpusPart& part : parts) {
    for (const auto& chunk : SplitIntoChunks(part.bytes, kChunkSize)) chunks.push_back(chunk);
    input += part.bytes.size();
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  auto ours = [&](CompressionLevel level, unsigned threads) {
    return Time([&] { return StoredSize(CompressChunks(chunks, level, threads)); });
  };

  std::printf("\npacking %zu chunks; MB/s of input; %u hardware threads\n", chunks.size(), cores);
  std::printf("%-8s %7s %9s %9s %11s %10s %11s\n", "level", "threads", "wall MB/s", "CPU MB/s", "stored MB", "of input",
              "vs normal");
  const Result normal = ours(CompressionLevel::Normal, 1);
  Print("store", 1, ours(CompressionLevel::Store, 1), input, 0);
  Print("normal", 1, normal, input, normal.stored);
  Print("normal", cores, ours(CompressionLevel::Normal, cores), input, normal.stored);
  Print("best", 1, ours(CompressionLevel::Best, 1), input, normal.stored);
  Print("best", cores, ours(CompressionLevel::Best, cores), input, normal.stored);
  Print("zlib -6", 1, Time([&] { return DeflateAll(chunks, 6); }), input, normal.stored);
  Print("zlib -9", 1, Time([&] { return DeflateAll(chunks, 9); }), input, normal.stored);
  return 0;
}
