// The stream's one number code on the writing side: what a number costs in
// bits, and a bit writer that packs numbers most significant bit first.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

// A number n is written with k = floor(log2(n + 2)): k - 1 ones, a zero, and
// k bits of n - (2^k - 2); 2k bits in all.
constexpr unsigned NumberPrefixBits(uint64_t n) { return unsigned(std::bit_width(n + 2)) - 1; }
constexpr unsigned NumberCost(uint64_t n) { return 2 * NumberPrefixBits(n); }

class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Number(uint64_t n) {
    const unsigned k = NumberPrefixBits(n);
    const uint64_t offset = (uint64_t(1) << k) - 2;
    // The k prefix bits are offset itself (k - 1 ones and a zero).
    Put((offset << k) | (n - offset), 2 * k);
  }

  // Writes the last partial byte, zero-filled.
  void Finish() {
    while (count_ > 0) {
      out_.push_back(uint8_t(bits_ >> 56));
      bits_ <<= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
  }

 private:
  // value holds `width` bits, width at most 64: the longest number a 32-bit
  // distance or length needs.
  void Put(uint64_t value, unsigned width) {
    if (width > 32) {
      Put(value >> 32, width - 32);
      Put(value & 0xFFFFFFFF, 32);
      return;
    }
    bits_ |= value << (64 - count_ - width);
    count_ += width;
    while (count_ >= 8) {
      out_.push_back(uint8_t(bits_ >> 56));
      bits_ <<= 8;
      count_ -= 8;
    }
  }

  std::vector<uint8_t>& out_;
  uint64_t bits_ = 0;  // pending bits at the top, fewer than 8 between calls
  unsigned count_ = 0;
};
