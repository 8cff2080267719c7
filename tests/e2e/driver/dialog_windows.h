// Finding the visible top-level dialogs (class "#32770") of a process and
// reading their texts without sending them messages: the installer's thread
// pumps none while it installs, so a sent WM_GETTEXT could hang the driver.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ControlText {
  int id = 0;
  std::string className;
  std::string text;  // UTF-8
  bool enabled = true;
};

struct DialogSnapshot {
  HWND hwnd = nullptr;
  DWORD processId = 0;
  std::string title;  // UTF-8
  RECT rect = {};     // screen coordinates
  std::vector<ControlText> controls;

  // Title and every control text, one per line: what "contains" matches against.
  std::string AllText() const;
};

// Visible dialogs of processId (0: of every process), in z-order.
std::vector<DialogSnapshot> FindDialogs(DWORD processId);

DialogSnapshot ReadDialog(HWND hwnd);

bool IsDialogShown(HWND hwnd);

// The command id of a button named by IDOK, IDCANCEL, IDYES, IDNO, id:<n> or
// its caption (UTF-8, '&' ignored); -1 when the dialog has no such button.
int FindButtonId(const DialogSnapshot& dialog, const std::string& button);

// Posts the button's click to its dialog: posting, not sending, keeps the
// driver free while the installer runs the command.
bool PressButton(HWND dialog, int buttonId);
