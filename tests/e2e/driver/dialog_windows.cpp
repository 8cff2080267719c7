// Window enumeration and text reading for the automation driver.
#include "dialog_windows.h"

#include <cstdlib>

#include "ansi_text.h"

namespace {

std::string ClassOf(HWND hwnd) {
  // GetClassNameA truncates the name to the buffer and null-terminates it, so the result holds at
  // most 255 bytes.
  char name[256] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// GetWindowTextA reads the text the window manager keeps for a window of
// another process instead of sending WM_GETTEXT, so a busy target cannot block it.
std::string TextOf(HWND hwnd) {
  int length = GetWindowTextLengthA(hwnd);
  if (length <= 0) return {};
  // One extra byte holds the terminating null that GetWindowTextA writes. The string is then cut
  // to the count actually copied, which can be shorter than the earlier length.
  std::string text(size_t(length) + 1, '\0');
  int got = GetWindowTextA(hwnd, text.data(), length + 1);
  text.resize(size_t(got > 0 ? got : 0));
  return AnsiToUtf8(text);
}

// Carries the process filter and the output list through the single LPARAM that EnumWindows passes
// on.
struct EnumState {
  DWORD processId;
  std::vector<DialogSnapshot>* out;
};

// Every path returns TRUE, so enumeration goes on over all top-level windows. A processId of 0
// turns the owner filter off.
BOOL CALLBACK CollectDialog(HWND hwnd, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  if (!IsDialogShown(hwnd)) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (state->processId != 0 && owner != state->processId) return TRUE;
  state->out->push_back(ReadDialog(hwnd));
  return TRUE;
}

// EnumChildWindows also visits children of children, so nested controls land in the same flat
// list.
BOOL CALLBACK CollectControl(HWND child, LPARAM param) {
  auto* controls = reinterpret_cast<std::vector<ControlText>*>(param);
  ControlText control;
  control.id = GetDlgCtrlID(child);
  control.className = ClassOf(child);
  control.text = TextOf(child);
  control.enabled = IsWindowEnabled(child) != FALSE;
  controls->push_back(std::move(control));
  return TRUE;
}

// Drops every '&', so the caption "&Yes" matches "Yes". A doubled "&&" is dropped entirely as
// well.
std::string WithoutAmpersands(const std::string& caption) {
  std::string plain;
  for (char c : caption)
    if (c != '&') plain += c;
  return plain;
}

// Compared without regard to case, so "Button" and "BUTTON" both count.
bool IsButtonClass(const std::string& className) { return _stricmp(className.c_str(), "Button") == 0; }

}  // namespace

// Example: the title "Setup" with control texts "OK" and "" gives "Setup\nOK\n". An empty control
// text still adds its line feed.
std::string DialogSnapshot::AllText() const {
  std::string all = title;
  for (const ControlText& control : controls) all += "\n" + control.text;
  return all;
}

// "#32770" is the dialog class. The other checks leave out destroyed handles and hidden windows.
bool IsDialogShown(HWND hwnd) { return IsWindow(hwnd) && IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770"; }

DialogSnapshot ReadDialog(HWND hwnd) {
  DialogSnapshot snapshot;
  snapshot.hwnd = hwnd;
  GetWindowThreadProcessId(hwnd, &snapshot.processId);
  snapshot.title = TextOf(hwnd);
  GetWindowRect(hwnd, &snapshot.rect);
  EnumChildWindows(hwnd, CollectControl, reinterpret_cast<LPARAM>(&snapshot.controls));
  return snapshot;
}

std::vector<DialogSnapshot> FindDialogs(DWORD processId) {
  std::vector<DialogSnapshot> dialogs;
  EnumState state{processId, &dialogs};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&state));
  return dialogs;
}

// The symbolic names and "id:<n>" select a button by id, and any other text is matched against the
// caption. Children that are not of the Button class are skipped, so a static text equal to the
// caption never matches. Example: "id:12" sets wanted to 12.
int FindButtonId(const DialogSnapshot& dialog, const std::string& button) {
  static const struct {
    const char* name;
    int id;
  } kNamed[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDYES", IDYES}, {"IDNO", IDNO}};
  int wanted = -1;
  for (const auto& named : kNamed)
    if (button == named.name) wanted = named.id;
  // rfind at position 0 only tests for the prefix. Digits after it are read by atoi, which gives 0
  // for non-numeric text.
  if (button.rfind("id:", 0) == 0) wanted = std::atoi(button.c_str() + 3);
  for (const ControlText& control : dialog.controls) {
    if (!IsButtonClass(control.className)) continue;
    if (wanted >= 0 ? control.id == wanted : WithoutAmpersands(control.text) == button) return control.id;
  }
  return -1;
}

bool PressButton(HWND dialog, int buttonId) {
  HWND button = GetDlgItem(dialog, buttonId);
  // The lParam carries the button's handle, as a real click notification does. GetDlgItem returns
  // null for an unknown id, and the message is posted anyway.
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != FALSE;
}
