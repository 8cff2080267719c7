// Tests of the stream encoder and the chunk packer: round trips through the
// decoder, the Normal parse against a plain reading of its rules, and the
// packer's independence from the thread count.
#include "tools/pack/stream_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include "fakes/bit_writer.h"
#include "tools/pack/parallel_compress.h"
#include "unpack/stream_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes RandomBytes(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

// Words drawn from a small vocabulary with skewed odds: repeats at every
// distance, like prose.
Bytes Text(std::size_t size, uint32_t seed) {
  static const char* const words[] = {"the",  "installer", "writes", "every", "file",    "of",      "package",
                                      "into", "target",    "folder", "and",   "then",    "updates", "list",
                                      "when", "user",      "says",   "yes",   "progress"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    const std::size_t pick = std::min<std::size_t>(random() % 19, random() % 19);
    text += words[pick];
    text += random() % 9 == 0 ? ".\r\n" : " ";
  }
  text.resize(size);
  return FromText(text);
}

// Runs, text, random bytes, a structured table and a long repeat, in blocks.
Bytes Mixed(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    const std::size_t block = 1000 + random() % 60000;
    Bytes part;
    switch (random() % 5) {
      case 0:
        part.assign(block, uint8_t(random()));
        break;
      case 1:
        part = Text(block, random());
        break;
      case 2:
        part = RandomBytes(block / 8, random());
        break;
      case 3:
        for (uint32_t i = 0; part.size() < block; ++i) {
          for (int b = 0; b < 4; ++b) part.push_back(uint8_t((i * 40 + 0x400000) >> (8 * b)));
        }
        break;
      default:
        if (bytes.size() > 3000)
          part.assign(bytes.end() - 3000, bytes.end() - 3000 + std::min<std::size_t>(block, 3000));
    }
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  bytes.resize(size);
  return bytes;
}

Bytes Decode(const Bytes& stream) {
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(DecodeStream(stream.data(), uint32_t(stream.size()), &buffer, &length, nullptr, 0), DecodeOk);
  Bytes decoded(buffer, buffer + length);
  EXPECT_EQ(FreeStreamBuffer(buffer), DecodeOk);
  return decoded;
}

TEST(StreamEncoderTest, RoundTripsAtBothLevels) {
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {
      {"one byte", {0x42}},
      {"two bytes", {0, 0}},
      {"three equal bytes", {7, 7, 7}},
      {"short text", FromText("abcabcabcabd")},
      {"run", Bytes(100000, 0)},
      {"run of two values",
       [] {
         Bytes b(9001);
         for (std::size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i % 2 ? 0xAA : 0x55);
         return b;
       }()},
      {"random", RandomBytes(70000, 1)},
      {"every byte value",
       [] {
         Bytes b(256);
         std::iota(b.begin(), b.end(), uint8_t(0));
         return b;
       }()},
      {"text", Text(50000, 2)},
      {"mixed", Mixed(200000, 3)},
  };
  for (const Case& c : cases) {
    for (CompressionLevel level : {CompressionLevel::Normal, CompressionLevel::Best}) {
      const Bytes stream = EncodeStream(c.data.data(), c.data.size(), level);
      EXPECT_EQ(Decode(stream), c.data) << c.name << (level == CompressionLevel::Best ? " at Best" : " at Normal");
    }
  }
}

TEST(StreamEncoderTest, RoundTripsAWholeChunkOfMixedData) {
  const Bytes data = Mixed(2 << 20, 4);
  EXPECT_EQ(Decode(EncodeStream(data.data(), data.size(), CompressionLevel::Normal)), data);
}

TEST(StreamEncoderTest, BestIsSmallerThanNormal) {
  for (const Bytes& data : {Text(100000, 5), Mixed(300000, 15)}) {
    const Bytes normal = EncodeStream(data.data(), data.size(), CompressionLevel::Normal);
    const Bytes best = EncodeStream(data.data(), data.size(), CompressionLevel::Best);
    EXPECT_LT(best.size() * 100, normal.size() * 97) << best.size() << " against " << normal.size();
  }
}

TEST(StreamEncoderTest, BestFindsMatchesBeyondTheFieldDistance) {
  // A block that comes back 50000 bytes later: out of the lazy parse's reach.
  Bytes data = RandomBytes(20000, 19);
  const Bytes filler = RandomBytes(30000, 20);
  data.insert(data.end(), filler.begin(), filler.end());
  data.insert(data.end(), data.begin(), data.begin() + 20000);
  const Bytes normal = EncodeStream(data.data(), data.size(), CompressionLevel::Normal);
  const Bytes best = EncodeStream(data.data(), data.size(), CompressionLevel::Best);
  EXPECT_EQ(Decode(best), data);
  EXPECT_LT(best.size() + 15000, normal.size());
}

