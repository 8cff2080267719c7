// Tests of the stream decoder: argument checks, progress messages, matches of
// every kind against a plain bit-at-a-time decoder, and corrupt streams.
#include "unpack/stream_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "fakes/bit_writer.h"
#include "package/format.h"

namespace {

class CountingTarget : public MessageTarget {
 public:
  void Send(uint32_t message) override {
    ++count;
    lastMessage = message;
  }
  int count = 0;
  uint32_t lastMessage = 0;
};

struct Decoded {
  DecodeResult result;
  std::vector<uint8_t> bytes;
};

// The stream through a caller's buffer with the given bit buffer width; the
// buffer is as large as the header says, or one byte when it says nothing.
Decoded DecodeWithWidth(const std::vector<uint8_t>& stream, BitBufferWidth width) {
  uint32_t declared = 0;
  if (ReadStreamDecodedSize(stream.data(), uint32_t(stream.size()), &declared) != DecodeOk) declared = 1;
  std::vector<uint8_t> buffer(declared);
  uint32_t length = 0xDEADBEEF;
  const DecodeResult result = DecodeStreamWithBuffer(stream.data(), uint32_t(stream.size()), buffer.data(), declared,
                                                     &length, nullptr, 0, width);
  if (result != DecodeOk) {
    EXPECT_EQ(length, 0xDEADBEEFu);
    return {result, {}};
  }
  EXPECT_EQ(length, declared);
  return {result, buffer};
}

// Through DecodeStream's own buffer, given back at once; on failure checks
// that the out-parameters kept their preset values.
Decoded DecodeAllocating(const std::vector<uint8_t>& stream, MessageTarget* target, uint32_t message) {
  uint8_t sentinel = 0;
  uint8_t* buffer = &sentinel;
  uint32_t length = 0xDEADBEEF;
  const DecodeResult result = DecodeStream(stream.data(), uint32_t(stream.size()), &buffer, &length, target, message);
  Decoded decoded{result, {}};
  if (result == DecodeOk) {
    decoded.bytes.assign(buffer, buffer + length);
    EXPECT_EQ(FreeStreamBuffer(buffer), DecodeOk);
  } else {
    EXPECT_EQ(buffer, &sentinel);
    EXPECT_EQ(length, 0xDEADBEEFu);
  }
  return decoded;
}

// Decodes as the install run does; both widths of bit buffer must agree with
// it (the 32-bit one is the stub's).
Decoded Decode(const std::vector<uint8_t>& stream, MessageTarget* target = nullptr, uint32_t message = 0) {
  const Decoded decoded = DecodeAllocating(stream, target, message);
  for (BitBufferWidth width : {BitBufferWidth::Bits32, BitBufferWidth::Bits64}) {
    const Decoded again = DecodeWithWidth(stream, width);
    EXPECT_EQ(again.result, decoded.result) << "width " << int(width);
    EXPECT_EQ(again.bytes, decoded.bytes) << "width " << int(width);
  }
  return decoded;
}

// The token sequence of a stream, written plainly so that tests can say what
// the output must be.
struct Token {
  uint64_t distance;  // 0: a literal
  uint64_t value;     // literal byte, or match length
};

// Reference: the format's algorithm one bit and one byte at a time.
std::vector<uint8_t> ReferenceDecode(const std::vector<Token>& tokens) {
  std::vector<uint8_t> out;
  for (const Token& token : tokens) {
    if (token.distance == 0) {
      out.push_back(uint8_t(token.value));
    } else {
      for (uint64_t i = 0; i < token.value; ++i) out.push_back(out[out.size() - token.distance]);
    }
  }
  return out;
}

// Special distances for corrupt streams: a match of distance 0, a match that
// reaches one byte before the output start, and `value` one bits.
constexpr uint64_t kDistanceZero = ~uint64_t(0);
constexpr uint64_t kOneTooFar = ~uint64_t(1);
constexpr uint64_t kRawOnes = ~uint64_t(2);

std::vector<uint8_t> EncodeBits(const std::vector<Token>& tokens) {
  BitWriter writer;
  uint64_t written = 0;
  for (const Token& token : tokens) {
    if (token.distance == 0) {
      writer.Literal(uint8_t(token.value));
      ++written;
    } else if (token.distance == kRawOnes) {
      writer.Bits(~uint64_t(0), unsigned(token.value));
    } else {
      const uint64_t distance = token.distance == kDistanceZero ? 0
                                : token.distance == kOneTooFar  ? written + 1
                                                                : token.distance;
      writer.Match(distance, token.value);
      written += token.value;
    }
  }
  return writer.Bytes();
}

std::vector<uint8_t> EncodeExact(const std::vector<Token>& tokens) {
  return MakeStream(uint32_t(ReferenceDecode(tokens).size()), EncodeBits(tokens));
}

std::vector<Token> Literals(std::size_t count) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < count; ++i) tokens.push_back({0, i * 7 % 251});
  return tokens;
}

