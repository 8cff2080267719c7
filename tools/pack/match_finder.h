// Finds earlier occurrences of the bytes at a position, within the distances
// and lengths that packed streams use, through hash chains over 3-byte prefixes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kMinMatch = 3;
inline constexpr uint32_t kMaxMatch = 512;
inline constexpr uint32_t kMaxDistance = 8191;

struct Match {
  uint32_t length = 0;    // 0: none of kMinMatch bytes or more
  uint32_t distance = 0;  // 1 to kMaxDistance
};

class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, std::size_t size);

  // Makes every position before `position` a candidate; positions are added in
  // order and each only once.
  void InsertUpTo(std::size_t position);

  // The longest match at `position` (capped at kMaxMatch and at the end of the
  // data), the nearest one among equally long; needs InsertUpTo(position).
  Match Longest(std::size_t position);

  // Every match at `position` that is longer than all nearer ones, nearest
  // first, so lengths rise; for each length the list gives the smallest
  // distance that reaches it. Needs InsertUpTo(position).
  void Improving(std::size_t position, std::vector<Match>& out);

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  uint32_t Hash(std::size_t position) const;
  uint32_t MaxLengthAt(std::size_t position) const;
  uint32_t MatchLength(std::size_t candidate, std::size_t position, uint32_t limit) const;

  // Walks the candidates nearest first; `visit(candidate)` returns false to stop.
  template <typename Visit>
  void ForEachCandidate(std::size_t position, Visit visit) const;

  const uint8_t* data_;
  std::size_t size_;
  std::size_t inserted_ = 0;
  // Both tables shrink with small inputs, which packages hold many of.
  unsigned hashBits_;
  uint32_t windowMask_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> previous_;  // ring indexed by position & windowMask_
};
