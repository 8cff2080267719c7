// Process-wide services for unit tests: a scripted version and free space, a
// recorder of pauses and started programs, system error texts that name
// their code ("system error 32"), so a test sees which error was shown, and
// worker threads that run their jobs on the caller's thread (or on a real one).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_worker_thread.h"
#include "fakes/std_worker_thread.h"
#include "platform/system.h"

class FakeSystem : public System {
 public:
  // Scripted answers; the default is Windows XP with an unknown free space.
  std::optional<OsVersion> version = OsVersion{2, 5, 1, 2600};
  bool windows2000OrLater = true;
  std::optional<uint64_t> freeBytesExtended;         // empty: entry missing or call failed
  std::optional<ClassicDiskSpace> freeSpaceClassic;  // empty: call failed
  bool startProcessSucceeds = true;
  std::set<uint32_t> codesWithoutText;  // FormatSystemError gives "" for these
  // How the worker threads it gives run their jobs; empty: it gives none.
  std::optional<FakeWorkerMode> workerMode = FakeWorkerMode::RunsAtWait;
  uint32_t processorCount = 1;

  // Records.
  std::vector<std::string> extendedQueries;  // roots asked through FreeBytesExtended
  std::vector<std::string> classicQueries;   // roots asked through FreeSpaceClassic
  std::vector<uint32_t> sleeps;
  struct StartedProcess {
    std::string module;
    std::string commandLine;
    std::string currentDirectory;
  };
  std::vector<StartedProcess> startedProcesses;
  std::atomic<int> workerJobsRun = 0;  // several real workers may count at once

  std::optional<OsVersion> GetVersion() override { return version; }
  bool IsWindows2000OrLater() override { return windows2000OrLater; }
  std::optional<uint64_t> FreeBytesExtended(const std::string& root) override;
  std::optional<ClassicDiskSpace> FreeSpaceClassic(const std::string& root) override;
  void Sleep(uint32_t milliseconds) override { sleeps.push_back(milliseconds); }
  bool StartProcess(const std::string& module, const std::string& commandLine,
                    const std::string& currentDirectory) override;
  std::string FormatSystemError(uint32_t code) override;
  std::unique_ptr<WorkerThread> StartWorkerThread() override {
    if (!workerMode) return nullptr;
    if (*workerMode == FakeWorkerMode::OwnThread) return std::make_unique<StdWorkerThread>(&workerJobsRun);
    return std::make_unique<FakeWorkerThread>(*workerMode, &workerJobsRun);
  }

  uint32_t ProcessorCount() override { return processorCount; }

  // The text FormatSystemError gives for code.
  static std::string ErrorText(uint32_t code);
};
