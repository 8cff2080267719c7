// Two hash chains: one over 3-byte prefixes, walked only to the nearest match
// of 3 bytes, and one over 4-byte prefixes, walked in full for the longest
// match, which is much shorter where 3-byte sequences are common (machine
// code, tables). Each keeps the newest position of each hash and, for every
// position within the maximum distance, how far back the one before it with
// the same hash is. Positions that start with three equal bytes stay out of
// both: their matches come from the runs of that byte value.
// A match longer than L shares with the position every 4 bytes that end by
// byte L, so the longest search may walk the chain of any of those offsets
// instead of the first, with the candidates shifted by the offset: it takes
// one that is rare, and candidates too near to be on that chain one by one.
#include "tools/pack/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr unsigned kMinHashBits = 10;
constexpr unsigned kMaxHashBits = 16;
constexpr uint32_t kHashFactor = 2654435761u;
// A new longest match of this many bytes or more may lead to a shorter chain;
// how many of its offsets are weighed for that. Weighing them at every
// candidate that matches a few bytes costs more than it saves (data over a
// small alphabet).
constexpr uint32_t kSwapMin = 5;
constexpr std::size_t kSwapScan = 32;
constexpr uint32_t kNoOffset = 0xFFFFFFFF;

}  // namespace

MatchFinder::MatchFinder(const uint8_t* data, std::size_t size, uint32_t maxDistance)
    : data_(data),
      size_(size),
      runs_(data, size),
      hashBits_(std::clamp(unsigned(std::bit_width(size)), kMinHashBits, kMaxHashBits)),
      endOfThrees_(size >= 3 ? size - 2 : 0),
      endOfFours_(size >= 4 ? size - 3 : 0),
      maxDistance_(std::min(maxDistance, kMaxWideDistance)),
      // The ring holds every position within the maximum distance, or all of a smaller input.
      windowMask_(uint32_t(std::min(std::bit_ceil(std::size_t(maxDistance_) + 1),
                                    std::bit_ceil(std::max<std::size_t>(size, 1)))) -
                  1),
      three_{3, std::vector<uint32_t>(std::size_t(1) << hashBits_, 0),
             std::vector<uint16_t>(std::size_t(windowMask_) + 1, kNoStep)},
      four_{4, std::vector<uint32_t>(std::size_t(1) << hashBits_, 0),
            std::vector<uint16_t>(std::size_t(windowMask_) + 1, kNoStep)} {}

uint32_t MatchFinder::Hash(const Chains& chains, std::size_t position) const {
  const uint8_t* p = data_ + position;
  const uint32_t prefix = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return chains.prefix == 4 ? HashOf(prefix << 8 | p[3]) : HashOf(prefix);
}

// The best level walks a bounded number of candidates, collisions included,
// so its streams depend on this function: it stays as it was.
uint32_t MatchFinder::HashOf(uint32_t prefix) const { return (prefix * kHashFactor) >> (32 - hashBits_); }

bool MatchFinder::StartsWithRun(std::size_t position) const {
  const uint8_t* p = data_ + position;
  return p[0] == p[1] && p[1] == p[2];
}

void MatchFinder::InsertUpTo(std::size_t position) {
  static_assert(kMaxWideDistance < kNoStep);
  if (position <= inserted_) return;
  // Locals, so that the stores into the tables need not reload them.
  const uint8_t* const data = data_;
  const uint32_t mask = windowMask_;
  const unsigned shift = 32 - hashBits_;
  uint32_t* const head3 = three_.head.data();
  uint32_t* const head4 = four_.head.data();
  uint16_t* const steps3 = three_.previous.data();
  uint16_t* const steps4 = four_.previous.data();
  // With no position before (0), the step leads before the start, or out of
  // the window when capped: the chain ends either way.
  auto link = [&](uint32_t* head, uint16_t* steps, uint32_t hash, std::size_t at) {
    steps[at & mask] = uint16_t(std::min<std::size_t>(at + 1 - head[hash], kNoStep));
    head[hash] = uint32_t(at + 1);
  };
  std::size_t at = inserted_;
  // Where 4 bytes are there to read, one load serves the run test and both hashes.
  for (const std::size_t to = std::min(position, endOfFours_); at < to; ++at) {
    const uint8_t* p = data + at;
    const uint32_t bytes = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    if (((bytes ^ bytes >> 8) & 0xFFFF00) == 0) continue;  // a run starts here
    link(head3, steps3, ((bytes >> 8) * kHashFactor) >> shift, at);
    link(head4, steps4, (bytes * kHashFactor) >> shift, at);
  }
  for (const std::size_t to = std::min(position, endOfThrees_); at < to; ++at) {
    if (!StartsWithRun(at)) link(head3, steps3, Hash(three_, at), at);
  }
  inserted_ = position;
}

