// Entry point of installer.exe: makes DLL loading safe, builds the Win32
// platform and hands over to the portable start-up sequence.
#include <string>

#include "app/startup.h"
#include "app/win32/win32_startup_services.h"
#include "platform/win32/win32_code_page.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_user_interface.h"

#include <commctrl.h>  // after <windows.h>, which it needs

namespace {

// DLLs are then loaded from the system folder only, never from the folder the
// downloaded installer sits in. Looked up at run time: older systems lack it.
void RestrictDllSearchToSystem() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  const auto restrict =
      LookUpFunction<SetDefaultDllDirectoriesFunction>(::GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
  if (restrict != nullptr) restrict(kSearchSystem32);
}

std::string OwnModulePath() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, length < MAX_PATH ? length : 0);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RestrictDllSearchToSystem();
  ::InitCommonControls();  // registers the progress bar's window class

  Win32FileSystem files;
  Win32Registry registry;
  Win32Shell shell;
  Win32System system;
  Win32UserInterface ui(instance);
  Platform platform{SystemCodePage(), files, registry, shell, system, ui};
  Win32StartupServices services(instance);
  return RunInstaller(platform, services, OwnModulePath(), ::GetCommandLineA());
}
