// Ranking byte values by how often they occur.
#include "tools/pack/byte_table.h"

#include <algorithm>
#include <numeric>

ByteTable RankByCount(const std::array<uint64_t, 256>& counts) {
  ByteTable table;
  std::iota(table.byteAt.begin(), table.byteAt.end(), uint8_t(0));
  std::stable_sort(table.byteAt.begin(), table.byteAt.end(),
                   [&](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });
  for (unsigned index = 0; index < 256; ++index) table.indexOf[table.byteAt[index]] = uint8_t(index);
  return table;
}

std::array<uint64_t, 256> CountBytes(const uint8_t* data, std::size_t size) {
  // Four tables so that runs of one byte value do not stall on one counter.
  std::array<std::array<uint64_t, 256>, 4> partial{};
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    ++partial[0][data[i]];
    ++partial[1][data[i + 1]];
    ++partial[2][data[i + 2]];
    ++partial[3][data[i + 3]];
  }
  for (; i < size; ++i) ++partial[0][data[i]];
  std::array<uint64_t, 256> counts{};
  for (const auto& table : partial) {
    for (unsigned b = 0; b < 256; ++b) counts[b] += table[b];
  }
  return counts;
}
