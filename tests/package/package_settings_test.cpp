// Settings carried as action pairs: a pair that cannot be read is passed over,
// and a package without one behaves as the format's default.
#include "package/package_settings.h"

#include <gtest/gtest.h>

namespace {

// Builds a header whose only content is the given action pairs, so each case shows how the pairs
// alone decide the setting.
PackageHeader WithActions(std::vector<ActionPair> actions) {
  PackageHeader header;
  header.actions = std::move(actions);
  return header;
}

// Only all-digit text up to 60000 is taken, and leading zeros pass ("00000" gives 0). Signs,
// spaces, an exponent, hex, a unit suffix, empty text, 60001 and values past 32 bits give no
// value.
TEST(EntryPause, OnlyPlainMillisecondsUpToAMinuteAreTaken) {
  const struct {
    const char* text;
    std::optional<uint32_t> expected;
  } cases[] = {
      {"0", 0u},      {"250", 250u},      {"60000", 60000u}, {"00000", 0u},  {"60001", {}}, {"99999", {}},
      {"100000", {}}, {"", {}},           {"-1", {}},        {"+5", {}},     {" 5", {}},    {"5 ", {}},
      {"1e3", {}},    {"4294967296", {}}, {"0x10", {}},      {"1000ms", {}},
  };
  // SCOPED_TRACE tags a failure with its input text, since every case reports from the same line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseEntryPause(c.text), c.expected);
  }
}

// With no readable A_ENTRY_PAUSE pair the result is 1000 ms. An unreadable argument ("soon", or
// "70000" as over the limit) is passed over for the next pair, and among readable pairs the first
// one wins (30 before 20).
TEST(EntryPause, FirstReadablePairWinsAndOthersAreIgnored) {
  EXPECT_EQ(EntryPauseMilliseconds(PackageHeader{}), 1000u);
  EXPECT_EQ(EntryPauseMilliseconds(WithActions({{"A_SCUT_DEL", "0"}})), 1000u);
  EXPECT_EQ(EntryPauseMilliseconds(WithActions({{"A_ENTRY_PAUSE", "0"}})), 0u);
  EXPECT_EQ(EntryPauseMilliseconds(WithActions({{"a_entry_pause", "0"}})), 1000u);  // keywords are case-sensitive
  EXPECT_EQ(EntryPauseMilliseconds(WithActions({{"A_ENTRY_PAUSE", "soon"}, {"A_ENTRY_PAUSE", "20"}})), 20u);
  EXPECT_EQ(EntryPauseMilliseconds(WithActions({{"A_ENTRY_PAUSE", "30"}, {"A_ENTRY_PAUSE", "20"}})), 30u);
  EXPECT_EQ(EntryPauseMilliseconds(WithActions({{"A_ENTRY_PAUSE", "70000"}})), 1000u);
}

}  // namespace
