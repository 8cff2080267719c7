// Decoding speed of the chunks of a real package, built for the machine it runs
// on and, with the MinGW toolchain, for i686 to run under Wine: the same streams
// through a fresh output buffer per chunk (as DecodeStream hands out) and through
// one reused buffer with either width of bit buffer, beside memcpy of the decoded bytes. Wall-clock MB/s of
// output, best of several rounds. Input: a file of packed streams back to back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "package/format.h"
#include "unpack/stream_decoder.h"

namespace {

struct Stream {
  const uint8_t* data;
  uint32_t size;
  uint32_t decodedSize;
};

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t piece[65536];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) bytes.insert(bytes.end(), piece, piece + got);
  std::fclose(file);
  return true;
}

// Splits the file at each stream's own header; false on anything else.
bool SplitStreams(const std::vector<uint8_t>& bytes, std::vector<Stream>& streams) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t left = bytes.size() - pos;
    if (left < format::kStreamHeaderSize) return false;
    const uint64_t size =
        uint64_t(format::LoadU32(&bytes[pos + format::kStreamCodeLengthOffset])) + format::kStreamCodeOffset;
    if (size > left) return false;
    uint32_t decodedSize = 0;
    if (ReadStreamDecodedSize(&bytes[pos], uint32_t(size), &decodedSize) != DecodeOk) return false;
    streams.push_back({&bytes[pos], uint32_t(size), decodedSize});
    pos += std::size_t(size);
  }
  return !streams.empty();
}

double BestSeconds(int rounds, const std::function<bool()>& work) {
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) return -1;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

bool DecodeFresh(const std::vector<Stream>& streams) {
  for (const Stream& s : streams) {
    uint8_t* out = nullptr;
    uint32_t length = 0;
    if (DecodeStream(s.data, s.size, &out, &length, nullptr, 0) != DecodeOk) return false;
    (void)FreeStreamBuffer(out);
  }
  return true;
}

bool DecodeReused(const std::vector<Stream>& streams, std::vector<uint8_t>& buffer, BitBufferWidth width) {
  for (const Stream& s : streams) {
    uint32_t length = 0;
    if (DecodeStreamWithBuffer(s.data, s.size, buffer.data(), uint32_t(buffer.size()), &length, nullptr, 0, width) !=
        DecodeOk)
      return false;
  }
  return true;
}

bool CopyDecodedBytes(const std::vector<Stream>& streams, std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
  for (const Stream& s : streams) std::memcpy(to.data(), from.data(), s.decodedSize);
  return to[0] == from[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stream_timing STREAMS_FILE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<uint8_t> bytes;
  std::vector<Stream> streams;
  if (!ReadWholeFile(argv[1], bytes) || !SplitStreams(bytes, streams)) {
    std::fprintf(stderr, "%s: not a file of packed streams\n", argv[1]);
    return 1;
  }
  uint64_t decoded = 0;
  uint32_t largest = 0;
  for (const Stream& s : streams) {
    decoded += s.decodedSize;
    largest = std::max(largest, s.decodedSize);
  }
  std::vector<uint8_t> buffer(largest), copy(largest);
  const double mb = double(decoded) / 1e6;
  const double fresh = BestSeconds(rounds, [&] { return DecodeFresh(streams); });
  const double reused32 = BestSeconds(rounds, [&] { return DecodeReused(streams, buffer, BitBufferWidth::Bits32); });
  const double reused64 = BestSeconds(rounds, [&] { return DecodeReused(streams, buffer, BitBufferWidth::Bits64); });
  const double memcpyTime = BestSeconds(rounds, [&] { return CopyDecodedBytes(streams, buffer, copy); });
  if (fresh < 0 || reused32 < 0 || reused64 < 0) {
    std::fprintf(stderr, "a stream failed to decode\n");
    return 1;
  }
  std::printf("%zu streams, %.1f MB decoded (%zu bits per pointer)\n", streams.size(), mb, sizeof(void*) * 8);
  std::printf("  fresh buffer per chunk: %7.3f s %8.1f MB/s\n", fresh, mb / fresh);
  std::printf("  reused, 32-bit buffer:  %7.3f s %8.1f MB/s\n", reused32, mb / reused32);
  std::printf("  reused, 64-bit buffer:  %7.3f s %8.1f MB/s\n", reused64, mb / reused64);
  std::printf("  memcpy of the output:   %7.3f s %8.1f MB/s\n", memcpyTime, mb / memcpyTime);
  return 0;
}
