// A real worker thread for unit tests: std::thread, a mutex and a condition
// variable, so the code that hands jobs over runs with true concurrency on
// the build machine (and under ThreadSanitizer in the tsan preset), not only
// in the Win32 build under Wine.
#pragma once

#include <atomic>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/worker_thread.h"

class StdWorkerThread final : public WorkerThread {
 public:
  // jobsRun counts the finished jobs for the test, may be null; it is written
  // on the worker, so read it only after Wait or once the worker is gone.
  explicit StdWorkerThread(std::atomic<int>* jobsRun);
  ~StdWorkerThread() override;
  StdWorkerThread(const StdWorkerThread&) = delete;
  StdWorkerThread& operator=(const StdWorkerThread&) = delete;

  bool Start(BackgroundJob& job) override;
  void Wait() override;

 private:
  void Serve();

  std::atomic<int>* jobsRun_;
  std::mutex mutex_;
  std::condition_variable changed_;
  BackgroundJob* job_ = nullptr;  // under mutex_: handed over and not yet finished
  bool quit_ = false;             // under mutex_: the destructor asks the thread to end
  bool started_ = false;          // caller's thread only: started and not yet waited for
  std::thread thread_;            // last, so that it starts once the members above exist
};
