// Hand-made packed streams for the decoder's tests.
#include "fakes/bit_writer.h"

#include <algorithm>

#include "package/format.h"

void BitWriter::Bits(uint64_t value, unsigned count) {
  // i counts down from count-1 to 0, so the highest of the low count bits goes first. A count of 0
  // writes nothing.
  for (unsigned i = count; i-- > 0;) {
    // bitsInLast_ counts the bits used in the last byte. At 0, that byte is full or there is none
    // yet, so a fresh zero byte is started.
    if (bitsInLast_ == 0) bytes_.push_back(0);
    // Bits fill each byte from the top, so the first bit of a byte is 0x80.
    if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> bitsInLast_);
    bitsInLast_ = (bitsInLast_ + 1) % 8;
  }
}

void BitWriter::Number(uint64_t value) {
  // Chooses the smallest k whose range 2^k-2 .. 2^(k+1)-3 holds value. For value 5, k=1 covers
  // 0..1 and k=2 covers 2..5, so k=2: the prefix 2 is written as "10" and the remainder 3 as "11".
  // Value 0 gives "0" then "0".
  unsigned k = 1;
  while (value > (uint64_t(1) << (k + 1)) - 3) ++k;
  Bits((uint64_t(1) << k) - 2, k);
  Bits(value - ((uint64_t(1) << k) - 2), k);
}

std::vector<uint8_t> BitWriter::Bytes() const { return bytes_; }

std::vector<uint8_t> MakeStream(uint32_t decodedSize, const std::vector<uint8_t>& bitStream,
                                const uint8_t (&byteTable)[256]) {
  static_assert(sizeof byteTable == format::kStreamTableSize);
  std::vector<uint8_t> stream;
  stream.reserve(format::kStreamHeaderSize + bitStream.size());
  // resize zero-fills the header in front of the table, and the three stores then fill in their
  // fields.
  stream.resize(format::kStreamTableOffset);
  format::StoreU32(stream.data() + format::kStreamMagicOffset, format::kStreamMagicValue);
  format::StoreU32(stream.data() + format::kStreamDecodedSizeOffset, decodedSize);
  format::StoreU32(stream.data() + format::kStreamCodeLengthOffset, uint32_t(bitStream.size()));
  stream.insert(stream.end(), byteTable, byteTable + sizeof byteTable);
  stream.insert(stream.end(), bitStream.begin(), bitStream.end());
  return stream;
}

std::vector<uint8_t> MakeStream(uint32_t decodedSize, const std::vector<uint8_t>& bitStream) {
  uint8_t identity[256];
  // An identity table: table index i decodes to byte i.
  for (int i = 0; i < 256; ++i) identity[i] = uint8_t(i);
  return MakeStream(decodedSize, bitStream, identity);
}
