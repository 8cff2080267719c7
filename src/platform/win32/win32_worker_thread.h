// The worker thread through Win32: CreateThread and two auto-reset events from
// kernel32, which every Windows has, so the import table gains no library.
#pragma once

#include <memory>

#include "platform/win32/win32_handles.h"
#include "platform/worker_thread.h"

class Win32WorkerThread final : public WorkerThread {
 public:
  // Null when the events or the thread cannot be made.
  static std::unique_ptr<Win32WorkerThread> Create();
  ~Win32WorkerThread() override;
  Win32WorkerThread(const Win32WorkerThread&) = delete;
  Win32WorkerThread& operator=(const Win32WorkerThread&) = delete;

  bool Start(BackgroundJob& job) override;
  void Wait() override;

 private:
  Win32WorkerThread() = default;
  static DWORD WINAPI ThreadMain(void* self);
  void Serve();

  UniqueHandle jobReady_;  // set by Start (or the destructor, with no job: quit)
  UniqueHandle jobDone_;   // set by the thread after each job
  UniqueHandle thread_;
  BackgroundJob* job_ = nullptr;  // read by the thread after jobReady_
  bool running_ = false;          // a job was started and not yet waited for
};
