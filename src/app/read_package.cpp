// The engine takes what the reader found, also on a refusal, so that it is
// closed as the rest of the installation is.
#include "app/read_package.h"

#include "messages/fault_report.h"
#include "package/package_reader.h"
#include "package/package_settings.h"

int ReadPackage(InstallerEngine& engine) {
  LoadedPackage package;
  const StepFault fault = LoadPackage(engine.platform.files, engine.platform.codePage, engine.exePath, package);
  engine.packageFile = std::move(package.file);
  engine.header = std::move(package.header);
  engine.entries = std::move(package.entries);
  engine.entryCount = package.entryCount;
  engine.dataStart = package.dataStart;
  engine.entryPauseMilliseconds = EntryPauseMilliseconds(engine.header);
  if (!fault) return 1;
  ShowFault(engine.platform, *fault);
  return 0;
}
