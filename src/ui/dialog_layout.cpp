// Fitting the dialogs' text boxes to the number of lines of their texts.
#include "ui/dialog_layout.h"

// With a 39-pixel box for 3 lines, 1 line gives 13 * 2 = 26 to shrink and 4 lines gives -13,
// growing it; a 40-pixel box still counts 13 per line.
int FitShift(int height, int capacity, int lines) { return (height / capacity) * (capacity - lines); }

MainDialogLayout FitMainDialog(MainDialogLayout layout, int titleLines, int informationLines) {
  const int titleShift = FitShift(layout.title.height, kTitleBoxLines, titleLines);
  layout.title.height -= titleShift;

  // The information box first follows the title's shift, then fits itself; everything lower moves
  // by both shifts together.
  layout.information.top -= titleShift;
  const int informationShift = FitShift(layout.information.height, kInformationBoxLines, informationLines);
  layout.information.height -= informationShift;

  const int shift = titleShift + informationShift;
  layout.note.top -= shift;
  layout.ok.top -= shift;
  layout.cancel.top -= shift;
  layout.windowHeight -= shift;
  return layout;
}

ProgressDialogLayout FitProgressDialog(ProgressDialogLayout layout, int titleLines) {
  const int shift = FitShift(layout.title.height, kTitleBoxLines, titleLines);
  layout.title.height -= shift;
  layout.wait.top -= shift;
  layout.file.top -= shift;
  layout.bar.top -= shift;
  layout.windowHeight -= shift;
  return layout;
}
