// The worker thread: it sleeps on one event, runs the job it finds, signals
// the other. The events order the memory too: what the job wrote is seen by
// the caller once Wait returns.
#include "platform/win32/win32_worker_thread.h"

namespace {
// A job needs little stack; the default (the program's 2 MiB) is only reserved
// too, but a small one keeps the thread light where a system commits more.
constexpr DWORD kStackReserve = 256 * 1024;
}  // namespace

std::unique_ptr<Win32WorkerThread> Win32WorkerThread::Create() {
  std::unique_ptr<Win32WorkerThread> worker(new Win32WorkerThread());
  worker->jobReady_.reset(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
  worker->jobDone_.reset(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
  if (!worker->jobReady_ || !worker->jobDone_) return nullptr;
  DWORD threadId = 0;  // the Windows 95 family refuses a null pointer here
  worker->thread_.reset(::CreateThread(nullptr, kStackReserve, &Win32WorkerThread::ThreadMain, worker.get(),
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, &threadId));
  if (!worker->thread_) return nullptr;
  return worker;
}

Win32WorkerThread::~Win32WorkerThread() {
  if (!thread_) return;  // Create failed before the thread existed
  Wait();
  job_ = nullptr;  // no job: the thread ends
  ::SetEvent(jobReady_.get());
  ::WaitForSingleObject(thread_.get(), INFINITE);
}

bool Win32WorkerThread::Start(BackgroundJob& job) {
  if (running_) return false;
  job_ = &job;
  if (!::SetEvent(jobReady_.get())) return false;
  running_ = true;
  return true;
}

void Win32WorkerThread::Wait() {
  if (!running_) return;
  ::WaitForSingleObject(jobDone_.get(), INFINITE);
  running_ = false;
}

DWORD WINAPI Win32WorkerThread::ThreadMain(void* self) {
  static_cast<Win32WorkerThread*>(self)->Serve();
  return 0;
}

void Win32WorkerThread::Serve() {
  for (;;) {
    if (::WaitForSingleObject(jobReady_.get(), INFINITE) != WAIT_OBJECT_0) return;
    BackgroundJob* job = job_;
    if (job == nullptr) return;
    job->Run();
    ::SetEvent(jobDone_.get());
  }
}
