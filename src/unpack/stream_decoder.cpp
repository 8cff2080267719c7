// The stream decoder: a 64-bit MSB-first bit buffer, a fast loop that runs
// without bounds checks while both the bit stream and the output have slack,
// and a careful loop that checks every byte near their ends.
#include "unpack/stream_decoder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kProgressInterval = 8192;
// A number's prefix has k - 1 ones; numbers with k above this cannot describe
// a distance or length inside a 32-bit output.
constexpr unsigned kMaxPrefixBits = 32;
// Numbers whose prefix has fewer ones than this (values below 2^21 - 2, at most
// 40 bits) are read straight from a refilled buffer, which holds 56 bits or more.
constexpr unsigned kShortPrefixBits = 20;
// Larger than any distance or length a 32-bit output allows: a number that
// cannot be read yields this, and the token checks reject it.
constexpr uint64_t kBadNumber = uint64_t(1) << 40;
// The fast loop needs this many source bytes left between its checks: a token
// has two branchless refills (each loads 8 bytes and may step 7) and at worst
// two long numbers (up to 9 bytes each, read with careful refills).
constexpr std::size_t kFastSourceSlack = 32;
// ... and this much room in the output, so literals and short wide copies need
// no check of their own.
constexpr std::size_t kFastOutputSlack = 32;
// Wide match copies move this many bytes a step and may write up to
// kWideCopy - 1 bytes past the match (later overwritten, never past the buffer).
constexpr std::size_t kWideCopy = 16;

uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// Owns the output block until the decoder hands it to the caller.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::size_t size) : data_(static_cast<uint8_t*>(std::malloc(size))) {}
  ~OutputBuffer() { std::free(data_); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  uint8_t* get() const { return data_; }
  uint8_t* release() {
    uint8_t* data = data_;
    data_ = nullptr;
    return data;
  }

 private:
  uint8_t* data_;
};

// Bits are kept at the top of `bits`; `count` of them are valid. Bits below
// them are either the stream's next bits or zero, so refills can OR over them.
// Past the end of the source the careful refill appends zero bytes and counts
// them in `overrun`; a token that consumed any of those read past the end.
struct BitReader {
  const uint8_t* in;
  const uint8_t* end;
  uint64_t bits = 0;
  unsigned count = 0;
  unsigned overrun = 0;

  // Needs 8 readable bytes at `in`; leaves 56 to 63 bits.
  void RefillFast() {
    bits |= LoadBigEndian64(in) >> count;
    in += (63 - count) >> 3;
    count |= 56;
  }

  // Works anywhere; leaves at least 57 bits, zero-filled past the end.
  void RefillCareful() {
    while (count <= 56) {
      uint64_t byte = 0;
      if (in != end) {
        byte = *in++;
      } else {
        overrun += 8;
      }
      bits |= byte << (56 - count);
      count += 8;
    }
  }

  void Consume(unsigned n) {
    bits <<= n;
    count -= n;
  }

  bool ReadPastEnd() const { return count < overrun; }

  // One number: k - 1 ones and a zero, then k bits v; the value is 2^k - 2 + v.
  // Needs at least 56 bits in the buffer.
  uint64_t ReadNumber() {
    const unsigned ones = static_cast<unsigned>(std::countl_one(bits));
    if (ones >= kShortPrefixBits) [[unlikely]] {
      // Through a copy, so that this reader's address does not escape and
      // its fields can stay in registers in the decoding loop.
      BitReader copy = *this;
      const uint64_t value = copy.ReadLongNumber();
      *this = copy;
      return value;
    }
    // With k = ones + 1, written so that the shift that consumes the number
    // (the step the next number waits for) comes straight from the count.
    const uint64_t v = ((bits << ones) << 1) >> (63 - ones);
    Consume(2 * ones + 2);
    return (uint64_t(2) << ones) - 2 + v;
  }

