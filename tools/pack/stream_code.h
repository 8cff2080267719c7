// The stream's one number code on the writing side: what a number costs in
// bits, and a bit writer that packs numbers most significant bit first.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// A number n is written with k = floor(log2(n + 2)): k - 1 ones, a zero, and
// k bits of n - (2^k - 2); 2k bits in all.
constexpr unsigned NumberPrefixBits(uint64_t n) { return unsigned(std::bit_width(n + 2)) - 1; }
constexpr unsigned NumberCost(uint64_t n) { return 2 * NumberPrefixBits(n); }

// Appends to a byte vector; bits gather in a 64-bit word and leave it 32 at
// a time.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out), size_(out.size()) {}

  void Number(uint64_t n) {
    const unsigned k = NumberPrefixBits(n);
    const uint64_t offset = (uint64_t(1) << k) - 2;
    // The k prefix bits are offset itself (k - 1 ones and a zero).
    if (k <= 16) {
      Put((offset << k) | (n - offset), 2 * k);
    } else {
      Put(offset, k);
      Put(n - offset, k);
    }
  }

  // Writes the last partial word, zero-filled to a whole byte, and trims the
  // vector to what was written.
  void Finish() {
    Reserve(8);
    while (count_ > 0) {
      out_[size_++] = uint8_t(bits_ >> 56);
      bits_ <<= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    out_.resize(size_);
  }

 private:
  // value holds `width` bits, width at most 32.
  void Put(uint64_t value, unsigned width) {
    bits_ |= value << (64 - count_ - width);
    count_ += width;
    if (count_ >= 32) {
      Reserve(4);
      const uint32_t word = uint32_t(bits_ >> 32);
      out_[size_] = uint8_t(word >> 24);
      out_[size_ + 1] = uint8_t(word >> 16);
      out_[size_ + 2] = uint8_t(word >> 8);
      out_[size_ + 3] = uint8_t(word);
      size_ += 4;
      bits_ <<= 32;
      count_ -= 32;
    }
  }

  void Reserve(std::size_t bytes) {
    if (out_.size() - size_ < bytes) out_.resize(std::max(out_.size() * 2, size_ + bytes));
  }

  std::vector<uint8_t>& out_;
  std::size_t size_;   // bytes written; the vector may be longer until Finish
  uint64_t bits_ = 0;  // pending bits at the top, fewer than 32 between calls
  unsigned count_ = 0;
};