int64_t MatchFinder::OldestCandidate(std::size_t position) const {
  return position > maxDistance_ ? int64_t(position - maxDistance_) : 0;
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
void MatchFinder::ForEachCandidate(const Chains& chains, std::size_t position, Visit visit) const {
  // Signed, so that stepping back past the start (or from "none", -1) ends the walk.
  const int64_t oldest = OldestCandidate(position);
  int64_t candidate = int64_t(chains.head[Hash(chains, position)]) - 1;
  while (candidate >= oldest) {
    if (!visit(uint32_t(candidate))) return;
    candidate -= chains.previous[std::size_t(candidate) & windowMask_];
  }
}

uint32_t MatchFinder::NearestOfThree(std::size_t position) const {
  const uint8_t* here = data_ + position;
  const int64_t oldest = OldestCandidate(position);
  int64_t candidate = int64_t(three_.head[Hash(three_, position)]) - 1;
  for (; candidate >= oldest; candidate -= three_.previous[std::size_t(candidate) & windowMask_]) {
    const uint8_t* there = data_ + candidate;
    if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) return uint32_t(candidate);
  }
  return kNone;
}

// At a position that starts with r bytes of value b (capped at the longest
// match allowed there), every candidate lies in a run of b:
// - in the run that holds the position, each one matches exactly r bytes
//   (the byte after the r differs from b, while the run goes on), and
//   distance 1 is the nearest;
// - in an earlier run, a position with L bytes of b left matches min(L, r)
//   bytes, except that L == r may match on past the run. So the nearest
//   position of a run that matches L bytes is the one L bytes before its end.
template <typename Visit>
void MatchFinder::ForEachRunMatch(std::size_t position, Visit visit, uint32_t maxRuns) const {
  const uint8_t value = data_[position];
  const std::span<const ByteRun> runs = runs_.RunsOf(value);
  const std::ptrdiff_t own = runs_.IndexAt(value, position);
  const uint32_t limit = MaxLengthAt(position);
  const uint32_t r = uint32_t(std::min<std::size_t>(runs[own].end - position, limit));
  uint32_t best = kMinMatch - 1;
  if (runs[own].start < position) {
    if (!visit(r, 1u)) return;
    best = r;
  }
  const std::size_t windowStart = position > maxDistance_ ? position - maxDistance_ : 0;
  for (std::ptrdiff_t i = own - 1; i >= 0 && best < limit && runs[i].end > windowStart && maxRuns-- > 0; --i) {
    const std::size_t end = runs[i].end;
    const uint32_t inWindow = uint32_t(end - std::max<std::size_t>(runs[i].start, windowStart));
    for (uint32_t length = best + 1; length <= inWindow && length < r; ++length) {
      if (!visit(length, uint32_t(position - (end - length)))) return;
      best = length;
    }
    if (inWindow >= r) {
      const uint32_t matched = r + MatchLength(end, position + r, limit - r);
      if (matched > best) {
        if (!visit(matched, uint32_t(position - (end - r)))) return;
        best = matched;
      }
    }
  }
}

// The same answer as the last match ForEachRunMatch gives, without stepping
// through every earlier run and every length. Until a candidate holds all r
// bytes of the run, a run can only do better when it holds best + 1 bytes,
// so the search hops over shorter runs. After that a better candidate must
// match on past its run: its r bytes end with two bytes of the value and the
// byte after the run here, so it lies on the chains of the position r - 2 on,
// which are much shorter than the list of runs of a common value (zeros).
Match MatchFinder::LongestInRuns(std::size_t position) const {
  const uint8_t value = data_[position];
  const std::span<const ByteRun> runs = runs_.RunsOf(value);
  const std::ptrdiff_t own = runs_.IndexAt(value, position);
  const uint32_t limit = MaxLengthAt(position);
  const uint32_t r = uint32_t(std::min<std::size_t>(runs[own].end - position, limit));
  Match best;
  if (runs[own].start < position) best = {r, 1};
  const std::size_t windowStart = position > maxDistance_ ? position - maxDistance_ : 0;
  for (std::ptrdiff_t i = own - 1; best.length < r; --i) {
    const uint32_t useful = std::max(best.length + 1, kMinMatch);
    while (i >= 0 && runs[i].end - runs[i].start < useful) i = runs[i].longerBefore;
    if (i < 0 || runs[i].end <= windowStart) return best;
    const std::size_t end = runs[i].end;
    const uint32_t inWindow = uint32_t(end - std::max<std::size_t>(runs[i].start, windowStart));
    if (inWindow >= r) {
      best = {r + MatchLength(end, position + r, limit - r), uint32_t(position - (end - r))};
    } else if (inWindow >= useful) {
      best = {inWindow, uint32_t(position - (end - inWindow))};
    }
  }
  if (best.length < limit) {
    // Here r < limit, so the run ends before the data does and before the
    // byte r on, which is not the value.
    const uint32_t offset = r - 2;
    const Chains& chains = best.length == r ? three_ : four_;
    const int64_t newest = int64_t(chains.head[Hash(chains, position + offset)]) - 1;
    ImproveAlong(chains, newest, offset, position, limit, best);
  }
  return best;
}

