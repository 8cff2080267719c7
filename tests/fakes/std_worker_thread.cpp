// The thread sleeps on the condition variable until a job or the request to
// end arrives; the mutex orders the memory both ways, so what the job wrote
// is seen by the caller once Wait returns, as the Win32 events guarantee.
#include "fakes/std_worker_thread.h"

#include <gtest/gtest.h>

StdWorkerThread::StdWorkerThread(std::atomic<int>* jobsRun) : jobsRun_(jobsRun), thread_([this] { Serve(); }) {}

StdWorkerThread::~StdWorkerThread() {
  Wait();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool StdWorkerThread::Start(BackgroundJob& job) {
  EXPECT_FALSE(started_) << "a job was started before the one before was waited for";
  if (started_) return false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
  }
  started_ = true;
  changed_.notify_all();
  return true;
}

void StdWorkerThread::Wait() {
  if (!started_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return job_ == nullptr; });
  started_ = false;
}

void StdWorkerThread::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return job_ != nullptr || quit_; });
    if (job_ == nullptr) return;  // quit_ with no job left
    BackgroundJob* job = job_;
    lock.unlock();  // the job runs beside the caller, who may not touch its memory meanwhile
    job->Run();
    lock.lock();
    if (jobsRun_ != nullptr) ++*jobsRun_;
    job_ = nullptr;
    changed_.notify_all();
  }
}
