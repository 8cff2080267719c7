// A work queue of chunk indices shared by a few threads; each result lands in
// its chunk's own slot, so the output does not depend on which thread ran it.
#include "tools/pack/parallel_compress.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

// An empty chunk or the Store level never reaches the encoder; otherwise the stream is kept only
// when strictly smaller, so a 10-byte chunk that encodes to 10 bytes is stored as its own bytes.
std::vector<uint8_t> CompressChunk(std::span<const uint8_t> chunk, CompressionLevel level) {
  if (level != CompressionLevel::Store && !chunk.empty()) {
    std::vector<uint8_t> stream = EncodeStream(chunk.data(), chunk.size(), level);
    if (stream.size() < chunk.size()) return stream;
  }
  return std::vector<uint8_t>(chunk.begin(), chunk.end());
}

std::vector<std::vector<uint8_t>> CompressChunks(const std::vector<std::span<const uint8_t>>& chunks,
                                                 CompressionLevel level, unsigned threads) {
  std::vector<std::vector<uint8_t>> results(chunks.size());
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Threads never outnumber chunks; with no chunks this gives 0, which takes the single-thread
  // path, where the loop ends at once and an empty vector is returned.
  threads = unsigned(std::min<std::size_t>(threads, chunks.size()));

  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto work = [&] {
    // fetch_add hands each index to exactly one thread, and each thread writes only that index's
    // slot, so results needs no lock.
    for (std::size_t index; (index = next.fetch_add(1)) < chunks.size();) {
      try {
        results[index] = CompressChunk(chunks[index], level);
      } catch (...) {
        std::lock_guard lock(failureLock);
        if (!failure) failure = std::current_exception();
        // Pushing next to the end makes every later fetch_add fail the loop test, so the other
        // threads stop after their current chunk; only the first failure is kept.
        next = chunks.size();
      }
    }
  };
  if (threads <= 1) {
    work();
  } else {
    // The jthreads join when pool leaves scope, so every worker has finished before failure is
    // read below.
    std::vector<std::jthread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
  }
  if (failure) std::rethrow_exception(failure);
  return results;
}
