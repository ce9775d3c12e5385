#include "station/audio/output_worker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <utility>

#include "base/lock_guard.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace cv {

namespace {
std::atomic<int> g_running{0};
}

struct TOutputWorker::TState {
  TMutex Mutex;
  std::condition_variable_any Wake;   // a job arrived, or no more will
  std::condition_variable_any Ended;  // the thread has run its last job
  std::deque<TJob> Jobs GUARDED_BY(Mutex);
  bool Finishing GUARDED_BY(Mutex) = false;
  bool Done GUARDED_BY(Mutex) = false;

  // The next job to run, or an empty one once the jobs are done and no more will come.
  TJob Next() {
    TLockGuard lock(Mutex);
    while (Jobs.empty() && !Finishing) Wake.wait(Mutex);
    if (Jobs.empty()) {
      Done = true;
      Ended.notify_all();
      return {};
    }
    TJob job = std::move(Jobs.front());
    Jobs.pop_front();
    return job;
  }
};

TOutputWorker::TOutputWorker() : S_(std::make_shared<TState>()) {
  g_running.fetch_add(1);
  Thread_ = std::thread([S = S_]() mutable {
    while (TJob job = S->Next()) job();
    // The queue goes with the last of the owner and this thread; the count falls once nothing of
    // this thread's work is left.
    S.reset();
    g_running.fetch_sub(1);
  });
}

TOutputWorker::~TOutputWorker() {
  if (Thread_.joinable()) Finish(std::chrono::milliseconds(0));
}

void TOutputWorker::Post(TJob Job) {
  TLockGuard lock(S_->Mutex);
  S_->Jobs.push_back(std::move(Job));
  S_->Wake.notify_one();
}

void TOutputWorker::PostInstead(TJob Job) {
  std::deque<TJob> dropped;
  {
    TLockGuard lock(S_->Mutex);
    dropped.swap(S_->Jobs);
    S_->Jobs.push_back(std::move(Job));
    S_->Wake.notify_one();
  }
  // What the dropped jobs held is let go outside the lock.
}

bool TOutputWorker::Finish(std::chrono::milliseconds Bound) {
  bool ended = false;
  {
    TLockGuard lock(S_->Mutex);
    S_->Finishing = true;
    S_->Wake.notify_one();
    const auto until = std::chrono::steady_clock::now() + Bound;
    while (!S_->Done && S_->Ended.wait_until(S_->Mutex, until) != std::cv_status::timeout) {
    }
    ended = S_->Done;
  }
  if (ended)
    Thread_.join();
  else
    Thread_.detach();  // it owns its work and ends once the sound server lets it go
  return ended;
}

int TOutputWorker::RunningThreads() { return g_running.load(); }

}  // namespace cv
