// Worker threads for unit tests, without threads: a job runs when the caller
// waits for it (so a caller that used the job's memory before waiting sees
// the job undone), at once when started, or never (the worker refuses it).
#pragma once

#include <atomic>

#include "platform/worker_thread.h"

enum class FakeWorkerMode {
  RunsAtWait,   // the job runs inside Wait, or when the worker goes away
  RunsAtStart,  // the job runs inside Start
  Refuses,      // Start returns false
  OwnThread,    // a real thread runs it: FakeSystem gives a StdWorkerThread, not this fake
};

class FakeWorkerThread final : public WorkerThread {
 public:
  explicit FakeWorkerThread(FakeWorkerMode mode, std::atomic<int>* jobsRun) : mode_(mode), jobsRun_(jobsRun) {}
  ~FakeWorkerThread() override { Wait(); }
  FakeWorkerThread(const FakeWorkerThread&) = delete;
  FakeWorkerThread& operator=(const FakeWorkerThread&) = delete;

  bool Start(BackgroundJob& job) override;
  void Wait() override;

 private:
  void RunJob(BackgroundJob& job);

  FakeWorkerMode mode_;
  std::atomic<int>* jobsRun_;  // counted for the test, may be null
  BackgroundJob* pending_ = nullptr;
};
