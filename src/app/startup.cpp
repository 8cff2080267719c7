// The start-up sequence of the installer; every outcome leaves through
// RunInstaller's return, and the engine is released on the way out.
#include "app/startup.h"

#include "app/disk_space_check.h"
#include "app/read_package.h"
#include "app/recovery.h"
#include "messages/fault_report.h"
#include "platform/win32_codes.h"
#include "uninstall/launch_after_install.h"

bool IsSupportedPlatform(System& system) {
  const std::optional<OsVersion> version = system.GetVersion();
  if (!version) return false;
  if (version->platformId == win32::kPlatformWin32Nt) return version->majorVersion >= 4;
  return version->platformId == win32::kPlatformWin32Windows;
}

int AcquireSingleInstance(System& system, StartupServices& services, const std::string& baseName, int allowGlobal) {
  // The version is asked first, whatever allowGlobal says.
  const bool windows2000OrLater = system.IsWindows2000OrLater();
  const std::string name = (allowGlobal != 0 && windows2000OrLater) ? kGlobalNamespacePrefix + baseName : baseName;
  return services.CreateInstanceMutex(name) == MutexResult::Acquired ? 0 : 1;
}

int RunInstaller(Platform& platform, StartupServices& services, const std::string& modulePath,
                 const std::string& commandLine) {
  if (!IsSupportedPlatform(platform.system)) {
    ShowFault(platform, Fault::Of(FaultKind::UnsupportedPlatform));
    return 1;
  }
  // A second instance ends silently, without touching the package.
  if (AcquireSingleInstance(platform.system, services, kInstanceMutexName, 1) != 0) return 1;

  InstallerEngine engine(platform, modulePath, commandLine);
  if (!ReadPackage(engine)) return 1;
  // Recovery before the space check: what a killed run left may be what
  // fills the drive.
  if (!ConfigureTargetAndRecover(engine)) return 1;
  if (!CheckTargetDiskSpace(engine)) return 1;

  const int result = services.RunMainDialog(engine);
  // The package is closed before any follow-up program starts.
  engine.CloseInstallation();
  if (result == win32::kIdOk) LaunchAfterInstall(engine);
  services.RefreshDesktop();
  return result == win32::kIdOk ? 0 : 1;
}