  // Long prefixes only occur in huge or corrupt streams: read them a bit at a time.
  [[gnu::noinline]] uint64_t ReadLongNumber() {
    unsigned k = 0;
    uint64_t bit;
    do {
      RefillCareful();
      bit = bits >> 63;
      Consume(1);
      if (++k > kMaxPrefixBits) return kBadNumber;
    } while (bit != 0);
    RefillCareful();
    const uint64_t v = bits >> (64 - k);
    Consume(k);
    if (ReadPastEnd()) return kBadNumber;
    return (uint64_t(1) << k) - 2 + v;
  }
};

// Copies a match that may overlap itself: each byte comes from `distance`
// bytes before it, so short distances repeat a pattern.
void CopyMatchExact(uint8_t* out, std::size_t distance, std::size_t length) {
  const uint8_t* from = out - distance;
  if (distance == 1) {
    std::memset(out, *from, length);
    return;
  }
  for (std::size_t i = 0; i < length; ++i) out[i] = from[i];
}

// Copies a match in wide steps where the distance allows: with distance >= step
// every step reads only bytes that are already written. May write up to
// kWideCopy - 1 bytes past the match; the caller guarantees the room.
void CopyMatchWide(uint8_t* out, std::size_t distance, std::size_t length) {
  const uint8_t* from = out - distance;
  uint8_t* const stop = out + length;
  if (distance >= kWideCopy) {
    do {
      uint8_t chunk[kWideCopy];
      std::memcpy(chunk, from, kWideCopy);
      std::memcpy(out, chunk, kWideCopy);
      from += kWideCopy;
      out += kWideCopy;
    } while (out < stop);
  } else if (distance >= 8) {
    do {
      uint64_t chunk;
      std::memcpy(&chunk, from, 8);
      std::memcpy(out, &chunk, 8);
      from += 8;
      out += 8;
    } while (out < stop);
  } else {
    CopyMatchExact(out, distance, length);
  }
}

class Decoder {
 public:
  Decoder(const uint8_t* source, uint32_t sourceLength, uint8_t* output, std::size_t outputSize,
          MessageTarget* progressWindow, uint32_t progressMessage)
      : table_(source + 12),
        reader_{source + format::kStreamHeaderSize, source + sourceLength},
        begin_(output),
        out_(output),
        end_(output + outputSize),
        progressWindow_(progressWindow),
        progressMessage_(progressMessage) {}

  [[nodiscard]] bool Run() {
    while (out_ != end_) {
      if (!RunFast()) return false;
      if (out_ == end_) break;
      if (!CarefulToken()) return false;
    }
    if (reader_.ReadPastEnd()) return false;
    SendProgress();
    return true;
  }

 private:
  // Decodes tokens while the source and output both have slack; returns false
  // on a corrupt stream, true when it reaches the slack boundary. One refill
  // serves two numbers (a literal takes at most 16 bits, so 40 are left), which
  // keeps the refill's load off the path from one literal to the next.
  [[nodiscard]] bool RunFast() {
    if (std::size_t(reader_.end - reader_.in) < kFastSourceSlack) return true;
    if (std::size_t(end_ - out_) < kFastOutputSlack) return true;
    const uint8_t* const inLimit = reader_.end - kFastSourceSlack;
    uint8_t* const outLimit = end_ - kFastOutputSlack;
    const uint8_t* const table = table_;
    BitReader r = reader_;
    uint8_t* out = out_;
    bool ok = true;
    for (;;) {
      // Stopping at the next progress point too keeps that test out of the loop.
      uint8_t* const stop = std::min(outLimit, ProgressPoint());
      while (out < stop && r.in <= inLimit) {
        r.RefillFast();
        uint64_t symbol = r.ReadNumber();
        if (symbol < 256) {
          *out++ = table[symbol];
          if (out >= stop) break;
          symbol = r.ReadNumber();
          if (symbol < 256) {
            *out++ = table[symbol];
            continue;
          }
        }
        const uint64_t distance = symbol - 256;
        r.RefillFast();
        const uint64_t length = r.ReadNumber() + 3;
        const std::size_t room = std::size_t(end_ - out);
        if (distance == 0 || distance > std::size_t(out - begin_) || length > room) [[unlikely]] {
          ok = false;
          break;
        }
        if (length + kWideCopy <= room) [[likely]] {
          CopyMatchWide(out, std::size_t(distance), std::size_t(length));
        } else {
          CopyMatchExact(out, std::size_t(distance), std::size_t(length));
        }
        out += length;
      }
      if (!ok || std::size_t(out - begin_) < nextProgress_) break;
      ProgressStep(out);
    }
    reader_ = r;
    out_ = out;
    return ok;
  }

