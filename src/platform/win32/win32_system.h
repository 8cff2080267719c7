// Version and free-space queries, sleeping, starting a program and the system's
// error texts through Win32. Entries that the Windows 95 family lacks are looked
// up at run time, never bound when the program loads.
#pragma once

#include "platform/system.h"

class Win32System final : public System {
 public:
  std::optional<OsVersion> GetVersion() override;
  bool IsWindows2000OrLater() override;
  std::optional<uint64_t> FreeBytesExtended(const std::string& root) override;
  std::optional<ClassicDiskSpace> FreeSpaceClassic(const std::string& root) override;
  void Sleep(uint32_t milliseconds) override;
  bool StartProcess(const std::string& module, const std::string& commandLine,
                    const std::string& currentDirectory) override;
  std::string FormatSystemError(uint32_t code) override;
  std::unique_ptr<WorkerThread> StartWorkerThread() override;
  uint32_t ProcessorCount() override;
};
