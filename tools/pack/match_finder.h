// Finds earlier occurrences of the bytes at a position, within the distances
// and lengths that packed streams use: through hash chains over 3- and 4-byte
// prefixes, and through the runs of one byte value where a position starts
// with three equal bytes. Longest is exact, not heuristic: the lazy parse must
// take the longest match, the nearest of equally long ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/format.h"
#include "tools/pack/byte_runs.h"

inline constexpr uint32_t kMinMatch = format::kStreamMinMatchLength;
inline constexpr uint32_t kMaxMatch = 512;
// The farthest match of the streams in the field; the decoder reads any
// distance within the output so far, and the Best level looks farther.
inline constexpr uint32_t kMaxDistance = 8191;
inline constexpr uint32_t kMaxWideDistance = 65534;

struct Match {
  uint32_t length = 0;    // 0: none of kMinMatch bytes or more
  uint32_t distance = 0;  // 1 to the finder's maximum distance
};

class MatchFinder {
 public:
  // maxDistance: kMaxDistance, or up to kMaxWideDistance.
  MatchFinder(const uint8_t* data, std::size_t size, uint32_t maxDistance = kMaxDistance);

  // Makes every position before `position` a candidate; positions are added in
  // order and each only once.
  void InsertUpTo(std::size_t position);

  // The longest match at `position` (capped at kMaxMatch and at the end of the
  // data), the nearest one among equally long; none (length 0) unless it is
  // longer than `longerThan`. Calls InsertUpTo(position) first.
  Match Longest(std::size_t position, uint32_t longerThan = 0);

  // Every match at `position` that is longer than all nearer ones, nearest
  // first, so lengths rise; for each length the list gives the smallest
  // distance that reaches it. Needs InsertUpTo(position). With maxVisits, the
  // walk of the 4-byte chain looks at no more candidates than that, so the
  // list may miss the farthest matches.
  void Improving(std::size_t position, std::vector<Match>& out, uint32_t maxVisits = 0xFFFFFFFF);

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  // A step back too long for any match: the chain ends there.
  static constexpr uint16_t kNoStep = 0xFFFF;

  // Positions whose first `prefix` bytes hash alike, newest first. The ring
  // holds steps back rather than positions, at half the size.
  struct Chains {
    unsigned prefix;
    std::vector<uint32_t> head;      // newest position + 1; 0 for none
    std::vector<uint16_t> previous;  // ring indexed by position & windowMask_
  };

  uint32_t Hash(const Chains& chains, std::size_t position) const;
  // prefix: the first 3 or 4 bytes at a position, the first in the high bits.
  uint32_t HashOf(uint32_t prefix) const;
  bool StartsWithRun(std::size_t position) const;
  uint32_t MaxLengthAt(std::size_t position) const;
  // Signed, so that a step back past the start (or from "none", -1) ends a walk.
  int64_t OldestCandidate(std::size_t position) const;
  uint32_t MatchLength(std::size_t candidate, std::size_t position, uint32_t limit) const;
  // The nearest candidate that matches 3 bytes or more, kNone if none.
  uint32_t NearestOfThree(std::size_t position) const;

  // Walks the candidates of one chain nearest first; `visit(candidate)`
  // returns false to stop.
  template <typename Visit>
  void ForEachCandidate(const Chains& chains, std::size_t position, Visit visit) const;

  // For a position that starts with a run: calls visit(length, distance) for
  // matches of rising length, nearest first, each the nearest that reaches
  // its length, from at most maxRuns earlier runs; visit returns false to stop.
  template <typename Visit>
  void ForEachRunMatch(std::size_t position, Visit visit, uint32_t maxRuns) const;
  // The longest match, nearest of equally long, at a position that starts
  // with a run.
  Match LongestInRuns(std::size_t position) const;
  // Tries the candidates 1 to `count` bytes back, nearest first, as
  // ImproveAlong does.
  void ImproveNearest(std::size_t position, uint32_t count, uint32_t limit, Match& best) const;
  // Walks a chain nearest first from `newest`, a position `offset` bytes past
  // its candidate, and raises `best` (length: the bar to beat, distance 0 if
  // none yet) to the longest match, the nearest of equally long. Switches to
  // a shorter chain where a new longest match shows one that holds every
  // better candidate.
  void ImproveAlong(const Chains& chains, int64_t newest, uint32_t offset, std::size_t position, uint32_t limit,
                    Match& best) const;

  const uint8_t* data_;
  std::size_t size_;
  ByteRuns runs_;
  std::size_t inserted_ = 0;
  // The tables shrink with small inputs, which packages hold many of.
  unsigned hashBits_;
  // Where the positions with 3 and with 4 bytes to hash end.
  std::size_t endOfThrees_;
  std::size_t endOfFours_;
  uint32_t maxDistance_;
  uint32_t windowMask_;
  Chains three_;
  Chains four_;
};
