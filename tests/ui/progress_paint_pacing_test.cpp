// Which progress positions the dialog paints: a pixel's move after the pause
// between paints, the first after a new range, and always the last.
#include "ui/progress_paint_pacing.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kLater = ProgressPaintPacing::kIntervalMs;

TEST(ProgressPaintPacingTest, FirstPositionOfARangeIsDueAtOnce) {
  ProgressPaintPacing pacing;
  pacing.Reset(100, 200);
  EXPECT_TRUE(pacing.Due(0, 0));
  pacing.Painted(0, 0);
  pacing.Reset(100, 200);  // a new file: its first position shows, however soon
  EXPECT_TRUE(pacing.Due(0, 1));
}

TEST(ProgressPaintPacingTest, MovedBarWaitsForTheIntervalUnlessLast) {
  ProgressPaintPacing pacing;
  pacing.Reset(100, 200);
  pacing.Painted(0, 1000);
  EXPECT_FALSE(pacing.Due(10, 1000 + kLater - 1));
  EXPECT_TRUE(pacing.Due(10, 1000 + kLater));
  EXPECT_TRUE(pacing.Due(99, 1001));   // the last position of the range never waits
  EXPECT_TRUE(pacing.Due(150, 1001));  // nor one beyond it
}

TEST(ProgressPaintPacingTest, PositionInTheSamePixelIsNeverDue) {
  ProgressPaintPacing pacing;
  pacing.Reset(1000, 100);  // ten positions to a pixel
  pacing.Painted(10, 0);
  EXPECT_FALSE(pacing.Due(19, 10 * kLater));
  EXPECT_FALSE(pacing.Pending(19));
  EXPECT_TRUE(pacing.Due(20, 10 * kLater));
  EXPECT_TRUE(pacing.Pending(20));
}

TEST(ProgressPaintPacingTest, IntervalHoldsAcrossTheTickCountWrap) {
  ProgressPaintPacing pacing;
  pacing.Reset(100, 200);
  pacing.Painted(0, 0xFFFFFFF0u);
  EXPECT_FALSE(pacing.Due(10, 0xFFFFFFF0u + kLater - 1));  // wraps to a small number
  EXPECT_TRUE(pacing.Due(10, 0xFFFFFFF0u + kLater));
}

TEST(ProgressPaintPacingTest, EmptyRangeShowsNothingNewAfterItsFirstPaint) {
  ProgressPaintPacing pacing;
  pacing.Reset(0, 200);
  EXPECT_TRUE(pacing.Due(0, 0));
  pacing.Painted(0, 0);
  EXPECT_FALSE(pacing.Due(5, kLater));
}

TEST(ProgressPaintPacingTest, UnknownWidthStillShowsEveryStep) {
  ProgressPaintPacing pacing;
  pacing.Reset(100, 0);
  pacing.Painted(3, 0);
  EXPECT_FALSE(pacing.Pending(3));
  EXPECT_TRUE(pacing.Due(4, kLater));
  EXPECT_TRUE(pacing.Due(99, 1));
}

TEST(ProgressPaintPacingTest, NamesOfQuickFilesArePacedAndTheLastOneIsStillPending) {
  ProgressPaintPacing pacing;
  pacing.Reset(1000, 200);
  pacing.NameChanged();
  ASSERT_TRUE(pacing.Due(0, 0));  // the first file shows at once
  pacing.Painted(0, 0);
  pacing.NameChanged();  // the next file starts 1 ms later: its name waits
  EXPECT_TRUE(pacing.Pending(0));
  EXPECT_FALSE(pacing.Due(0, 1));
  EXPECT_TRUE(pacing.Due(1, kLater));  // and shows once the interval has passed
  pacing.Painted(1, kLater);
  EXPECT_FALSE(pacing.Pending(1));
}

TEST(ProgressPaintPacingTest, TheLastPositionShowsAtOnceButOnlyOnce) {
  ProgressPaintPacing pacing;
  pacing.Reset(100, 200);
  pacing.Painted(0, 1000);
  EXPECT_TRUE(pacing.Due(99, 1001));
  pacing.Painted(99, 1001);
  pacing.NameChanged();  // a kept file after the last chunk: its name is paced again
  EXPECT_FALSE(pacing.Due(99, 1002));
  EXPECT_TRUE(pacing.Due(99, 1001 + kLater));
}

}  // namespace
