// Decoding speed: the same corpus chunks through our stream decoder (streams
// of the Normal and Best levels) and through zlib's inflate (raw deflate at
// level 6, so that neither side verifies a checksum), with memcpy of the same
// bytes at chunk size as the ceiling. Each side gets a fresh output buffer per
// chunk, as the installer does. Only chunks that a package would hold packed
// are decoded: a chunk whose stream is not smaller is stored as it is.
// Figures are MB/s of output, from the decoding thread's CPU time (the
// machine may be shared), best of several rounds.
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "bench_corpus.h"
#include "tools/pack/stream_encoder.h"
#include "unpack/stream_decoder.h"

namespace {

constexpr int kRounds = 9;

struct Packed {
  std::vector<uint8_t> normal;
  std::vector<uint8_t> best;
  std::vector<uint8_t> deflated;
  std::span<const uint8_t> original;
};

struct Figures {
  std::size_t chunks = 0;
  std::size_t stored = 0;  // chunks left out: stored, not packed
  std::size_t bytes = 0;
  double normal = 0, best = 0, inflate = 0, copy = 0;  // seconds
};

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double BestTime(const std::function<void()>& work) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const double start = ThreadSeconds();
    work();
    best = std::min(best, ThreadSeconds() - start);
  }
  return best;
}

std::vector<uint8_t> RawDeflate(std::span<const uint8_t> chunk, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::vector<uint8_t> out(deflateBound(&z, uLong(chunk.size())));
  z.next_in = const_cast<Bytef*>(chunk.data());
  z.avail_in = uInt(chunk.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

void RawInflate(const std::vector<uint8_t>& in, uint8_t* out, std::size_t outSize) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflateInit2");
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out;
  z.avail_out = uInt(outSize);
  const int result = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  if (result != Z_STREAM_END || z.total_out != outSize) throw std::runtime_error("inflate failed");
}

// Our decoder as the installer calls it.
void Decode(const std::vector<uint8_t>& stream, std::span<const uint8_t> original) {
  uint8_t* out = nullptr;
  uint32_t length = 0;
  if (DecodeStream(stream.data(), uint32_t(stream.size()), &out, &length, nullptr, 0) != DecodeOk ||
      length != original.size()) {
    throw std::runtime_error("decode failed");
  }
  (void)FreeStreamBuffer(out);
}

void Inflate(const Packed& packed) {
  auto* out = static_cast<uint8_t*>(std::malloc(packed.original.size()));
  RawInflate(packed.deflated, out, packed.original.size());
  std::free(out);
}

void Copy(std::span<const uint8_t> chunk) {
  auto* out = static_cast<uint8_t*>(std::malloc(chunk.size()));
  std::memcpy(out, chunk.data(), chunk.size());
  // Keeps the copy from being optimised away.
  if (out[chunk.size() / 2] != chunk[chunk.size() / 2]) throw std::runtime_error("memcpy");
  std::free(out);
}

Figures Measure(const std::vector<std::span<const uint8_t>>& chunks) {
  Figures figures;
  std::vector<Packed> packed;
  for (const auto& chunk : chunks) {
    ++figures.chunks;
    Packed p{EncodeStream(chunk.data(), chunk.size(), CompressionLevel::Normal), {}, {}, chunk};
    if (p.normal.size() >= chunk.size()) {
      ++figures.stored;
      continue;
    }
    p.best = EncodeStream(chunk.data(), chunk.size(), CompressionLevel::Best);
    p.deflated = RawDeflate(chunk, 6);
    figures.bytes += chunk.size();
    packed.push_back(std::move(p));
  }
  figures.normal = BestTime([&] {
    for (const Packed& p : packed) Decode(p.normal, p.original);
  });
  figures.best = BestTime([&] {
    for (const Packed& p : packed) Decode(p.best, p.original);
  });
  figures.inflate = BestTime([&] {
    for (const Packed& p : packed) Inflate(p);
  });
  figures.copy = BestTime([&] {
    for (const Packed& p : packed) Copy(p.original);
  });
  return figures;
}

void Print(const char* kind, const Figures& f) {
  if (f.bytes == 0) {
    std::printf("%-10s %3zu/%-3zu  (every chunk stored)\n", kind, f.chunks - f.stored, f.chunks);
    return;
  }
  const double mb = Megabytes(f.bytes);
  std::printf("%-10s %3zu/%-3zu %8.1f %8.1f %8.1f %9.1f %9.2fx %9.2fx\n", kind, f.chunks - f.stored, f.chunks,
              mb / f.normal, mb / f.best, mb / f.inflate, mb / f.copy, f.inflate / f.normal, f.inflate / f.best);
}

}  // namespace

int main() {
  const std::vector<CorpusPart> parts = CollectCorpus();
  PrintCorpus(parts);
  std::printf("\ndecoding, MB/s of output (CPU time of the decoding thread, best of %d rounds)\n", kRounds);
  std::printf("%-10s %7s %8s %8s %8s %9s %10s %10s\n", "kind", "packed", "normal", "best", "inflate", "memcpy",
              "normal/inf", "best/inf");
  Figures total;
  for (const CorpusPart& part : parts) {
    const Figures f = Measure(SplitIntoChunks(part.bytes, kChunkSize));
    Print(part.kind.c_str(), f);
    total.chunks += f.chunks;
    total.stored += f.stored;
    total.bytes += f.bytes;
    total.normal += f.normal;
    total.best += f.best;
    total.inflate += f.inflate;
    total.copy += f.copy;
  }
  Print("all", total);
  return 0;
}
