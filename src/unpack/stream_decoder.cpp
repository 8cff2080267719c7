// The stream decoder: an MSB-first bit buffer as wide as a machine word, a
// fast loop that runs without bounds checks while both the bit stream and the
// output have slack, and a careful loop that checks every byte near their ends.
#include "unpack/stream_decoder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kProgressInterval = 8192;
// A number's prefix has k - 1 ones; numbers with k above this cannot describe
// a distance or length inside a 32-bit output.
constexpr unsigned kMaxPrefixBits = 32;
// The fast loop needs this many source bytes left between its checks: a token
// has two branchless refills (each loads a word and may step one byte less)
// and at worst two long numbers (up to 9 bytes each, read with careful refills).
constexpr std::size_t kFastSourceSlack = 32;
// ... and this much room in the output, so literals and short wide copies need
// no check of their own.
constexpr std::size_t kFastOutputSlack = 32;
// Wide match copies move this many bytes a step and may write up to
// kWideCopy - 1 bytes past the match (later overwritten, never past the buffer).
constexpr std::size_t kWideCopy = 16;

template <typename Word>
Word LoadBigEndian(const uint8_t* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof word == 8) {
      word = __builtin_bswap64(word);
    } else {
      word = __builtin_bswap32(word);
    }
  }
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
// Word is the machine's own: 64-bit shifts and counts cost several
// instructions each on a 32-bit processor, and two more registers it lacks.
template <typename Word>
struct BitReader {
  static constexpr unsigned kWordBits = std::numeric_limits<Word>::digits;
  // A fast refill leaves at least this many bits.
  static constexpr unsigned kRefilledBits = kWordBits - 8;
  // Numbers whose prefix has fewer ones than this are read straight from a
  // refilled buffer: with 64 bits, values below 2^21 - 2 (at most 40 bits, so
  // that a literal and such a number fit one refill); with 32 bits, values
  // below 2^13 - 2 (at most 24 bits).
  static constexpr unsigned kShortPrefixBits = kWordBits == 64 ? 20 : kRefilledBits / 2;
  static_assert(2 * kShortPrefixBits <= kRefilledBits);
  // A literal is at most 16 bits: whether one and a short number share a refill.
  static constexpr bool kLiteralAndNumberPerRefill = 16 + 2 * kShortPrefixBits <= kRefilledBits;
  // Larger than any distance or length a 32-bit output allows: a number that
  // cannot be read yields this, and the token checks reject it.
  static constexpr Word kBadNumber = std::numeric_limits<Word>::max();

  const uint8_t* in;
  const uint8_t* end;
  Word bits = 0;
  unsigned count = 0;
  unsigned overrun = 0;

  // Needs a word of readable bytes at `in`; leaves kRefilledBits bits or more.
  void RefillFast() {
    bits |= LoadBigEndian<Word>(in) >> count;
    in += (kWordBits - 1 - count) >> 3;
    count |= kRefilledBits;
  }

  // Works anywhere; leaves more than kRefilledBits bits, zero-filled past the
  // end, and up to a full word: a fast refill must consume some first.
  void RefillCareful() {
    while (count <= kRefilledBits) {
      Word byte = 0;
      if (in != end) {
        byte = *in++;
      } else {
        overrun += 8;
      }
      bits |= byte << (kRefilledBits - count);
      count += 8;
    }
  }

  // n is below the word's width.
  void Consume(unsigned n) {
    bits <<= n;
    count -= n;
  }

  bool ReadPastEnd() const { return count < overrun; }

  // One number: k - 1 ones and a zero, then k bits v; the value is 2^k - 2 + v.
  // Needs at least kRefilledBits bits in the buffer.
  Word ReadNumber() {
    const unsigned ones = static_cast<unsigned>(std::countl_one(bits));
    if (ones >= kShortPrefixBits) [[unlikely]] {
      // Through a copy, so that this reader's address does not escape and
      // its fields can stay in registers in the decoding loop.
      BitReader copy = *this;
      const Word value = copy.ReadLongNumber();
      *this = copy;
      return value;
    }
    // With k = ones + 1, written so that the shift that consumes the number
    // (the step the next number waits for) comes straight from the count.
    const Word v = ((bits << ones) << 1) >> (kWordBits - 1 - ones);
    Consume(2 * ones + 2);
    return (Word(2) << ones) - 2 + v;
  }

