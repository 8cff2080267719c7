// Packed streams: the byte table, then the tokens of the lazy parse (Normal)
// or of the cheapest parse (Best) in the stream's number code.
#include "tools/pack/stream_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "package/format.h"
#include "tools/pack/byte_table.h"
#include "tools/pack/lazy_parser.h"
#include "tools/pack/optimal_parser.h"
#include "tools/pack/stream_code.h"

namespace {

static_assert(std::tuple_size_v<decltype(ByteTable::byteAt)> == format::kStreamTableSize);

std::vector<uint8_t> WriteStream(const uint8_t* data, std::size_t size, const ByteTable& table,
                                 const std::vector<StreamToken>& tokens) {
  std::vector<uint8_t> stream(format::kStreamHeaderSize);
  stream.reserve(format::kStreamHeaderSize + size / 2);
  format::StoreU32(stream.data() + format::kStreamMagicOffset, format::kStreamMagicValue);
  format::StoreU32(stream.data() + format::kStreamDecodedSizeOffset, uint32_t(size));
  std::copy(table.byteAt.begin(), table.byteAt.end(), stream.begin() + format::kStreamTableOffset);
  CodeWriter writer(stream);
  std::size_t position = 0;
  for (const StreamToken& token : tokens) {
    if (token.distance == 0) {
      writer.Number(table.indexOf[data[position]]);
    } else {
      writer.Number(format::kStreamMatchBase + uint64_t(token.distance));
      writer.Number(token.length - format::kStreamMinMatchLength);
    }
    position += token.length;
  }
  writer.Finish();
  format::StoreU32(stream.data() + format::kStreamCodeLengthOffset,
                   uint32_t(stream.size() - format::kStreamCodeOffset));
  return stream;
}

std::array<uint32_t, 256> LiteralCosts(const ByteTable& table) {
  std::array<uint32_t, 256> cost;
  for (unsigned b = 0; b < 256; ++b) cost[b] = NumberCost(table.indexOf[b]);
  return cost;
}

// Counts of the bytes that the parse leaves as literals; bytes that never
// stand as a literal follow in the order of their count in the data.
std::array<uint64_t, 256> LiteralCounts(const uint8_t* data, const std::vector<StreamToken>& tokens,
                                        const std::array<uint64_t, 256>& byteCounts) {
  std::array<uint64_t, 256> counts{};
  std::size_t position = 0;
  for (const StreamToken& token : tokens) {
    if (token.distance == 0) ++counts[data[position]];
    position += token.length;
  }
  // Literal counts weigh first; the data's own counts only break ties.
  std::array<uint64_t, 256> key;
  for (unsigned b = 0; b < 256; ++b) key[b] = (counts[b] << 32) | std::min<uint64_t>(byteCounts[b], 0xFFFFFFFF);
  return key;
}

std::vector<uint8_t> EncodeBest(const uint8_t* data, std::size_t size) {
  const std::array<uint64_t, 256> byteCounts = CountBytes(data, size);
  const ByteTable first = RankByCount(byteCounts);
  const std::vector<StreamToken> firstParse = ParseOptimal(data, size, LiteralCosts(first));
  // The literals of the first parse are what the table should favour; a
  // second parse under that table is cheaper still.
  const ByteTable second = RankByCount(LiteralCounts(data, firstParse, byteCounts));
  std::vector<uint8_t> a = WriteStream(data, size, first, firstParse);
  std::vector<uint8_t> b = WriteStream(data, size, second, ParseOptimal(data, size, LiteralCosts(second)));
  return b.size() < a.size() ? b : a;
}

}  // namespace

std::vector<uint8_t> EncodeStream(const uint8_t* data, std::size_t size, CompressionLevel level) {
  if (size == 0 || size > 0xFFFFFFFF) throw std::invalid_argument("a stream holds 1 byte to 4 GiB - 1");
  switch (level) {
    case CompressionLevel::Normal:
      return WriteStream(data, size, RankByCount(CountBytes(data, size)), ParseLazy(data, size));
    case CompressionLevel::Best:
      return EncodeBest(data, size);
    case CompressionLevel::Store:
      break;
  }
  throw std::invalid_argument("streams are made at the Normal or Best level");
}
