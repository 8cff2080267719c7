// How the main and progress dialogs fit their text boxes to the header texts:
// a box gives back (or takes) whole line units of its height, and what lies
// below it moves up (or down) by as much. Integer division truncates, as the
// dialog templates' pixel sizes are not multiples of the line counts.
#pragma once

// A control's rectangle in the dialog's client coordinates.
struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// By how much a box made for capacity lines shrinks to hold lines: whole units
// of height / capacity; negative when it must grow.
int FitShift(int height, int capacity, int lines);

inline constexpr int kTitleBoxLines = 3;
inline constexpr int kInformationBoxLines = 6;

struct MainDialogLayout {
  Box title;
  Box information;
  Box note;
  Box ok;
  Box cancel;
  int windowHeight = 0;
};

// Title box and information box fitted to their line counts; the information
// box, the note line, the buttons and the window's bottom edge follow.
MainDialogLayout FitMainDialog(MainDialogLayout layout, int titleLines, int informationLines);

struct ProgressDialogLayout {
  Box title;
  Box wait;
  Box file;
  Box bar;
  int windowHeight = 0;
};

// Title box fitted to its line count; the lines below and the window follow.
ProgressDialogLayout FitProgressDialog(ProgressDialogLayout layout, int titleLines);
