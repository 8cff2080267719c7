// Finds the runs of one byte value in one pass over the chunk.
#include "tools/pack/byte_runs.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t LengthOf(const ByteRun& run) { return run.end - run.start; }

// open: scratch space for the runs not yet outdone by a later one at least as
// long, oldest first, so that their lengths fall from the bottom up.
void LinkLongerRuns(std::vector<ByteRun>& runs, std::vector<int32_t>& open) {
  open.clear();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    while (!open.empty() && LengthOf(runs[open.back()]) <= LengthOf(runs[i])) open.pop_back();
    runs[i].longerBefore = open.empty() ? -1 : open.back();
    open.push_back(int32_t(i));
  }
}

// Whether any of the 8 positions from p holds the same byte as the one after it.
bool AnyEqualNeighbours(const uint8_t* p) {
  uint64_t here, next;
  std::memcpy(&here, p, 8);
  std::memcpy(&next, p + 1, 8);
  const uint64_t same = here ^ next;  // a zero byte where neighbours are equal
  return ((same - 0x0101010101010101u) & ~same & 0x8080808080808080u) != 0;
}

}  // namespace

ByteRuns::ByteRuns(const uint8_t* data, std::size_t size) {
  std::size_t start = 0;
  while (start < size) {
    // Where no two of 9 bytes side by side are equal, no run starts in the
    // first 8, nor does one go on past them: skip them at once.
    while (size - start >= 9 && !AnyEqualNeighbours(data + start)) start += 8;
    std::size_t end = start + 1;
    while (end < size && data[end] == data[start]) ++end;
    if (end - start >= kMinRun) runs_[data[start]].push_back({uint32_t(start), uint32_t(end), -1});
    start = end;
  }
  std::vector<int32_t> open;
  for (std::vector<ByteRun>& runs : runs_) LinkLongerRuns(runs, open);
}

std::ptrdiff_t ByteRuns::IndexAt(uint8_t value, std::size_t position) const {
  const std::vector<ByteRun>& runs = runs_[value];
  // The last run that starts at or before position.
  auto after = std::upper_bound(runs.begin(), runs.end(), position,
                                [](std::size_t p, const ByteRun& run) { return p < run.start; });
  if (after == runs.begin()) return -1;
  const auto run = after - 1;
  return position < run->end ? run - runs.begin() : -1;
}
