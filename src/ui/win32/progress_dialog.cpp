// Template 130 fitted to the title, and the two update operations of the run.
#include "ui/win32/progress_dialog.h"

#include <commctrl.h>

#include "common/path_text.h"
#include "ui/dialog_layout.h"
#include "ui/win32/dialog_geometry.h"
#include "ui/win32/resource_ids.h"

bool ProgressDialog::Create(HINSTANCE instance, HWND parent) { return CreateModeless(instance, IDD_PROGRESS, parent); }

void ProgressDialog::Close() {
  if (Handle() == nullptr) return;
  ::ShowWindow(Handle(), SW_HIDE);
  DestroyModeless();
}

INT_PTR ProgressDialog::OnMessage(UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  OnInitDialog();
  return TRUE;
}

void ProgressDialog::OnInitDialog() {
  const HWND dialog = Handle();
  ProgressDialogLayout layout{ControlBox(dialog, IDC_PROGRESS_TITLE), ControlBox(dialog, IDC_PROGRESS_WAIT),
                              ControlBox(dialog, IDC_PROGRESS_FILE), ControlBox(dialog, IDC_PROGRESS_BAR),
                              WindowHeight(dialog)};
  layout = FitProgressDialog(layout, MeasureTextLines(titleText_));
  PlaceControl(dialog, IDC_PROGRESS_TITLE, layout.title);
  PlaceControl(dialog, IDC_PROGRESS_WAIT, layout.wait);
  PlaceControl(dialog, IDC_PROGRESS_FILE, layout.file);
  PlaceControl(dialog, IDC_PROGRESS_BAR, layout.bar);
  SetWindowHeight(dialog, layout.windowHeight);

  ::SetDlgItemTextA(dialog, IDC_PROGRESS_TITLE, titleText_.c_str());
  ::SetDlgItemTextA(dialog, IDC_PROGRESS_FILE, fileText_.c_str());
  CenterWindow(dialog);
  barWidth_ = BarWidth();  // the layout is final: the bar keeps this width
}

void ProgressDialog::SetProgressFile(uint32_t total, const std::string& text) {
  if (Handle() == nullptr) return;
  if (!rangeSent_ || total != range_) {
    // A 32-bit range, so that packages of more than 65535 chunks show right.
    ::SendDlgItemMessageA(Handle(), IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, static_cast<LPARAM>(total));
    range_ = total;
    rangeSent_ = true;
    positionSent_ = false;  // the control keeps its position only within its range
    pacing_.Reset(total, barWidth_);
  }
  if (text != fileText_) {
    fileText_ = text;
    fileTextSent_ = false;
    pacing_.NameChanged();
  }
  ShowIfDue();
}

void ProgressDialog::SetProgressPosition(uint32_t position) {
  if (Handle() == nullptr) return;
  position_ = position;
  ShowIfDue();
}

void ProgressDialog::ShowPendingProgress() {
  if (Handle() == nullptr) return;
  if (pacing_.Pending(position_)) Show();
}

void ProgressDialog::ShowIfDue() {
  if (pacing_.Due(position_, ::GetTickCount())) Show();
}

void ProgressDialog::Show() {
  if (!fileTextSent_) {
    ::SetDlgItemTextA(Handle(), IDC_PROGRESS_FILE, fileText_.c_str());
    fileTextSent_ = true;
  }
  if (!positionSent_ || position_ != sentPosition_) {
    ::SendDlgItemMessageA(Handle(), IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    sentPosition_ = position_;
    positionSent_ = true;
  }
  RepaintNow();  // the whole window, in case something covered it since
  pacing_.Painted(position_, ::GetTickCount());
}

int ProgressDialog::BarWidth() const {
  RECT client{};
  if (!::GetClientRect(::GetDlgItem(Handle(), IDC_PROGRESS_BAR), &client)) return 0;
  return client.right - client.left;
}

void ProgressDialog::RepaintNow() {
  // The whole dialog with its controls, background erased, painted before
  // returning: the run pumps no messages that would paint it later.
  ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}
