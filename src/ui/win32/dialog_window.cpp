// Routing of dialog messages to the object that owns the dialog.
#include "ui/win32/dialog_window.h"

DialogWindow::~DialogWindow() {
  if (window_ == nullptr) return;
  // The derived object is already gone: the messages of the window's
  // destruction must not reach its OnMessage.
  ::SetWindowLongPtrA(window_, DWLP_USER, 0);
  ::DestroyWindow(window_);
}

INT_PTR DialogWindow::RunModal(HINSTANCE instance, int templateId, HWND parent) {
  return ::DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), parent, DialogProcedure,
                           reinterpret_cast<LPARAM>(this));
}

bool DialogWindow::CreateModeless(HINSTANCE instance, int templateId, HWND parent) {
  return ::CreateDialogParamA(instance, MAKEINTRESOURCEA(templateId), parent, DialogProcedure,
                              reinterpret_cast<LPARAM>(this)) != nullptr;
}

void DialogWindow::DestroyModeless() {
  if (window_ != nullptr) ::DestroyWindow(window_);  // WM_NCDESTROY clears window_
}

INT_PTR CALLBACK DialogWindow::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogWindow* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<DialogWindow*>(lParam);
    ::SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  } else {
    self = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrA(window, DWLP_USER));
  }
  // Messages that come before WM_INITDIALOG (WM_SETFONT) have no owner yet.
  if (self == nullptr) return FALSE;

  const INT_PTR answer = self->OnMessage(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrA(window, DWLP_USER, 0);
    self->window_ = nullptr;
  }
  return answer;
}
