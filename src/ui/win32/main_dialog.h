// The installer's main window: the package's title and description, a note,
// and the two buttons that start the install run (under a progress dialog) or
// stop. Its result tells start-up whether the install succeeded.
#pragma once

#include "engine/installer_engine.h"
#include "ui/win32/dialog_window.h"

class MainDialog final : private DialogWindow {
 public:
  MainDialog(InstallerEngine& engine, HINSTANCE instance);

  // IDOK after a successful install run; IDCANCEL after a failed one or when
  // the user stopped; -1 when the dialog cannot be created.
  int DoModal();

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnInitDialog();
  void FitBoxesToTexts(const std::string& title, const std::string& information);
  void OnOK();
  void OnCancel();
  bool OnPaint();
  void DisableButtons();
  int ShowAndRunInstall();

  InstallerEngine& engine_;
  HINSTANCE instance_;
  HICON icon_;
  HICON smallIcon_;
  // True while the dialog accepts its two buttons; a second press, or Enter
  // pressed twice, finds it cleared and does nothing.
  bool ready_ = true;
};
