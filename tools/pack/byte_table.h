// The stream's byte table: literal index i stands for byteTable[i]. Ranking
// byte values by falling count gives the most frequent ones the shortest codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct ByteTable {
  std::array<uint8_t, 256> byteAt;   // literal index -> byte value
  std::array<uint8_t, 256> indexOf;  // byte value -> literal index
};

// Byte values by falling count; equal counts in rising byte value, so the
// table is the same on every run.
ByteTable RankByCount(const std::array<uint64_t, 256>& counts);

std::array<uint64_t, 256> CountBytes(const uint8_t* data, std::size_t size);
