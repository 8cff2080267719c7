// A second thread for work that can run beside the caller's: the install run
// decodes a chunk on it while it writes the chunk before. One job at a time;
// a job touches only memory that the caller leaves alone until Wait returns.
#pragma once

class BackgroundJob {
 public:
  virtual ~BackgroundJob() = default;
  virtual void Run() = 0;
};

class WorkerThread {
 public:
  // Waits for a job that is still running.
  virtual ~WorkerThread() = default;
  // Hands job to the thread; false when it cannot take it, and the caller
  // runs it itself. Only after Wait may another job be started.
  [[nodiscard]] virtual bool Start(BackgroundJob& job) = 0;
  // Returns once the job started last has finished; at once when none runs.
  virtual void Wait() = 0;
};
