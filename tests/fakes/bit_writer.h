// Builds packed streams by hand for tests: a bit writer that knows the
// stream's number code, and a helper that puts header and byte table in front.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
 public:
  // The low `count` bits of value, most significant first.
  void Bits(uint64_t value, unsigned count);
  // k - 1 ones, a zero, then k bits: the code of every number in a stream.
  void Number(uint64_t value);
  void Literal(uint8_t tableIndex) { Number(tableIndex); }
  void Match(uint64_t distance, uint64_t length) {
    Number(256 + distance);
    Number(length - 3);
  }
  // The bits so far, zero-filled to a whole byte.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> bytes_;
  unsigned bitsInLast_ = 0;
};

// Magic, decodedSize, codeLength = bitStream.size(), a byte table in which
// entry i is byte i, then the bit stream.
std::vector<uint8_t> MakeStream(uint32_t decodedSize, const std::vector<uint8_t>& bitStream);
// The same with a byte table of one's own choice.
std::vector<uint8_t> MakeStream(uint32_t decodedSize, const std::vector<uint8_t>& bitStream,
                                const uint8_t (&byteTable)[256]);