TEST(StreamEncoderTest, RejectsEmptyDataAndTheStoreLevel) {
  const uint8_t byte = 0;
  EXPECT_THROW((void)EncodeStream(&byte, 0, CompressionLevel::Normal), std::invalid_argument);
  EXPECT_THROW((void)EncodeStream(&byte, 1, CompressionLevel::Store), std::invalid_argument);
}

// ---- The Normal parse, checked against its rules read plainly ----

struct Token {
  uint32_t length;    // 1 for a literal
  uint32_t distance;  // 0 for a literal
  bool operator==(const Token&) const = default;
};

// Byte values by falling count, ties by rising value.
std::vector<uint8_t> RankedTable(const Bytes& data) {
  std::vector<uint64_t> counts(256);
  for (uint8_t b : data) ++counts[b];
  std::vector<uint8_t> table(256);
  std::iota(table.begin(), table.end(), uint8_t(0));
  std::stable_sort(table.begin(), table.end(), [&](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });
  return table;
}

Bytes ExpectedStream(const Bytes& data, const std::vector<Token>& tokens) {
  const std::vector<uint8_t> table = RankedTable(data);
  uint8_t byteTable[256];
  uint8_t indexOf[256];
  for (int i = 0; i < 256; ++i) {
    byteTable[i] = table[i];
    indexOf[table[i]] = uint8_t(i);
  }
  BitWriter writer;
  std::size_t position = 0;
  for (const Token& token : tokens) {
    if (token.distance == 0) {
      writer.Literal(indexOf[data[position]]);
    } else {
      writer.Match(token.distance, token.length);
    }
    position += token.length;
  }
  return MakeStream(uint32_t(data.size()), writer.Bytes(), byteTable);
}

// Longest match of 3 to 512 bytes at a distance of 1 to 8191, the nearest of
// equally long ones, by trying every earlier position that starts with the
// same byte (`sameByte` lists all positions of that byte in rising order).
Token LongestByTrial(const Bytes& data, std::size_t position, const std::vector<uint32_t>& sameByte) {
  Token best{0, 0};
  const std::size_t limit = std::min<std::size_t>(512, data.size() - position);
  auto from = std::make_reverse_iterator(std::lower_bound(sameByte.begin(), sameByte.end(), position));
  for (; from != sameByte.rend() && position - *from <= 8191; ++from) {
    // Only a candidate that agrees at the best length so far can beat it.
    if (best.length != 0 && data[*from + best.length] != data[position + best.length]) continue;
    std::size_t length = 0;
    while (length < limit && data[*from + length] == data[position + length]) ++length;
    if (length >= 3 && length > best.length) best = {uint32_t(length), uint32_t(position - *from)};
    if (best.length == limit) break;  // nothing farther can be longer
  }
  return best;
}

std::vector<Token> LazyParseByTrial(const Bytes& data) {
  std::vector<std::vector<uint32_t>> positionsOf(256);
  for (std::size_t p = 0; p < data.size(); ++p) positionsOf[data[p]].push_back(uint32_t(p));
  auto longest = [&](std::size_t p) {
    return p < data.size() ? LongestByTrial(data, p, positionsOf[data[p]]) : Token{0, 0};
  };
  std::vector<Token> tokens;
  for (std::size_t p = 0; p < data.size();) {
    const Token here = longest(p);
    if (here.length >= 3 && longest(p + 1).length <= here.length) {
      tokens.push_back(here);
      p += here.length;
    } else {
      tokens.push_back({1, 0});
      ++p;
    }
  }
  return tokens;
}

TEST(StreamEncoderTest, NormalParsesLazilyByTheLongestNearestMatch) {
  const Token literal{1, 0};
  struct Case {
    const char* name;
    std::string text;
    std::vector<Token> tokens;
  };
  const Case cases[] = {
      // "abc" at 10 matches 3 bytes, but "bcdef" at 11 matches 5: a literal first.
      {"longer match one on",
       "abc1bcdef2abcdef",
       {literal, literal, literal, literal, literal, literal, literal, literal, literal, literal, literal, {5, 7}}},
      // Equally long at 4 and 8 back: the nearer one.
      {"nearest of equal matches", "xyz1xyz2xyz", {literal, literal, literal, literal, {3, 4}, literal, {3, 4}}},
      // At 10, "abcd" 10 back and at 11 "bcde" 6 back: equally long, so the
      // match at 10 is kept.
      {"equal match one on",
       "abcd-bcde+abcde",
       {literal, literal, literal, literal, literal, {3, 4}, literal, literal, {4, 10}, literal}},
      {"run", "aaaaaaaa", {literal, {7, 1}}},
  };
  for (const Case& c : cases) {
    const Bytes data = FromText(c.text);
    EXPECT_TRUE(LazyParseByTrial(data) == c.tokens) << c.name;
    EXPECT_EQ(EncodeStream(data.data(), data.size(), CompressionLevel::Normal), ExpectedStream(data, c.tokens))
        << c.name;
  }
}