  // Long prefixes occur in huge or corrupt streams, and with a 32-bit buffer
  // for far distances: read them in pieces with careful refills.
  [[gnu::noinline]] Word ReadLongNumber() {
    unsigned ones = 0;
    for (;;) {
      RefillCareful();
      // One valid bit is left over: it ends the prefix or starts the next run.
      const unsigned run = std::min(static_cast<unsigned>(std::countl_one(bits)), count - 1);
      ones += run;
      Consume(run);
      if (ones >= kMaxPrefixBits) return kBadNumber;
      if ((bits >> (kWordBits - 1)) == 0) {
        Consume(1);
        break;
      }
    }
    const unsigned k = ones + 1;
    uint64_t v = 0;
    for (unsigned left = k; left != 0;) {
      RefillCareful();
      const unsigned take = std::min(left, 16u);
      v = (v << take) | uint64_t(bits >> (kWordBits - take));
      Consume(take);
      left -= take;
    }
    if (ReadPastEnd()) return kBadNumber;
    const uint64_t value = (uint64_t(1) << k) - 2 + v;
    return value >= kBadNumber ? kBadNumber : Word(value);
  }
};

// Whether a match fits the output: it reaches back no further than what is
// written and its length (the length code + 3) no further than the room left.
// Written so that neither sum can wrap round whatever the numbers read.
template <typename Word>
bool MatchFits(Word distance, Word lengthCode, std::size_t written, std::size_t room) {
  return distance != 0 && distance <= written && lengthCode <= room &&
         room - std::size_t(lengthCode) >= format::kStreamMinMatchLength;
}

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

template <typename Word>
class Decoder {
 public:
  Decoder(const uint8_t* source, uint32_t sourceLength, uint8_t* output, std::size_t outputSize,
          MessageTarget* progressWindow, uint32_t progressMessage)
      : table_(source + format::kStreamTableOffset),
        reader_{source + format::kStreamCodeOffset, source + sourceLength},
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
  using Reader = BitReader<Word>;