TEST(StreamDecoderTest, DecodesTheWorkedExample) {
  uint8_t table[256] = {};
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  table[0] = 0x61;
  table[0x9E] = 0;
  const std::vector<uint8_t> bits = {0x3F, 0x80, 0xC0};
  BitWriter writer;
  writer.Literal(0);
  writer.Match(1, 3);
  EXPECT_EQ(writer.Bytes(), bits);

  const Decoded decoded = Decode(MakeStream(4, bits, table));
  ASSERT_EQ(decoded.result, DecodeOk);
  EXPECT_EQ(decoded.bytes, std::vector<uint8_t>(4, 0x61));
}

TEST(StreamDecoderTest, ChecksArgumentsInOrder) {
  const std::vector<uint8_t> valid = MakeStream(4, {0x3F, 0x80, 0xC0});
  std::vector<uint8_t> notPacked = valid;
  notPacked[3] = 0x1B;
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  // Null pointers and a zero length come before the magic is looked at.
  EXPECT_EQ(DecodeStream(nullptr, 10, &buffer, &length, nullptr, 0), DecodeInvalid);
  EXPECT_EQ(DecodeStream(notPacked.data(), uint32_t(notPacked.size()), nullptr, &length, nullptr, 0), DecodeInvalid);
  EXPECT_EQ(DecodeStream(notPacked.data(), uint32_t(notPacked.size()), &buffer, nullptr, nullptr, 0), DecodeInvalid);
  EXPECT_EQ(DecodeStream(notPacked.data(), 0, &buffer, &length, nullptr, 0), DecodeInvalid);
  // The magic comes before the length check.
  EXPECT_EQ(DecodeStream(notPacked.data(), uint32_t(notPacked.size()) + 5, &buffer, &length, nullptr, 0),
            DecodeNotPacked);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(StreamDecoderTest, RejectsSourcesThatAreNotStreamsOfTheirLength) {
  const std::vector<uint8_t> valid = MakeStream(4, {0x3F, 0x80, 0xC0});
  std::vector<uint8_t> notPacked = valid;
  notPacked[0] = 'l';
  EXPECT_EQ(Decode(notPacked).result, DecodeNotPacked);
  EXPECT_EQ(Decode({0x4C, 0x57}).result, DecodeNotPacked);  // too short to hold the magic

  std::vector<uint8_t> longer = valid;
  longer.push_back(0);
  EXPECT_EQ(Decode(longer).result, DecodeInvalid);
  std::vector<uint8_t> shorter(valid.begin(), valid.end() - 1);
  EXPECT_EQ(Decode(shorter).result, DecodeInvalid);
  std::vector<uint8_t> headerOnly(valid.begin(), valid.begin() + format::kStreamTableOffset);
  EXPECT_EQ(Decode(headerOnly).result, DecodeInvalid);

  // codeLength + 268 wraps to 267 in 32 bits; the source must not pass as a
  // stream of four gigabytes.
  std::vector<uint8_t> wrapping(valid.begin(), valid.begin() + format::kStreamHeaderSize - 1);
  std::memset(wrapping.data() + format::kStreamCodeLengthOffset, 0xFF, 4);
  EXPECT_EQ(Decode(wrapping).result, DecodeInvalid);
}

TEST(StreamDecoderTest, SendsProgressEvery8192BytesAndAtTheEnd) {
  struct Case {
    std::vector<Token> tokens;
    int messages;
  };
  std::vector<Token> match8201 = {{0, 1}, {1, 8200}};  // reaches 8192 with 9 to spare
  std::vector<Token> restartsAtZero = match8201;
  for (Token literal : Literals(8183)) restartsAtZero.push_back(literal);  // 16384 in all
  std::vector<Token> thirdMessage = restartsAtZero;
  for (Token literal : Literals(9)) thirdMessage.push_back(literal);
  const Case cases[] = {
      {Literals(1), 1}, {Literals(8191), 1}, {Literals(8192), 2}, {Literals(8192 * 3), 4},
      {match8201, 2},   {restartsAtZero, 2}, {thirdMessage, 3},
  };
  for (const Case& c : cases) {
    CountingTarget target;
    const std::vector<uint8_t> stream = EncodeExact(c.tokens);
    const Decoded decoded = Decode(stream, &target, 0x8001);
    ASSERT_EQ(decoded.result, DecodeOk);
    EXPECT_EQ(decoded.bytes, ReferenceDecode(c.tokens));
    EXPECT_EQ(target.count, c.messages) << "output of " << decoded.bytes.size() << " bytes";
    EXPECT_EQ(target.lastMessage, 0x8001u);
    EXPECT_EQ(Decode(stream, nullptr, 0x8001).result, DecodeOk);
  }
}

TEST(StreamDecoderTest, NeverReadsTheFillBits) {
  // Literal 0 takes two bits; the other six of the byte are fill. Ones there
  // would read as a long prefix if the decoder went on.
  const Decoded decoded = Decode(MakeStream(1, {0x3F}));
  ASSERT_EQ(decoded.result, DecodeOk);
  EXPECT_EQ(decoded.bytes, std::vector<uint8_t>{0});
}

// Random valid streams: matches of every distance class (overlapping, 8 to 15,
// wide) and lengths, near the ends and in the middle, against the reference.
TEST(StreamDecoderTest, DecodesMatchesOfEveryKindLikeThePlainAlgorithm) {
  std::mt19937 random(1234);
  for (int round = 0; round < 40; ++round) {
    std::vector<Token> tokens;
    uint64_t written = 0;
    const uint64_t target = 1 + random() % (round < 20 ? 100 : 60000);
    while (written < target) {
      const uint64_t room = target - written;
      if (written == 0 || room < 3 || random() % 3 == 0) {
        tokens.push_back({0, random() % 256});
        ++written;
        continue;
      }
      const uint64_t distanceClass = random() % 4;
      const uint64_t maxDistance = distanceClass == 0 ? 8 : distanceClass == 1 ? 16 : distanceClass == 2 ? 64 : written;
      const uint64_t distance = 1 + random() % std::min(maxDistance, written);
      const uint64_t length = 3 + random() % std::min<uint64_t>(room - 2, random() % 2 ? 20 : 600);
      tokens.push_back({distance, length});
      written += length;
    }
    const Decoded decoded = Decode(EncodeExact(tokens));
    ASSERT_EQ(decoded.result, DecodeOk) << "round " << round;
    ASSERT_EQ(decoded.bytes, ReferenceDecode(tokens)) << "round " << round;
  }
}

TEST(StreamDecoderTest, ReadsNumbersOfMoreThanTwentyBits) {
  // Lengths and distances past 2^21 take prefixes of 21 bits and more.
  const std::vector<Token> tokens = {{0, 'x'}, {1, 3'000'000}, {0, 'y'}, {3'000'001, 100}, {0, 'z'}};
  const Decoded decoded = Decode(EncodeExact(tokens));
  ASSERT_EQ(decoded.result, DecodeOk);
  EXPECT_EQ(decoded.bytes, ReferenceDecode(tokens));
}

// Each corrupt stream is tried twice: as it is, which the decoder meets near
// the ends of source and output, and behind 300 literals with 300 more after
// the fault, which it meets in full flight.
TEST(StreamDecoderTest, RejectsStreamsThatBreakTheInvariants) {
  struct Case {
    const char* name;
    std::vector<Token> tokens;
    uint32_t size;     // decodedSize, leaving out the literals around the fault
    bool tail = true;  // false: the fault is in how the bit stream ends
    bool dropLastByte = false;
  };
  const Case cases[] = {
      {"distance 0", {{0, 1}, {kDistanceZero, 5}}, 6},
      {"distance beyond the output so far", {{0, 1}, {0, 2}, {1000000, 3}}, 6},
      {"distance one too far", {{0, 1}, {0, 2}, {kOneTooFar, 3}}, 6},
      {"match past decodedSize", {{0, 1}, {1, 1000}}, 100},
      {"match one past decodedSize", {{0, 1}, {1, 400}}, 100},
      {"prefix longer than 32 bits", {{0, 1}, {kRawOnes, 48}}, 10},
      {"bit stream too short", {{0, 1}, {0, 2}}, 3000, false},
      {"bit stream cut inside a match", {{0, 1}, {1, 40}}, 41, false, true},
      {"prefix of 32 ones, then the end", {{0, 1}, {kRawOnes, 32}}, 10, false},
  };
  for (bool inFlight : {false, true}) {
    for (const Case& c : cases) {
      const std::size_t around = inFlight ? 300 : 0;
      std::vector<Token> tokens = Literals(around);
      tokens.insert(tokens.end(), c.tokens.begin(), c.tokens.end());
      const std::size_t tail = c.tail ? around : 0;
      for (const Token& literal : Literals(tail)) tokens.push_back(literal);
      std::vector<uint8_t> bits = EncodeBits(tokens);
      if (c.dropLastByte) bits.pop_back();
      const uint32_t size = uint32_t(around + c.size + tail);
      EXPECT_EQ(Decode(MakeStream(size, bits)).result, DecodeInvalid) << c.name << (inFlight ? " in flight" : "");
    }
  }
  EXPECT_EQ(Decode(MakeStream(0, {})).result, DecodeInvalid);
  EXPECT_EQ(Decode(MakeStream(0, {0x00})).result, DecodeInvalid);
  // A match as the very first token has nothing to copy from.
  EXPECT_EQ(Decode(MakeStream(3, EncodeBits({{1, 3}}))).result, DecodeInvalid);
}

// Damaged copies of valid streams (bits flipped, bytes cut off, sizes
// changed) fail or decode the same with either width of bit buffer.
TEST(StreamDecoderTest, BothBitBufferWidthsAgreeOnDamagedStreams) {
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    std::vector<Token> tokens = Literals(1 + random() % 40);
    uint64_t written = tokens.size();
    while (written < 20000) {
      const uint64_t distance = 1 + random() % written;
      const uint64_t length = 3 + random() % 300;
      tokens.push_back({distance, length});
      tokens.push_back({0, random() % 256});
      written += length + 1;
    }
    std::vector<uint8_t> stream = EncodeExact(tokens);
    const std::size_t bits = (stream.size() - format::kStreamCodeOffset) * 8;
    for (int flip = 0; flip < 1 + round % 4; ++flip) {
      const std::size_t bit = random() % bits;
      stream[format::kStreamCodeOffset + bit / 8] ^= uint8_t(0x80 >> (bit % 8));
    }
    if (round % 5 == 0) stream.resize(stream.size() - random() % 16);
    if (round % 7 == 0) {
      format::StoreU32(&stream[format::kStreamDecodedSizeOffset], uint32_t(written - random() % 400 + random() % 400));
    }
    format::StoreU32(&stream[format::kStreamCodeLengthOffset], uint32_t(stream.size() - format::kStreamCodeOffset));
    const Decoded narrow = DecodeWithWidth(stream, BitBufferWidth::Bits32);
    const Decoded wide = DecodeWithWidth(stream, BitBufferWidth::Bits64);
    ASSERT_EQ(narrow.result, wide.result) << "round " << round;
    ASSERT_EQ(narrow.bytes, wide.bytes) << "round " << round;
  }
}

