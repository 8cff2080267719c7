// Process-wide services: version and free-space queries (with the run-time
// lookups that the Windows 95 family needs), sleeping, starting a program, the
// system's texts for error codes and a worker thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/worker_thread.h"

struct OsVersion {
  uint32_t platformId = 0;
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t buildNumber = 0;
};

struct ClassicDiskSpace {
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
  uint32_t freeClusters = 0;
};

class System {
 public:
  virtual ~System() = default;
  // GetVersionExA with the 148-byte structure; empty when it fails.
  virtual std::optional<OsVersion> GetVersion() = 0;
  // VerifyVersionInfoA for 5.0 SP0, looked up at run time; false when missing.
  virtual bool IsWindows2000OrLater() = 0;
  // GetDiskFreeSpaceExA looked up at run time: total free bytes of the disk;
  // empty when the entry is missing or the call fails.
  virtual std::optional<uint64_t> FreeBytesExtended(const std::string& root) = 0;
  // GetDiskFreeSpaceA; empty when the call fails.
  virtual std::optional<ClassicDiskSpace> FreeSpaceClassic(const std::string& root) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // CreateProcessA(module, commandLine, ..., CREATE_NEW_PROCESS_GROUP, ...,
  // currentDirectory); the process is not waited for.
  virtual bool StartProcess(const std::string& module, const std::string& commandLine,
                            const std::string& currentDirectory) = 0;
  // FormatMessageA from the system; empty when the code has no text.
  virtual std::string FormatSystemError(uint32_t code) = 0;
  // A thread of its own for background jobs; null when none can be started,
  // and then the caller does the work itself.
  virtual std::unique_ptr<WorkerThread> StartWorkerThread() { return nullptr; }
  // How many processors the system has (GetSystemInfo), at least 1.
  virtual uint32_t ProcessorCount() { return 1; }
};
