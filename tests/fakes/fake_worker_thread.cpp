// Runs each job on the calling thread at the moment its mode names.
#include "fakes/fake_worker_thread.h"

#include <gtest/gtest.h>

bool FakeWorkerThread::Start(BackgroundJob& job) {
  // This only flags the misuse; the new job still replaces any pending one.
  EXPECT_EQ(pending_, nullptr) << "a job was started before the one before was waited for";
  switch (mode_) {
    case FakeWorkerMode::Refuses:
      // A refused job never runs, so the counter stays unchanged.
      return false;
    case FakeWorkerMode::RunsAtStart:
      RunJob(job);
      return true;
    case FakeWorkerMode::RunsAtWait:
      pending_ = &job;
      return true;
    case FakeWorkerMode::OwnThread:
      ADD_FAILURE() << "a fake worker was made for a job that needs a real thread";
      return false;
  }
  return false;
}

void FakeWorkerThread::Wait() {
  // Clearing pending_ before running means the job runs once, even though the destructor calls
  // Wait again.
  BackgroundJob* job = pending_;
  pending_ = nullptr;
  if (job != nullptr) RunJob(*job);
}

void FakeWorkerThread::RunJob(BackgroundJob& job) {
  job.Run();
  // The job is counted only after Run returns, and only when a counter was given.
  if (jobsRun_ != nullptr) ++*jobsRun_;
}