TEST(StreamDecoderTest, DecodesIntoABufferOnlyWhenTheStreamFits) {
  const std::vector<Token> tokens = {{0, 'a'}, {0, 'b'}, {2, 30}};
  const std::vector<uint8_t> stream = EncodeExact(tokens);
  std::vector<uint8_t> buffer(40, 0xEE);
  uint32_t length = 0;
  EXPECT_EQ(DecodeStreamInto(stream.data(), uint32_t(stream.size()), buffer.data(), 31, &length, nullptr, 0),
            DecodeInvalid);
  EXPECT_EQ(buffer, std::vector<uint8_t>(40, 0xEE));
  EXPECT_EQ(length, 0u);
  ASSERT_EQ(DecodeStreamInto(stream.data(), uint32_t(stream.size()), buffer.data(), 40, &length, nullptr, 0), DecodeOk);
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 32), ReferenceDecode(tokens));
  EXPECT_EQ(buffer[32], 0xEE);
  const std::vector<uint8_t> foreign = {'M', 'Z', 0, 0};
  EXPECT_EQ(DecodeStreamInto(foreign.data(), 4, buffer.data(), 40, &length, nullptr, 0), DecodeNotPacked);
  EXPECT_EQ(DecodeStreamInto(stream.data(), uint32_t(stream.size()), nullptr, 40, &length, nullptr, 0), DecodeInvalid);
}

TEST(StreamDecoderTest, FreeingNullIsAllowed) { EXPECT_EQ(FreeStreamBuffer(nullptr), DecodeOk); }

}  // namespace
