// Finds the runs of one byte value in one pass over the chunk.
#include "tools/pack/byte_runs.h"

#include <algorithm>

ByteRuns::ByteRuns(const uint8_t* data, std::size_t size) {
  std::size_t start = 0;
  while (start < size) {
    std::size_t end = start + 1;
    while (end < size && data[end] == data[start]) ++end;
    if (end - start >= kMinRun) runs_[data[start]].push_back({uint32_t(start), uint32_t(end)});
    start = end;
  }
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