void MatchFinder::ImproveAlong(const Chains& startChains, int64_t newest, uint32_t offset, std::size_t position,
                               uint32_t limit, Match& best) const {
  const uint8_t* here = data_ + position;
  const int64_t oldest = OldestCandidate(position);
  const uint32_t mask = windowMask_;
  const uint16_t* previous = startChains.previous.data();
  const uint16_t* const fourSteps = four_.previous.data();
  uint32_t bar = best.length;
  int64_t onChain = newest;
  for (; onChain >= oldest + int64_t(offset); onChain -= previous[std::size_t(onChain) & mask]) {
    const std::size_t candidate = std::size_t(onChain) - offset;
    if (data_[candidate + bar] != here[bar]) continue;
    const uint32_t length = MatchLength(candidate, position, limit);
    if (length <= bar) continue;
    best = {length, uint32_t(position - candidate)};
    bar = length;
    if (bar >= limit) return;
    if (length < kSwapMin) continue;
    // Every better candidate shares each 4 bytes this one shares with the
    // position: follow the 4-byte chain at the offset that steps back
    // farthest from this one. Offsets where the position starts a run are on no
    // chain, nor are those that would reach the position itself.
    const uint32_t last = std::min<std::size_t>({length - 4, position - candidate - 1, kSwapScan});
    uint32_t farthest = previous[std::size_t(onChain) & mask];
    uint32_t chosen = kNoOffset;
    for (uint32_t k = 0; k <= last; ++k) {
      if (here[k] == here[k + 1] && here[k + 1] == here[k + 2]) continue;
      const uint32_t step = fourSteps[(candidate + k) & mask];
      if (step > farthest) {
        farthest = step;
        chosen = k;
      }
    }
    if (chosen != kNoOffset) {
      previous = fourSteps;
      offset = chosen;
      onChain = int64_t(candidate + chosen);
    }
  }
}

void MatchFinder::ImproveNearest(std::size_t position, uint32_t count, uint32_t limit, Match& best) const {
  const uint8_t* here = data_ + position;
  const std::size_t farthest = std::min<std::size_t>({count, position, maxDistance_});
  for (std::size_t distance = 1; distance <= farthest; ++distance) {
    const std::size_t candidate = position - distance;
    if (data_[candidate + best.length] != here[best.length]) continue;
    const uint32_t length = MatchLength(candidate, position, limit);
    if (length > best.length) {
      best = {length, uint32_t(distance)};
      if (length >= limit) return;
    }
  }
}

Match MatchFinder::Longest(std::size_t position, uint32_t longerThan) {
  InsertUpTo(position);
  Match best;
  const uint32_t limit = size_ - position < kMinMatch ? 0 : MaxLengthAt(position);
  if (limit <= longerThan) return best;
  if (StartsWithRun(position)) {
    best = LongestInRuns(position);
    return best.length > longerThan ? best : Match{};
  }
  // Every match of 4 bytes or more is on the 4-byte chain.
  if (limit >= 4) {
    best.length = std::max(longerThan, kMinMatch);
    // A match longer than the bar shares the last 4 bytes up to the byte past
    // the bar, which are far rarer than the first 4 where this position
    // repeats what the one before matched. Candidates nearer than that offset
    // are not on its chain yet: they are tried one by one.
    uint32_t offset = best.length - 3;
    while (offset > 0 && StartsWithRun(position + offset)) --offset;
    if (offset > 0) {
      ImproveNearest(position, offset, limit, best);
      if (best.length >= limit) return best;
    }
    const int64_t newest = int64_t(four_.head[Hash(four_, position + offset)]) - 1;
    if (newest >= OldestCandidate(position) + int64_t(offset)) {
      ImproveAlong(four_, newest, offset, position, limit, best);
    }
    if (best.distance != 0) return best;
    best = {};
    if (longerThan >= kMinMatch) return best;
  }
  // None of 4 bytes: the nearest of 3 bytes is the answer.
  const uint32_t nearest = NearestOfThree(position);
  if (nearest != kNone) best = {kMinMatch, uint32_t(position - nearest)};
  return best;
}

void MatchFinder::Improving(std::size_t position, std::vector<Match>& out, uint32_t maxVisits) {
  out.clear();
  if (size_ - position < kMinMatch) return;
  if (StartsWithRun(position)) {
    ForEachRunMatch(
        position,
        [&](uint32_t length, uint32_t distance) {
          out.push_back({length, distance});
          return true;
        },
        maxVisits);
    return;
  }
  // The nearest match of 3 bytes comes first; every longer one is farther
  // away and on the 4-byte chain.
  const uint32_t nearest = NearestOfThree(position);
  if (nearest == kNone) return;
  const uint32_t limit = MaxLengthAt(position);
  uint32_t bestLength = MatchLength(nearest, position, limit);
  out.push_back({bestLength, uint32_t(position - nearest)});
  if (bestLength == limit) return;
  const uint8_t* here = data_ + position;
  ForEachCandidate(four_, position, [&](uint32_t candidate) {
    if (maxVisits-- == 0) return false;
    if (candidate >= nearest || data_[candidate + bestLength] != here[bestLength]) return true;
    const uint32_t length = MatchLength(candidate, position, limit);
    if (length > bestLength) {
      bestLength = length;
      out.push_back({length, uint32_t(position - candidate)});
    }
    return bestLength < limit;
  });
}