  // Decodes tokens while the source and output both have slack; returns false
  // on a corrupt stream, true when it reaches the slack boundary. Where the
  // word allows, one refill serves two numbers (a literal takes at most 16
  // bits), which keeps the refill's load off the path from one literal to the next.
  [[nodiscard]] bool RunFast() {
    if (std::size_t(reader_.end - reader_.in) < kFastSourceSlack) return true;
    if (std::size_t(end_ - out_) < kFastOutputSlack) return true;
    const uint8_t* const inLimit = reader_.end - kFastSourceSlack;
    uint8_t* const outLimit = end_ - kFastOutputSlack;
    const uint8_t* const table = table_;
    Reader r = reader_;
    uint8_t* out = out_;
    bool ok = true;
    for (;;) {
      // Stopping at the next progress point too keeps that test out of the loop.
      uint8_t* const stop = std::min(outLimit, ProgressPoint());
      while (out < stop && r.in <= inLimit) {
        r.RefillFast();
        Word symbol = r.ReadNumber();
        if (symbol < format::kStreamMatchBase) {
          *out++ = table[symbol];
          if constexpr (!Reader::kLiteralAndNumberPerRefill) continue;
          if (out >= stop) break;
          symbol = r.ReadNumber();
          if (symbol < format::kStreamMatchBase) {
            *out++ = table[symbol];
            continue;
          }
        }
        const Word distance = symbol - format::kStreamMatchBase;
        r.RefillFast();
        const Word lengthCode = r.ReadNumber();
        const std::size_t room = std::size_t(end_ - out);
        if (!MatchFits(distance, lengthCode, std::size_t(out - begin_), room)) [[unlikely]] {
          ok = false;
          break;
        }
        const std::size_t length = std::size_t(lengthCode) + format::kStreamMinMatchLength;
        if (length + kWideCopy <= room) [[likely]] {
          CopyMatchWide(out, std::size_t(distance), length);
        } else {
          CopyMatchExact(out, std::size_t(distance), length);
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
  uint8_t* ProgressPoint() const { return nextProgress_ < std::size_t(end_ - begin_) ? begin_ + nextProgress_ : end_; }

  // One token with every check, for the ends of the source and output.
  [[nodiscard]] bool CarefulToken() {
    reader_.RefillCareful();
    const Word symbol = reader_.ReadNumber();
    const std::size_t room = std::size_t(end_ - out_);
    if (symbol < format::kStreamMatchBase) {
      if (reader_.ReadPastEnd()) return false;
      *out_++ = table_[symbol];
    } else {
      const Word distance = symbol - format::kStreamMatchBase;
      reader_.RefillCareful();
      const Word lengthCode = reader_.ReadNumber();
      if (reader_.ReadPastEnd()) return false;
      if (!MatchFits(distance, lengthCode, std::size_t(out_ - begin_), room)) return false;
      const std::size_t length = std::size_t(lengthCode) + format::kStreamMinMatchLength;
      CopyMatchExact(out_, std::size_t(distance), length);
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
  Reader reader_;
  uint8_t* const begin_;
  uint8_t* out_;
  uint8_t* const end_;
  std::size_t nextProgress_ = kProgressInterval;
  MessageTarget* progressWindow_;
  uint32_t progressMessage_;
};

template <typename Word>
bool RunDecoder(const uint8_t* source, uint32_t sourceLength, uint8_t* output, uint32_t decodedSize,
                MessageTarget* progressWindow, uint32_t progressMessage) {
  Decoder<Word> decoder(source, sourceLength, output, decodedSize, progressWindow, progressMessage);
  return decoder.Run();
}

}  // namespace

DecodeResult ReadStreamDecodedSize(const uint8_t* source, uint32_t sourceLength, uint32_t* decodedSize) {
  if (source == nullptr || decodedSize == nullptr || sourceLength == 0) return DecodeInvalid;
  // Too short to hold the magic: not a stream, like any other foreign bytes.
  if (sourceLength < sizeof format::kStreamMagic ||
      format::LoadU32(source + format::kStreamMagicOffset) != format::kStreamMagicValue) {
    return DecodeNotPacked;
  }
  if (sourceLength < format::kStreamHeaderSize) return DecodeInvalid;
  const uint32_t size = format::LoadU32(source + format::kStreamDecodedSizeOffset);
  const uint32_t codeLength = format::LoadU32(source + format::kStreamCodeLengthOffset);
  // In 64 bits: a codeLength near 2^32 must not wrap round to a short source.
  if (uint64_t(sourceLength) != uint64_t(codeLength) + format::kStreamHeaderSize) return DecodeInvalid;
  // A stream always yields at least one byte.
  if (size == 0) return DecodeInvalid;
  *decodedSize = size;
  return DecodeOk;
}

DecodeResult DecodeStreamWithBuffer(const uint8_t* source, uint32_t sourceLength, uint8_t* output,
                                    uint32_t outputCapacity, uint32_t* outLength, MessageTarget* progressWindow,
                                    uint32_t progressMessage, BitBufferWidth width) {
  if (output == nullptr || outLength == nullptr) return DecodeInvalid;
  uint32_t decodedSize = 0;
  const DecodeResult header = ReadStreamDecodedSize(source, sourceLength, &decodedSize);
  if (header != DecodeOk) return header;
  if (decodedSize > outputCapacity) return DecodeInvalid;
  const bool decoded =
      width == BitBufferWidth::Bits32
          ? RunDecoder<uint32_t>(source, sourceLength, output, decodedSize, progressWindow, progressMessage)
          : RunDecoder<uint64_t>(source, sourceLength, output, decodedSize, progressWindow, progressMessage);
  if (!decoded) return DecodeInvalid;
  *outLength = decodedSize;
  return DecodeOk;
}

DecodeResult DecodeStreamInto(const uint8_t* source, uint32_t sourceLength, uint8_t* output, uint32_t outputCapacity,
                              uint32_t* outLength, MessageTarget* progressWindow, uint32_t progressMessage) {
  return DecodeStreamWithBuffer(source, sourceLength, output, outputCapacity, outLength, progressWindow,
                                progressMessage, kMachineBitBufferWidth);
}

DecodeResult DecodeStream(const uint8_t* source, uint32_t sourceLength, uint8_t** outBuffer, uint32_t* outLength,
                          MessageTarget* progressWindow, uint32_t progressMessage) {
  if (outBuffer == nullptr || outLength == nullptr) return DecodeInvalid;
  uint32_t decodedSize = 0;
  const DecodeResult header = ReadStreamDecodedSize(source, sourceLength, &decodedSize);
  if (header != DecodeOk) return header;
  OutputBuffer output(decodedSize);
  if (output.get() == nullptr) return DecodeNoMemory;
  uint32_t length = 0;
  const DecodeResult result =
      DecodeStreamInto(source, sourceLength, output.get(), decodedSize, &length, progressWindow, progressMessage);
  if (result != DecodeOk) return result;
  *outBuffer = output.release();
  *outLength = length;
  return DecodeOk;
}

DecodeResult FreeStreamBuffer(uint8_t* buffer) {
  std::free(buffer);
  return DecodeOk;
}
