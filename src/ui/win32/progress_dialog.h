// The modeless window that shows the package title, a wait line, the file
// being installed and a bar while the install run works. The run blocks the
// thread, so an update that shows repaints the window at once instead of
// waiting for messages that nobody pumps; updates are paced (see
// ProgressPaintPacing) because each paint costs more than a small file's
// copy, and only what changed is sent to the controls.
#pragma once

#include <string>

#include "platform/progress_sink.h"
#include "ui/progress_paint_pacing.h"
#include "ui/win32/dialog_window.h"

class ProgressDialog final : public ProgressSink, private DialogWindow {
 public:
  explicit ProgressDialog(std::string title) : titleText_(std::move(title)) {}
  ~ProgressDialog() override { Close(); }

  // Creates the window, hidden, from template 130 with parent as its owner.
  bool Create(HINSTANCE instance, HWND parent);
  // Hides and destroys the window.
  void Close();
  using DialogWindow::Handle;

  void SetProgressFile(uint32_t total, const std::string& text) override;
  void SetProgressPosition(uint32_t position) override;
  void ShowPendingProgress() override;

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnInitDialog();
  void ShowIfDue();
  void Show();
  void RepaintNow();
  int BarWidth() const;

  std::string titleText_;
  std::string fileText_;
  bool fileTextSent_ = true;
  uint32_t position_ = 0;
  uint32_t sentPosition_ = 0;
  bool positionSent_ = false;
  uint32_t range_ = 0;
  bool rangeSent_ = false;
  int barWidth_ = 0;
  ProgressPaintPacing pacing_;
};
