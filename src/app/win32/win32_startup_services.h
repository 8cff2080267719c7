// The Win32 side of start-up: the named instance mutex, the main dialog and
// the desktop shell's refresh command.
#pragma once

#include "app/startup.h"
#include "platform/win32/win32_handles.h"

class Win32StartupServices final : public StartupServices {
 public:
  explicit Win32StartupServices(HINSTANCE instance) : instance_(instance) {}

  MutexResult CreateInstanceMutex(const std::string& name) override;
  int RunMainDialog(InstallerEngine& engine) override;
  void RefreshDesktop() override;

 private:
  HINSTANCE instance_;
  // Held until the process ends; never given up while the installer runs.
  UniqueHandle instanceMutex_;
};
