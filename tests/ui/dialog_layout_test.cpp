// Fitting the main and progress dialogs' text boxes to the header texts.
#include "ui/dialog_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "common/path_text.h"

namespace {

// Template 102 at 1.5 pixels per dialog unit vertically, 2 horizontally.
MainDialogLayout MainTemplate() {
  MainDialogLayout layout;
  layout.title = {10, 8, 482, 40};         // 27 units: 40 pixels, unit 13
  layout.information = {10, 53, 482, 75};  // 50 units: 75 pixels, unit 12
  layout.note = {10, 132, 482, 27};
  layout.ok = {132, 186, 100, 22};
  layout.cancel = {268, 186, 100, 22};
  layout.windowHeight = 222;
  return layout;
}

TEST(FitShiftTest, WholeUnitsTruncatedTowardZero) {
  struct Case {
    int height, capacity, lines, shift;
  } cases[] = {
      {40, 3, 3, 0},    // full box: unchanged
      {40, 3, 1, 26},   // unit 13 (40 / 3 truncated), two units given back
      {40, 3, 4, -13},  // one line too many: grows by one unit
      {75, 6, 8, -24},  // two lines too many, unit 12
      {2, 3, 1, 0},     // a box smaller than its line count has no unit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitShift(c.height, c.capacity, c.lines), c.shift) << c.height << "/" << c.capacity << " " << c.lines;
  }
}

TEST(FitMainDialogTest, OneLineTitleMovesEverythingBelowUp) {
  const MainDialogLayout fitted = FitMainDialog(MainTemplate(), 1, 6);
  EXPECT_EQ(fitted.title.top, 8);
  EXPECT_EQ(fitted.title.height, 14);  // 40 - 2 * 13
  EXPECT_EQ(fitted.information.top, 53 - 26);
  EXPECT_EQ(fitted.information.height, 75);
  EXPECT_EQ(fitted.note.top, 132 - 26);
  EXPECT_EQ(fitted.ok.top, 186 - 26);
  EXPECT_EQ(fitted.cancel.top, 186 - 26);
  EXPECT_EQ(fitted.windowHeight, 222 - 26);
  // Sizes other than the boxes' heights and positions across stay.
  EXPECT_EQ(fitted.ok.height, 22);
  EXPECT_EQ(fitted.cancel.left, 268);
  EXPECT_EQ(fitted.note.height, 27);
}

TEST(FitMainDialogTest, LongInformationGrowsTheBoxAndTheWindow) {
  const MainDialogLayout fitted = FitMainDialog(MainTemplate(), 3, 8);
  EXPECT_EQ(fitted.title.height, 40);
  EXPECT_EQ(fitted.information.top, 53);
  EXPECT_EQ(fitted.information.height, 75 + 24);
  EXPECT_EQ(fitted.note.top, 132 + 24);
  EXPECT_EQ(fitted.ok.top, 186 + 24);
  EXPECT_EQ(fitted.windowHeight, 222 + 24);
}

TEST(FitMainDialogTest, BothShiftsAddUp) {
  const MainDialogLayout fitted = FitMainDialog(MainTemplate(), 2, 1);
  const int shift = 13 + 5 * 12;
  EXPECT_EQ(fitted.information.top, 53 - 13);
  EXPECT_EQ(fitted.information.height, 75 - 60);
  EXPECT_EQ(fitted.ok.top, 186 - shift);
  EXPECT_EQ(fitted.windowHeight, 222 - shift);
}

TEST(FitMainDialogTest, LineCountsComeFromTheMeasureOfTheTexts) {
  // 61 single-byte characters wrap to 2 lines; 30 double-byte ones (60 bytes) fit 1.
  EXPECT_EQ(FitMainDialog(MainTemplate(), MeasureTextLines(std::string(61, 'a')), 6).title.height, 40 - 13);
  EXPECT_EQ(FitMainDialog(MainTemplate(), MeasureTextLines(std::string(60, '\x82')), 6).title.height, 40 - 26);
}

TEST(FitProgressDialogTest, FourLineTitleMakesTheDialogTallerByAThird) {
  ProgressDialogLayout layout;
  layout.title = {14, 11, 490, 41};  // unit 13
  layout.wait = {14, 63, 490, 16};
  layout.file = {14, 87, 490, 18};
  layout.bar = {14, 113, 490, 18};
  layout.windowHeight = 143;

  const ProgressDialogLayout taller = FitProgressDialog(layout, 4);
  EXPECT_EQ(taller.title.top, 11);
  EXPECT_EQ(taller.title.height, 41 + 13);
  EXPECT_EQ(taller.wait.top, 63 + 13);
  EXPECT_EQ(taller.file.top, 87 + 13);
  EXPECT_EQ(taller.bar.top, 113 + 13);
  EXPECT_EQ(taller.bar.height, 18);
  EXPECT_EQ(taller.windowHeight, 143 + 13);

  const ProgressDialogLayout shorter = FitProgressDialog(layout, 1);
  EXPECT_EQ(shorter.title.height, 41 - 26);
  EXPECT_EQ(shorter.bar.top, 113 - 26);
  EXPECT_EQ(shorter.windowHeight, 143 - 26);
}

}  // namespace
