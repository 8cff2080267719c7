// The runs of one repeated byte value in a chunk (3 bytes or more). In such a
// run every position starts with the same 3 bytes, so hash chains would offer
// thousands of candidates there; knowing the runs lets the match finder find
// the same answer by looking at each earlier run once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct ByteRun {
  uint32_t start;
  uint32_t end;  // one past the last byte; the run is as long as it gets
  // Where in the list of the same byte value the nearest earlier run that is
  // longer than this one is; -1 for none. A search for runs of some length
  // hops over every shorter one in one step.
  int32_t longerBefore;
};

inline constexpr uint32_t kMinRun = 3;

class ByteRuns {
 public:
  ByteRuns(const uint8_t* data, std::size_t size);

  // Where in RunsOf(value) the run holding `position` is, or -1; value is
  // the byte at position.
  std::ptrdiff_t IndexAt(uint8_t value, std::size_t position) const;

  // Runs of one byte value in rising position order.
  std::span<const ByteRun> RunsOf(uint8_t value) const { return runs_[value]; }

 private:
  std::vector<ByteRun> runs_[256];
};
