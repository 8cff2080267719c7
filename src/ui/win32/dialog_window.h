// A dialog from a resource template, without globals: the object travels to
// the dialog procedure through the creation parameter and is kept in the
// window's DWLP_USER slot from WM_INITDIALOG on.
#pragma once

#include "platform/win32/win32_api.h"

class DialogWindow {
 public:
  DialogWindow() = default;
  virtual ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // The window while it exists; null before creation and after destruction.
  HWND Handle() const { return window_; }

 protected:
  // DialogBoxParamA: the value given to EndDialog, or -1 when the dialog
  // cannot be created.
  INT_PTR RunModal(HINSTANCE instance, int templateId, HWND parent);
  // CreateDialogParamA: false when the window cannot be created.
  bool CreateModeless(HINSTANCE instance, int templateId, HWND parent);
  // Destroys a modeless window; harmless when there is none.
  void DestroyModeless();

  // The dialog procedure's answer to one message: FALSE leaves it to the
  // dialog manager's default handling.
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
};
