// The build summary's account of the installer's pause after each entry.
#include "tools/pack/entry_pause_summary.h"

#include <gtest/gtest.h>

namespace {

// Each case is an entry count and an optional pause in milliseconds with the exact summary; an
// unset pause counts as one second and 0 gives "none", and totals round down: 4,058 × 1 s = 4,058
// s = 67 min 38 s, shown as 67 min.
TEST(EntryPauseSummary, TotalsAreRoundedDownAndTheDefaultIsOneSecond) {
  const struct {
    std::size_t entries;
    std::optional<uint32_t> pause;
    const char* expected;
  } cases[] = {
      {4058, std::nullopt, "4,058 entries × 1 s: at least 67 min"},
      {7, std::nullopt, "7 entries × 1 s: at least 7 s"},
      {1, 1000u, "1 entry × 1 s: at least 1 s"},
      {3, 250u, "3 entries × 250 ms: at least 750 ms"},
      {100000, 2000u, "100,000 entries × 2 s: at least 55 h 33 min"},
      {4058, 0u, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DescribeEntryPause(c.entries, c.pause), c.expected);
  }
}

}  // namespace
