// Hash chains over 3-byte prefixes: the newest position of each hash, and for
// each of the last 8192 positions the one before it with the same hash.
#include "tools/pack/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr unsigned kMinHashBits = 10;
constexpr unsigned kMaxHashBits = 16;
// The ring must hold every position within kMaxDistance, or all of a smaller input.
constexpr std::size_t kRingSize = std::bit_ceil(std::size_t(kMaxDistance) + 1);

}  // namespace

MatchFinder::MatchFinder(const uint8_t* data, std::size_t size)
    : data_(data),
      size_(size),
      hashBits_(std::clamp(unsigned(std::bit_width(size)), kMinHashBits, kMaxHashBits)),
      windowMask_(uint32_t(std::min(kRingSize, std::bit_ceil(std::max<std::size_t>(size, 1)))) - 1),
      head_(std::size_t(1) << hashBits_, kNone),
      previous_(std::size_t(windowMask_) + 1, kNone) {}

uint32_t MatchFinder::Hash(std::size_t position) const {
  const uint8_t* p = data_ + position;
  const uint32_t prefix = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return (prefix * 2654435761u) >> (32 - hashBits_);
}

void MatchFinder::InsertUpTo(std::size_t position) {
  const std::size_t last = std::min(position, size_ >= kMinMatch ? size_ - kMinMatch + 1 : 0);
  for (; inserted_ < last; ++inserted_) {
    const uint32_t hash = Hash(inserted_);
    previous_[inserted_ & windowMask_] = head_[hash];
    head_[hash] = uint32_t(inserted_);
  }
  inserted_ = std::max(inserted_, position);
}

uint32_t MatchFinder::MaxLengthAt(std::size_t position) const {
  return uint32_t(std::min<std::size_t>(kMaxMatch, size_ - position));
}

uint32_t MatchFinder::MatchLength(std::size_t candidate, std::size_t position, uint32_t limit) const {
  const uint8_t* a = data_ + candidate;
  const uint8_t* b = data_ + position;
  uint32_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) {
      const uint64_t diff = x ^ y;
      const int same = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
      return length + uint32_t(same / 8);
    }
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

template <typename Visit>
void MatchFinder::ForEachCandidate(std::size_t position, Visit visit) const {
  if (size_ - position < kMinMatch) return;
  uint32_t candidate = head_[Hash(position)];
  while (candidate != kNone && position - candidate <= kMaxDistance) {
    if (!visit(candidate)) return;
    candidate = previous_[candidate & windowMask_];
  }
}

Match MatchFinder::Longest(std::size_t position) {
  Match best;
  const uint32_t limit = MaxLengthAt(position);
  const uint8_t* here = data_ + position;
  ForEachCandidate(position, [&](uint32_t candidate) {
    // Only a strictly longer match can win: the byte just past the best
    // length must agree before the whole comparison is worth it.
    if (best.length != 0 && data_[candidate + best.length] != here[best.length]) return true;
    const uint32_t length = MatchLength(candidate, position, limit);
    if (length > best.length && length >= kMinMatch) {
      best = {length, uint32_t(position - candidate)};
    }
    return best.length < limit;
  });
  return best;
}

void MatchFinder::Improving(std::size_t position, std::vector<Match>& out) {
  out.clear();
  uint32_t bestLength = kMinMatch - 1;
  const uint32_t limit = MaxLengthAt(position);
  const uint8_t* here = data_ + position;
  ForEachCandidate(position, [&](uint32_t candidate) {
    if (data_[candidate + bestLength] != here[bestLength]) return true;
    const uint32_t length = MatchLength(candidate, position, limit);
    if (length > bestLength) {
      bestLength = length;
      out.push_back({length, uint32_t(position - candidate)});
    }
    return bestLength < limit;
  });
}
