// Finds the runs of one byte value in one pass over the chunk.
#include "tools/pack/byte_runs.h"

#include <algorithm>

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

}  // namespace

ByteRuns::ByteRuns(const uint8_t* data, std::size_t size) {
  std::size_t start = 0;
  while (start < size) {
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
