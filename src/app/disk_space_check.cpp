// The free-space check before the main dialog: the bytes of every file the
// run writes against the free bytes of the install drive, asked with the
// 64-bit query where the platform has it and the classic one elsewhere.
#include "app/disk_space_check.h"

#include "common/path_text.h"
#include "messages/fault_report.h"
#include "platform/win32_codes.h"

namespace {

// Summed in 64 bits: a package of several large files passes 4 GB.
uint64_t SpaceNeeded(const std::vector<FileEntry>& entries, uint32_t entryCount) {
  uint64_t needed = 0;
  for (uint32_t i = 0; i < entryCount && i < entries.size(); ++i)
    if (!(entries[i].flags & ENTRY_SKIP_DATA)) needed += entries[i].size;
  return needed;
}

bool UsesExtendedQuery(System& system) {
  const std::optional<OsVersion> version = system.GetVersion();
  if (version && version->platformId == win32::kPlatformWin32Nt && version->majorVersion >= 4) return true;
  return HasExtendedDiskApi(system);
}

std::optional<uint64_t> FreeBytes(System& system, const std::string& root) {
  if (UsesExtendedQuery(system)) return system.FreeBytesExtended(root);
  const std::optional<ClassicDiskSpace> space = system.FreeSpaceClassic(root);
  if (!space) return std::nullopt;
  return uint64_t(space->sectorsPerCluster) * space->bytesPerSector * space->freeClusters;
}

}  // namespace

bool HasExtendedDiskApi(System& system) {
  const std::optional<OsVersion> version = system.GetVersion();
  return version && version->platformId == win32::kPlatformWin32Windows &&
         (version->minorVersion >= 10 || (version->buildNumber & 0xFFFF) >= 1000);
}

StepFault CheckFreeSpace(System& system, const CodePage& page, const std::string& installDir,
                         const std::vector<FileEntry>& entries, uint32_t entryCount) {
  const std::string root = SplitPath(page, installDir).drive + "\\";
  const std::optional<uint64_t> free = FreeBytes(system, root);
  if (free && SpaceNeeded(entries, entryCount) < *free) return std::nullopt;
  return Fault::Of(FaultKind::DiskFull);
}

int CheckTargetDiskSpace(InstallerEngine& engine) {
  const StepFault fault = CheckFreeSpace(engine.platform.system, engine.platform.codePage, engine.installDir,
                                         engine.entries, engine.entryCount);
  if (!fault) return 1;
  ShowFault(engine.platform, *fault);
  return 0;
}