// A block that returns exactly 8191 and 8192 bytes later, a run longer than
// 512, and text with many equally long candidates.
Bytes WindowAndLengthLimits() {
  Bytes data = RandomBytes(40, 6);
  const Bytes filler = RandomBytes(8191 - 40, 7);
  data.insert(data.end(), filler.begin(), filler.end());
  data.insert(data.end(), data.begin(), data.begin() + 40);  // 8191 back
  data.push_back('#');
  data.insert(data.end(), data.begin() + 10, data.begin() + 50);  // 8192 back and more
  data.insert(data.end(), 1300, 'z');
  const Bytes text = Text(2000, 8);
  data.insert(data.end(), text.begin(), text.end());
  return data;
}

// Runs of a few byte values, of every length up to past 512, between random
// bytes: runs that end alike, runs cut by the window, a run at the very end.
Bytes RunsOfOneByte() {
  std::mt19937 random(16);
  Bytes data;
  while (data.size() < 14000) {
    const std::size_t length = random() % 4 == 0 ? 1 + random() % 600 : 1 + random() % 12;
    const uint8_t value = uint8_t(random() % 3 == 0 ? 0xFF : random() % 3);
    data.insert(data.end(), length, value);
    for (uint32_t i = random() % 4; i > 0; --i) data.push_back(uint8_t(random() % 4));
  }
  data.insert(data.end(), 40, 0);
  return data;
}

// Like machine code: short sequences from a small vocabulary, so that many
// positions share 3-byte prefixes but few share 4 bytes or more.
Bytes CodeLike() {
  std::mt19937 random(17);
  std::vector<Bytes> vocabulary;
  for (int i = 0; i < 40; ++i) {
    Bytes word(2 + random() % 5);
    for (auto& b : word) b = uint8_t(0x40 + random() % 8);
    vocabulary.push_back(word);
  }
  Bytes data;
  while (data.size() < 12000) {
    const Bytes& word = vocabulary[std::min(random() % 40, random() % 40)];
    data.insert(data.end(), word.begin(), word.end());
    if (random() % 5 == 0) data.push_back(uint8_t(random()));
  }
  return data;
}

TEST(StreamEncoderTest, NormalFollowsTheRulesOnVariedData) {
  const std::pair<const char*, Bytes> cases[] = {
      {"window and length limits", WindowAndLengthLimits()},
      {"runs of one byte", RunsOfOneByte()},
      {"code-like", CodeLike()},
      {"text", Text(12000, 18)},
  };
  for (const auto& [name, data] : cases) {
    EXPECT_EQ(EncodeStream(data.data(), data.size(), CompressionLevel::Normal),
              ExpectedStream(data, LazyParseByTrial(data)))
        << name;
  }
}

// ---- Packing many chunks ----

TEST(ParallelCompressTest, OutputDoesNotDependOnTheThreadCount) {
  std::vector<Bytes> data = {Text(30000, 9), RandomBytes(5000, 10), {}, Bytes(20000, 1), Mixed(50000, 11), {0x4C},
                             Text(3000, 12), Mixed(40000, 13)};
  std::vector<std::span<const uint8_t>> chunks(data.begin(), data.end());
  for (CompressionLevel level : {CompressionLevel::Normal, CompressionLevel::Best}) {
    const auto serial = CompressChunks(chunks, level, 1);
    ASSERT_EQ(serial.size(), data.size());
    EXPECT_EQ(CompressChunks(chunks, level, 3), serial);
    EXPECT_EQ(CompressChunks(chunks, level, 0), serial);
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (serial[i].size() == data[i].size()) {
        EXPECT_EQ(serial[i], data[i]) << "chunk " << i << " is stored";
      } else {
        EXPECT_LT(serial[i].size(), data[i].size());
        EXPECT_EQ(Decode(serial[i]), data[i]) << "chunk " << i;
      }
    }
    // Random bytes, the empty chunk and the single byte do not get smaller.
    EXPECT_EQ(serial[1], data[1]);
    EXPECT_TRUE(serial[2].empty());
    EXPECT_EQ(serial[5], data[5]);
    EXPECT_LT(serial[0].size(), data[0].size());
  }
}

TEST(ParallelCompressTest, StoreKeepsEveryChunk) {
  std::vector<Bytes> data = {Text(3000, 14), Bytes(500, 0)};
  std::vector<std::span<const uint8_t>> chunks(data.begin(), data.end());
  EXPECT_EQ(CompressChunks(chunks, CompressionLevel::Store, 2), data);
}

}  // namespace
