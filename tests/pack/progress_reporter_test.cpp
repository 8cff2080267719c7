// The progress line: figures, rate and time left, drawn in place and cleared.
#include "tools/pack/progress_reporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// In the first case, 1 MiB of 4 MiB done in 2.0 s gives 25% at 512 KiB/s, and the remaining 3 MiB
// at that rate takes 6 s, shown as 0:06. In the third case, 7201 bytes show as 7.0 KiB, and 7200
// bytes left at 1 B/s give 2:00:00.
TEST(ProgressReporterTest, LineShowsBytesShareRateAndTimeLeft) {
  EXPECT_EQ(FormatProgressLine("build", 1 << 20, 4 << 20, 2.0),
            "build  1.0 MiB / 4.0 MiB  25%  512.0 KiB/s  0:06 left");
  EXPECT_EQ(FormatProgressLine("verify", 0, 100, 0.0), "verify  0 B / 100 B  0%") << "no rate before any progress";
  EXPECT_EQ(FormatProgressLine("x", 1, 7200 + 1, 1.0), "x  1 B / 7.0 KiB  0%  1 B/s  2:00:00 left");
  EXPECT_EQ(FormatBytes(1023), "1023 B");
  EXPECT_EQ(FormatBytes(3u << 30), "3.0 GiB");
}

// A reporter given a tmpfile must draw the first figures, never write a newline, and end on '\r'.
// A default-constructed reporter has no stream, and the same calls on it must simply go through.
TEST(ProgressReporterTest, DrawsOnlyWhenGivenAStreamAndClearsItsLine) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    ProgressReporter progress(out);
    progress.Start("extract", 10);
    progress.Advance(5);
    progress.Finish();
  }
  std::rewind(out);
  std::string drawn;
  for (int c; (c = std::fgetc(out)) != EOF;) drawn += static_cast<char>(c);
  std::fclose(out);
  EXPECT_EQ(drawn.find('\n'), std::string::npos) << "the line is redrawn in place, never scrolled";
  EXPECT_NE(drawn.find("extract  0 B / 10 B  0%"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.back(), '\r') << "the line is cleared at the end";

  ProgressReporter silent;
  silent.Start("x", 10);
  silent.Advance(10);  // nothing to draw on, nothing happens
  silent.Finish();
}
}  // namespace