  // Where the output reaches the next progress message, or the end.
  uint8_t* ProgressPoint() const {
    return nextProgress_ < std::size_t(end_ - begin_) ? begin_ + nextProgress_ : end_;
  }

  // One token with every check, for the ends of the source and output.
  [[nodiscard]] bool CarefulToken() {
    reader_.RefillCareful();
    const uint64_t symbol = reader_.ReadNumber();
    const std::size_t room = std::size_t(end_ - out_);
    if (symbol < 256) {
      if (reader_.ReadPastEnd()) return false;
      *out_++ = table_[symbol];
    } else {
      const uint64_t distance = symbol - 256;
      reader_.RefillCareful();
      const uint64_t length = reader_.ReadNumber() + 3;
      if (reader_.ReadPastEnd()) return false;
      if (distance == 0 || distance > std::size_t(out_ - begin_) || length > room) return false;
      CopyMatchExact(out_, std::size_t(distance), std::size_t(length));
      out_ += length;
    }
    if (std::size_t(out_ - begin_) >= nextProgress_) ProgressStep(out_);
    return true;
  }

  void ProgressStep(const uint8_t* out) {
    nextProgress_ = std::size_t(out - begin_) + kProgressInterval;
    SendProgress();
  }

  void SendProgress() {
    if (progressWindow_ != nullptr) progressWindow_->Send(progressMessage_);
  }

  const uint8_t* table_;
  BitReader reader_;
  uint8_t* const begin_;
  uint8_t* out_;
  uint8_t* const end_;
  std::size_t nextProgress_ = kProgressInterval;
  MessageTarget* progressWindow_;
  uint32_t progressMessage_;
};

}  // namespace

DecodeResult DecodeStream(const uint8_t* source, uint32_t sourceLength, uint8_t** outBuffer, uint32_t* outLength,
                          MessageTarget* progressWindow, uint32_t progressMessage) {
  if (source == nullptr || outBuffer == nullptr || outLength == nullptr || sourceLength == 0) return DecodeInvalid;
  // Too short to hold the magic: not a stream, like any other foreign bytes.
  if (sourceLength < 4 || format::LoadU32(source) != kStreamMagic) return DecodeNotPacked;
  if (sourceLength < format::kStreamHeaderSize) return DecodeInvalid;
  const uint32_t decodedSize = format::LoadU32(source + 4);
  const uint32_t codeLength = format::LoadU32(source + 8);
  // In 64 bits: a codeLength near 2^32 must not wrap round to a short source.
  if (uint64_t(sourceLength) != uint64_t(codeLength) + format::kStreamHeaderSize) return DecodeInvalid;
  // A stream always yields at least one byte.
  if (decodedSize == 0) return DecodeInvalid;

  OutputBuffer output(decodedSize);
  if (output.get() == nullptr) return DecodeNoMemory;
  Decoder decoder(source, sourceLength, output.get(), decodedSize, progressWindow, progressMessage);
  if (!decoder.Run()) return DecodeInvalid;
  *outBuffer = output.release();
  *outLength = decodedSize;
  return DecodeOk;
}

DecodeResult FreeStreamBuffer(uint8_t* buffer) {
  std::free(buffer);
  return DecodeOk;
}
