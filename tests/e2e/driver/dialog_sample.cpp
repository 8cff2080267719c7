// A small Win32 program that shows the kinds of windows the installer shows
// (message boxes with Japanese text, a modeless dialog that stops pumping
// messages, a modal dialog with a static text and two buttons), so the driver
// can be tested on its own. Exit code: the dialog's result * 10 + the answer.
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr WORD kTextId = 1000;

// An in-memory dialog template: header, then items, each DWORD aligned.
class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, short cx, short cy, const wchar_t* title) {
    Align();
    size_t at = words_.size();
    words_.resize(at + sizeof(DLGTEMPLATE) / 2);
    auto* header = reinterpret_cast<DLGTEMPLATE*>(&words_[at]);
    header->style = style;
    header->cx = cx;
    header->cy = cy;
    countAt_ = at;
    words_.push_back(0);  // no menu
    words_.push_back(0);  // default class
    Text(title);
    words_.push_back(9);  // point size (DS_SETFONT)
    Text(L"MS Shell Dlg");
  }

  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classAtom, const wchar_t* text) {
    Align();
    size_t at = words_.size();
    words_.resize(at + sizeof(DLGITEMTEMPLATE) / 2);
    auto* item = reinterpret_cast<DLGITEMTEMPLATE*>(&words_[at]);
    item->style = style | WS_CHILD | WS_VISIBLE;
    item->x = x;
    item->y = y;
    item->cx = cx;
    item->cy = cy;
    item->id = id;
    words_.push_back(0xFFFF);
    words_.push_back(classAtom);
    Text(text);
    words_.push_back(0);  // no creation data
    reinterpret_cast<DLGTEMPLATE*>(&words_[countAt_])->cdit++;
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Align() {
    if (words_.size() % 2) words_.push_back(0);
  }
  void Text(const wchar_t* text) {
    for (; *text; ++text) words_.push_back(WORD(*text));
    words_.push_back(0);
  }
  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK BusyProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TemplateBuilder ChoiceTemplate() {
  TemplateBuilder dialog(WS_POPUP | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 200, 80, L"");
  dialog.Item(SS_LEFT, 5, 5, 190, 30, kTextId, kStaticAtom, L"ダイアログの本文\n二行目");
  dialog.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 55, 50, 15, IDOK, kButtonAtom, L"解凍");
  dialog.Item(BS_PUSHBUTTON | WS_TABSTOP, 110, 55, 50, 15, IDCANCEL, kButtonAtom, L"中止");
  return dialog;
}

TemplateBuilder BusyTemplate() {
  TemplateBuilder dialog(WS_POPUP | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 200, 40, L"");
  dialog.Item(SS_CENTER, 5, 5, 190, 20, kTextId, kStaticAtom, L"ただいま、処理中です。");
  return dialog;
}

// Shows a modeless dialog and then blocks for a while without pumping
// messages, as the installer does during its run.
void ShowBusyDialog(HINSTANCE instance) {
  TemplateBuilder busy = BusyTemplate();
  HWND window = CreateDialogIndirectParamW(instance, busy.Get(), nullptr, BusyProc, 0);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  Sleep(3000);
  DestroyWindow(window);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  MessageBoxW(nullptr, L"ドライバの試験です。\n日本語の表示", L"試験", MB_OK);
  ShowBusyDialog(instance);
  TemplateBuilder choice = ChoiceTemplate();
  INT_PTR result = DialogBoxIndirectParamW(instance, choice.Get(), nullptr, ChoiceProc, 0);
  int answer = MessageBoxW(nullptr, L"続けますか？", L"試験", MB_YESNO);
  return int(result) * 10 + answer;
}
