#include "net/thread_pool.h"

#include <utility>

// ---------------------------------------------------------------- TWorkThread

TWorkThread::TWorkThread(TThreadPool* P) : Pool(P) {}

TWorkThread::~TWorkThread() { Stop(); }

void TWorkThread::Stop() {
  Terminate();
  Event.SetEvent();
  WaitFor();
  Job.reset();
}

void TWorkThread::Execute() {
  Pool->IdleQueue.PushThread(this);
  while (!Terminated()) {
    // The step bounds how long a worker that missed its wake-up sleeps.
    if (Event.WaitFor(1000) != cv::TWaitResult::wrSignaled || Terminated()) continue;
    if (Job) {
      DoWork(Job.get());
      if (Pool->OnJobDone) Pool->OnJobDone(*Job);
      Job.reset();
    }
    Event.ResetEvent();
    Pool->IdleQueue.PushThread(this);
  }
}

// ---------------------------------------------------------------- TThreadPool

TThreadPool::TThreadPool() {
  IdleQueue.CreateEvent();
  JobQueue.CreateEvent();
}

TThreadPool::~TThreadPool() { Stop(); }

bool TThreadPool::AddThread(std::unique_ptr<TWorkThread>&& Thread) {
  cv::TLockGuard lk(ThreadsLock_);
  if (Thread == nullptr || Started() || Stopped_) return false;
  Thread->Index = static_cast<int>(Threads_.size());
  Threads_.push_back(std::move(Thread));
  return true;
}

bool TThreadPool::Start() {
  cv::TLockGuard lk(ThreadsLock_);
  if (Started()) return true;
  if (Threads_.empty() || Stopped_) return false;
  for (auto& t : Threads_) t->Start();
  cv::TThread::Start();
  return true;
}

int TThreadPool::ThreadCount() const {
  cv::TLockGuard lk(ThreadsLock_);
  return static_cast<int>(Threads_.size());
}

void TThreadPool::Stop() {
  cv::TLockGuard lk(ThreadsLock_);
  if (Stopped_) return;
  Stopped_ = true;
  // The dispatcher first: after it no job goes to a worker.
  Terminate();
  IdleQueue.CloseEvent();
  JobQueue.CloseEvent();
  WaitFor();
  for (auto& t : Threads_) t->Stop();
  Threads_.clear();
  Idle_.clear();
  Jobs_.Clear();
  TObjectQueue::FreeChain(JobQueue.PopAll());
}

void TThreadPool::Execute() {
  while (!Terminated()) {
    // Wait for what is missing: a worker when jobs are waiting, else a job.
    if (!Jobs_.Empty() && Idle_.empty())
      IdleQueue.WaitForEvent(5);
    else if (Inbox != nullptr && Jobs_.Empty())
      Inbox->Wait(5);
    else
      JobQueue.WaitForEvent(5);
    // The whole chain is read before any of its workers gets a job: a
    // worker that is done at once queues itself again through NextThread.
    for (TThreadObject* t = IdleQueue.PopAllThreads(); t != nullptr;) {
      TThreadObject* next = t->NextThread;
      Idle_.push_back(static_cast<TWorkThread*>(t));
      t = next;
    }
    Jobs_.Append(JobQueue.PopAll());
    if (Inbox != nullptr && Jobs_.Empty()) Inbox->TakeRound(Jobs_);
    while (!Jobs_.Empty() && !Idle_.empty() && !Terminated()) {
      TWorkThread* w = Idle_.front();
      Idle_.pop_front();
      w->Job = Jobs_.PopFrontAs<TNetRecvData>();
      w->Event.SetEvent();
    }
    if (OnIdle) OnIdle();
  }
}
