// The installer's start-up, from the platform test to the desktop refresh. The
// decisions and their order live here; the few Win32 services that have no
// place in the platform layer (the instance mutex, the main dialog, the shell's
// refresh) are passed in, so the sequence runs against fakes in the tests.
#pragma once

#include <string>

#include "engine/installer_engine.h"
#include "platform/platform.h"

enum class MutexResult {
  Acquired,       // this process now holds it, until the process ends
  AlreadyExists,  // another instance holds it; the handle has been closed again
  Failed,         // CreateMutexA failed
};

class StartupServices {
 public:
  virtual ~StartupServices() = default;
  // CreateMutexA(no security attributes, not initially owned, name).
  virtual MutexResult CreateInstanceMutex(const std::string& name) = 0;
  // The main dialog, modal: IDOK only after a successful install run.
  virtual int RunMainDialog(InstallerEngine& engine) = 0;
  // Asks the desktop shell to refresh; nothing when its windows are missing.
  virtual void RefreshDesktop() = 0;
};

inline constexpr char kInstanceMutexName[] = "TAVO_DECOMPRESS";
inline constexpr char kGlobalNamespacePrefix[] = "Global\\";

// Windows NT 4.0 or later, or any version of the Windows 95 family.
[[nodiscard]] bool IsSupportedPlatform(System& system);

// 0 when this process now holds the instance mutex and may go on; 1 when
// another instance holds it or it cannot be created. Two installers writing
// into one game at once would undo each other's work, also when the second
// runs in another user's session, so with allowGlobal the mutex is made
// visible across sessions where the system has such a namespace.
[[nodiscard]] int AcquireSingleInstance(System& system, StartupServices& services, const std::string& baseName,
                                        int allowGlobal);

// The whole start-up, in this order: platform test (msg::kUnsupportedPlatform),
// single instance (silent), the engine, ReadPackage, ConfigureTarget, the
// recovery of an interrupted run in the install folder, CheckTargetDiskSpace
// (each stopping the start-up after its own message), the
// main dialog, CloseInstallation, the follow-up program after a successful
// install, and the desktop refresh after every dialog outcome. Returns the
// process exit code: 0 after a successful install, 1 otherwise.
int RunInstaller(Platform& platform, StartupServices& services, const std::string& modulePath,
                 const std::string& commandLine);
