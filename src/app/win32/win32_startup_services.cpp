// The instance mutex, the main dialog and the desktop refresh through Win32.
#include "app/win32/win32_startup_services.h"

#include "ui/win32/main_dialog.h"

namespace {
constexpr WPARAM kShellRefreshCommand = 28931;  // the desktop view's "refresh" command (0x7103)
}

MutexResult Win32StartupServices::CreateInstanceMutex(const std::string& name) {
  UniqueHandle mutex(::CreateMutexA(nullptr, FALSE, name.c_str()));
  if (!mutex) return MutexResult::Failed;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return MutexResult::AlreadyExists;  // closed on return
  instanceMutex_ = std::move(mutex);
  return MutexResult::Acquired;
}

int Win32StartupServices::RunMainDialog(InstallerEngine& engine) {
  MainDialog dialog(engine, instance_);
  return dialog.DoModal();
}

void Win32StartupServices::RefreshDesktop() {
  const HWND programManager = ::FindWindowExA(nullptr, nullptr, "Progman", nullptr);
  if (programManager == nullptr) return;
  const HWND desktopView = ::FindWindowExA(programManager, nullptr, "SHELLDLL_DefView", nullptr);
  if (desktopView == nullptr) return;
  ::SendMessageA(desktopView, WM_COMMAND, kShellRefreshCommand, 0);
}
