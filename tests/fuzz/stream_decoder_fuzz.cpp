// Fuzz target for the stream decoder. The first input byte picks the mode:
// 0 hands the rest to the decoder as it is (header checks included); any other
// value puts a well-formed header before it (decodedSize from 20 bits of the
// next three bytes, codeLength from the length), so the fuzzer spends its time in the bit
// stream. What decodes is packed again and must come back unchanged, and both
// widths of the decoder's bit buffer (the installer ships the 32-bit one) must
// agree with it, failures included.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/pack/stream_encoder.h"
#include "unpack/stream_decoder.h"

namespace {

// Enough bytes to hold the decoded size field.
constexpr std::size_t kDeclaredSizeEnd = format::kStreamDecodedSizeOffset + 4;
// Larger outputs would run into the fuzzer's own allocation limit.
constexpr uint32_t kMaxDecodedSize = 16u << 20;
// With a made header, outputs stay below 1 MiB: long matches from a few bits
// would otherwise spend the fuzzer's time filling megabytes.
constexpr uint32_t kMadeHeaderSizeMask = (1u << 20) - 1;
constexpr uint32_t kMaxRepackSize = 16u << 10;
constexpr uint32_t kMaxRepackBestSize = 1u << 10;

class CountingTarget : public MessageTarget {
 public:
  void Send(uint32_t) override { ++count; }
  uint32_t count = 0;
};

std::vector<uint8_t> WithHeader(const uint8_t* data, size_t size) {
  const uint32_t decodedSize =
      (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16) & kMadeHeaderSizeMask;
  std::vector<uint8_t> stream(format::kStreamHeaderSize);
  format::StoreU32(stream.data() + format::kStreamMagicOffset, format::kStreamMagicValue);
  format::StoreU32(stream.data() + format::kStreamDecodedSizeOffset, decodedSize);
  format::StoreU32(stream.data() + format::kStreamCodeLengthOffset, uint32_t(size - 3));
  for (std::size_t i = 0; i < format::kStreamTableSize; ++i) {
    stream[format::kStreamTableOffset + i] = uint8_t(255 - i);
  }
  stream.insert(stream.end(), data + 3, data + size);
  return stream;
}

void RequireRoundTrip(const uint8_t* bytes, uint32_t size, CompressionLevel level) {
  const std::vector<uint8_t> stream = EncodeStream(bytes, size, level);
  uint8_t* again = nullptr;
  uint32_t againLength = 0;
  if (DecodeStream(stream.data(), uint32_t(stream.size()), &again, &againLength, nullptr, 0) != DecodeOk ||
      againLength != size || std::memcmp(again, bytes, size) != 0) {
    std::abort();
  }
  (void)FreeStreamBuffer(again);
}

// Decodes the stream again with each width of bit buffer, into a buffer of
// exactly the declared size: the outcome and the bytes must be DecodeStream's.
void RequireWidthsAgree(const uint8_t* source, size_t size, DecodeResult expected, const uint8_t* decoded,
                        uint32_t decodedLength) {
  uint32_t declared = 0;
  const DecodeResult header = ReadStreamDecodedSize(source, uint32_t(size), &declared);
  if (header != DecodeOk) {
    if (header != expected) std::abort();
    return;
  }
  const auto output = std::make_unique<uint8_t[]>(std::max<uint32_t>(declared, 1));
  for (const BitBufferWidth width : {BitBufferWidth::Bits32, BitBufferWidth::Bits64}) {
    uint32_t length = 0;
    const DecodeResult result =
        DecodeStreamWithBuffer(source, uint32_t(size), output.get(), declared, &length, nullptr, 0, width);
    if (result != expected) std::abort();
    if (result == DecodeOk && (length != decodedLength || std::memcmp(output.get(), decoded, length) != 0)) {
      std::abort();
    }
  }
}

void DecodeAndCheck(const uint8_t* source, size_t size) {
  if (size >= kDeclaredSizeEnd && format::LoadU32(source + format::kStreamDecodedSizeOffset) > kMaxDecodedSize) {
    return;
  }
  uint8_t* sentinel = reinterpret_cast<uint8_t*>(&sentinel);
  uint8_t* buffer = sentinel;
  uint32_t length = 0x12345678;
  CountingTarget target;
  const DecodeResult result = DecodeStream(source, uint32_t(size), &buffer, &length, &target, 1);
  if (result != DecodeOk) {
    // Failures leave the out-parameters alone and never send the final
    // message; a stream that breaks after 8192 bytes of output has sent the
    // progress messages up to there.
    const uint32_t declared = size >= kDeclaredSizeEnd ? format::LoadU32(source + format::kStreamDecodedSizeOffset) : 0;
    if (buffer != sentinel || length != 0x12345678 || target.count > declared / 8192) std::abort();
    if (result != DecodeNotPacked && result != DecodeInvalid) std::abort();
    RequireWidthsAgree(source, size, result, nullptr, 0);
    return;
  }
  if (length != format::LoadU32(source + format::kStreamDecodedSizeOffset) || target.count == 0 ||
      target.count > length / 8192 + 1) {
    std::abort();
  }
  RequireWidthsAgree(source, size, result, buffer, length);
  if (length <= kMaxRepackSize) RequireRoundTrip(buffer, length, CompressionLevel::Normal);
  if (length <= kMaxRepackBestSize) RequireRoundTrip(buffer, length, CompressionLevel::Best);
  (void)FreeStreamBuffer(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFF - format::kStreamHeaderSize) return 0;
  if (data[0] == 0) {
    DecodeAndCheck(data + 1, size - 1);
  } else if (size >= 4) {
    const std::vector<uint8_t> stream = WithHeader(data + 1, size - 1);
    // A block of exactly the stream's size, so that reading past it trips ASan.
    const auto exact = std::make_unique<uint8_t[]>(stream.size());
    std::memcpy(exact.get(), stream.data(), stream.size());
    DecodeAndCheck(exact.get(), stream.size());
  }
  return 0;
}
