// The match finder against a plain trial of every distance, at every position
// of inputs made to be hard for it: long chains of equal prefixes, runs of
// one value that end alike, periodic data, repeats at the window's edge, and
// every short input over two letters (the limits at the end of the data).
#include "tools/pack/match_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// At every position the longest match of 3 bytes or more, the nearest of
// equally long ones, by trying every distance; from the end back, so that the
// length at each distance is one more than one position on, or none.
std::vector<Match> LongestByTrial(const Bytes& data) {
  // Plain loops over plain arrays: this runs some 100 million steps, also in
  // unoptimised builds.
  std::vector<uint32_t> sameAt(kMaxDistance + 1, 0);  // bytes equal at each distance, from the position on
  uint32_t* const same = sameAt.data();
  const uint8_t* const bytes = data.data();
  std::vector<Match> longest(data.size());
  for (std::size_t position = data.size(); position-- > 0;) {
    const uint32_t limit = data.size() - position < kMaxMatch ? uint32_t(data.size() - position) : kMaxMatch;
    const std::size_t farthest = position < kMaxDistance ? position : kMaxDistance;
    const uint8_t here = bytes[position];
    const uint8_t* const back = bytes + position;
    uint32_t bestLength = kMinMatch - 1;
    uint32_t bestDistance = 0;
    for (std::size_t distance = 1; distance <= farthest; ++distance) {
      uint32_t length = back[-std::ptrdiff_t(distance)] == here ? same[distance] + 1 : 0;
      if (length > kMaxMatch) length = kMaxMatch;
      same[distance] = length;
      if (length > limit) length = limit;
      if (length > bestLength) {
        bestLength = length;
        bestDistance = uint32_t(distance);
      }
    }
    if (bestDistance != 0) longest[position] = {bestLength, bestDistance};
  }
  return longest;
}

std::string Describe(const Match& match) { return std::to_string(match.length) + "@" + std::to_string(match.distance); }

// Checks Longest at every position, also with the bar just below and at the
// true length, as the lazy parse asks one position on.
void ExpectLongestEverywhere(const Bytes& data, const std::string& name) {
  const std::vector<Match> longest = LongestByTrial(data);
  MatchFinder finder(data.data(), data.size());
  int failures = 0;
  for (std::size_t position = 0; position < data.size() && failures < 5; ++position) {
    finder.InsertUpTo(position);
    const Match expected = longest[position];
    for (uint32_t longerThan : {0u, expected.length > 0 ? expected.length - 1 : 3u, expected.length}) {
      const Match want = expected.length > longerThan ? expected : Match{};
      const Match got = finder.Longest(position, longerThan);
      if (got.length != want.length || got.distance != want.distance) {
        ADD_FAILURE() << name << " at " << position << " longer than " << longerThan << ": " << Describe(got)
                      << ", expected " << Describe(want);
        ++failures;
      }
    }
  }
}

Bytes RandomOver(std::size_t size, const std::string& alphabet, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = uint8_t(alphabet[random() % alphabet.size()]);
  return bytes;
}

// Fixed-size records with a counter, a few constant fields and a rare random
// byte: every 4-byte prefix recurs in each record, so chains are long and
// many candidates are equally long.
Bytes Records(std::size_t recordSize, std::size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes;
  for (uint32_t i = 0; i < count; ++i) {
    Bytes record(recordSize, 0);
    for (int b = 0; b < 4; ++b) record[b] = uint8_t((i * 8 + 0x1000) >> (8 * b));
    record[8] = 8;
    record[recordSize - 3] = uint8_t(random() % 4);
    if (random() % 5 == 0) record[12 % recordSize] = uint8_t(random());
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// Runs of one value of every short length, followed by one of few bytes, so
// that many runs end alike and matches go on past them.
Bytes RunsThatEndAlike(uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes;
  while (bytes.size() < 10000) {
    const uint8_t value = random() % 4 == 0 ? 0xFF : 0;
    const std::size_t length = random() % 8 == 0 ? 1 + random() % 700 : 1 + random() % 12;
    bytes.insert(bytes.end(), length, value);
    for (uint32_t i = 1 + random() % 3; i > 0; --i) bytes.push_back(uint8_t(1 + random() % 3));
  }
  return bytes;
}

// Sequences with periods 1 to 12, each longer than the longest match, so
// that matches overlap the position they start from.
Bytes Periodic() {
  Bytes bytes;
  for (uint32_t period = 1; period <= 12; ++period) {
    for (uint32_t i = 0; i < 600; ++i) bytes.push_back(uint8_t('a' + (i % period) % 3 + (i % period == 0 ? 5 : 0)));
    bytes.push_back('#');
  }
  return bytes;
}

// A block seen again exactly 8191 and 8192 bytes later, and runs whose first
// bytes fall just out of the window.
Bytes AtTheWindowEdge() {
  Bytes bytes = RandomOver(60, "abcdefgh", 1);
  bytes.insert(bytes.end(), 200, 0);
  const Bytes filler = RandomOver(kMaxDistance - 60 - 200, "0123456789ABCDEFGHIJKLMNOPQRSTUV", 2);
  bytes.insert(bytes.end(), filler.begin(), filler.end());
  bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 60);  // 8191 back
  bytes.push_back('!');
  bytes.insert(bytes.end(), bytes.begin() + 1, bytes.begin() + 61);  // 8192 back and more
  for (std::size_t length : {3, 50, 150, 199, 200, 201, 300}) {
    bytes.insert(bytes.end(), length, 0);
    bytes.push_back('!');
  }
  return bytes;
}

// A random block repeated whole, then with a changed byte every 300 bytes:
// matches at the longest length, then just short of the next change.
Bytes LongRepeats() {
  Bytes bytes = RandomOver(3000, "abcdefghijklmnopqrstuvwxyz", 3);
  bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 3000);
  for (std::size_t i = 0; i < 3000; ++i) bytes.push_back(i % 300 == 299 ? uint8_t('#') : bytes[i]);
  return bytes;
}

TEST(MatchFinderTest, LongestIsTheLongestNearestOnHardInputs) {
  const std::pair<const char*, Bytes> cases[] = {
      {"two letters", RandomOver(4000, "ab", 4)},   {"four letters", RandomOver(9000, "abcd", 5)},
      {"16-byte records", Records(16, 400, 6)},     {"24-byte records", Records(24, 300, 7)},
      {"runs that end alike", RunsThatEndAlike(8)}, {"periodic", Periodic()},
      {"at the window edge", AtTheWindowEdge()},    {"long repeats", LongRepeats()},
  };
  for (const auto& [name, data] : cases) ExpectLongestEverywhere(data, name);
}

TEST(MatchFinderTest, LongestIsExactOnEveryShortInputOverTwoLetters) {
  for (std::size_t size = 1; size <= 11; ++size) {
    for (uint32_t bits = 0; bits < (1u << size); ++bits) {
      Bytes data;
      for (std::size_t i = 0; i < size; ++i) data.push_back((bits >> i & 1) != 0 ? 'b' : 'a');
      ExpectLongestEverywhere(data, std::string(data.begin(), data.end()));
    }
  }
}

}  // namespace
