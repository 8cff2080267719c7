// Template 102 fitted to the header texts, and the run of the install under a
// progress dialog when the user confirms.
#include "ui/win32/main_dialog.h"

#include "common/path_text.h"
#include "messages/show_message.h"
#include "ui/dialog_layout.h"
#include "ui/win32/dialog_geometry.h"
#include "ui/win32/progress_dialog.h"
#include "ui/win32/resource_ids.h"
#include "unpack/install_run.h"

namespace {

constexpr uint32_t kPauseBeforeRun = 100;  // lets the progress dialog settle on screen

// Loads the installer icon at the given size; with LR_SHARED the system owns the icon, so nothing
// here frees it and repeated loads reuse it.
HICON LoadIconOfSize(HINSTANCE instance, int width, int height) {
  return static_cast<HICON>(
      ::LoadImageA(instance, MAKEINTRESOURCEA(IDI_INSTALLER), IMAGE_ICON, width, height, LR_SHARED));
}

// Points the engine at the progress dialog for the length of the run only.
class ProgressAttachment {
 public:
  // Sets the engine's progressDialog on construction and clears it on destruction, so the engine
  // never keeps a pointer to the ProgressDialog that ShowAndRunInstall destroys when it returns.
  ProgressAttachment(InstallerEngine& engine, ProgressSink& sink) : engine_(engine) { engine_.progressDialog = &sink; }
  ~ProgressAttachment() { engine_.progressDialog = nullptr; }
  ProgressAttachment(const ProgressAttachment&) = delete;
  ProgressAttachment& operator=(const ProgressAttachment&) = delete;

 private:
  InstallerEngine& engine_;
};

}  // namespace

// Both icons are loaded once, at the system's large and small icon sizes, and serve WM_SETICON,
// the minimized painting and WM_QUERYDRAGICON.
MainDialog::MainDialog(InstallerEngine& engine, HINSTANCE instance)
    : engine_(engine),
      instance_(instance),
      icon_(LoadIconOfSize(instance, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON))),
      smallIcon_(LoadIconOfSize(instance, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON))) {}

int MainDialog::DoModal() { return static_cast<int>(RunModal(instance_, IDD_MAIN, nullptr)); }

INT_PTR MainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    // TRUE lets the dialog manager give the focus to the first control that takes it.
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_COMMAND:
      // Only clicks (and Enter and Esc, which arrive as clicks) act; double
      // clicks on the buttons do nothing.
      if (HIWORD(wParam) != BN_CLICKED) return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
      if (LOWORD(wParam) == IDOK) {
        OnOK();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return TRUE;
      }
      // Commands from other controls go to the dialog manager's default handling.
      return FALSE;
    case WM_PAINT:
      // OnPaint answers TRUE only when it painted the minimized icon; otherwise FALSE leaves the
      // painting to the default handling.
      return OnPaint();
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(icon_);
    default:
      return FALSE;
  }
}

void MainDialog::OnInitDialog() {
  const HWND dialog = Handle();
  ::SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  ::SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  const std::string title = FieldText(engine_.header.title);
  const std::string information = FieldText(engine_.header.information);
  ::SetDlgItemTextA(dialog, IDC_MAIN_NOTE, engine_.platform.ui.LoadMessage(msg::kMainNote).c_str());
  // The fitting works from the two texts themselves, before they are put into their controls.
  FitBoxesToTexts(title, information);
  ::SetDlgItemTextA(dialog, IDC_MAIN_TITLE, title.c_str());
  ::SetDlgItemTextA(dialog, IDC_MAIN_INFORMATION, information.c_str());
  // Centred only after the fitting, because the fitting changes the window's height.
  CenterWindow(dialog);
}

void MainDialog::FitBoxesToTexts(const std::string& title, const std::string& information) {
  const HWND dialog = Handle();
  // Reads the template's boxes and height in pixels, lets the portable FitMainDialog move and
  // resize them for the measured texts, then writes every box and the new height back.
  MainDialogLayout layout{ControlBox(dialog, IDC_MAIN_TITLE), ControlBox(dialog, IDC_MAIN_INFORMATION),
                          ControlBox(dialog, IDC_MAIN_NOTE),  ControlBox(dialog, IDOK),
                          ControlBox(dialog, IDCANCEL),       WindowHeight(dialog)};
  layout = FitMainDialog(layout, MeasureTextLines(title), MeasureTextLines(information));
  PlaceControl(dialog, IDC_MAIN_TITLE, layout.title);
  PlaceControl(dialog, IDC_MAIN_INFORMATION, layout.information);
  PlaceControl(dialog, IDC_MAIN_NOTE, layout.note);
  PlaceControl(dialog, IDOK, layout.ok);
  PlaceControl(dialog, IDCANCEL, layout.cancel);
  SetWindowHeight(dialog, layout.windowHeight);
}

void MainDialog::OnOK() {
  if (!ready_) return;
  ready_ = false;
  DisableButtons();
  // A nonzero result counts as success: the dialog ends with IDOK after the done message,
  // otherwise with IDCANCEL after the failure message.
  const int result = ShowAndRunInstall();
  UserInterface& ui = engine_.platform.ui;
  if (result != 0) {
    ShowMessageId(ui, msg::kInstallDone);
    ::EndDialog(Handle(), IDOK);
  } else {
    ShowMessageId(ui, msg::kInstallFailed);
    ::EndDialog(Handle(), IDCANCEL);
  }
}

int MainDialog::ShowAndRunInstall() {
  // The progress window shows the package title and is owned by the main dialog; it lives only for
  // this call.
  ProgressDialog progress(FieldText(engine_.header.title));
  // Without its window the run still goes on; its updates then show nothing.
  if (progress.Create(instance_, Handle())) {
    CenterWindow(progress.Handle());
    ::ShowWindow(progress.Handle(), SW_SHOW);
    ::UpdateWindow(progress.Handle());
  }
  engine_.platform.system.Sleep(kPauseBeforeRun);
  int result = 0;
  {
    // The attachment's scope ends before Close, so the engine's pointer is cleared before the
    // window is destroyed.
    const ProgressAttachment attachment(engine_, progress);
    result = RunInstall(engine_);
  }
  // Harmless when Create failed, since Close does nothing without a window.
  progress.Close();
  return result;
}

void MainDialog::OnCancel() {
  if (!ready_) return;
  ready_ = false;
  DisableButtons();
  ShowMessageId(engine_.platform.ui, msg::kInstallStopped);
  ::EndDialog(Handle(), IDCANCEL);
}

void MainDialog::DisableButtons() {
  ::EnableWindow(::GetDlgItem(Handle(), IDOK), FALSE);
  ::EnableWindow(::GetDlgItem(Handle(), IDCANCEL), FALSE);
  // The run pumps no messages, so the disabled look is painted now.
  ::UpdateWindow(Handle());
}

// Draws the icon itself only while minimized, centred in the client area: a 36-pixel-wide client
// with a 32-pixel icon gives x = (36 - 32 + 1) / 2 = 2.
bool MainDialog::OnPaint() {
  const HWND dialog = Handle();
  if (!::IsIconic(dialog)) return false;
  PAINTSTRUCT paint{};
  const HDC context = ::BeginPaint(dialog, &paint);
  ::SendMessageA(dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
  RECT client{};
  ::GetClientRect(dialog, &client);
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(context, x, y, icon_);
  ::EndPaint(dialog, &paint);
  return true;
}
