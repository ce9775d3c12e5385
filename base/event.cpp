/*
 * Implements manual- and auto-reset events over one mutex, a condition variable and a signalled
 * flag: SetEvent raises the flag and wakes waiters, and WaitFor blocks until the flag is set or
 * the timeout passes.
 */
#include "base/event.h"

#include <chrono>

namespace cv {

TEvent::TEvent(bool ManualReset, bool InitialState) : ManualReset_(ManualReset), Signaled_(InitialState) {}

void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> guard(Mutex_);
    Signaled_ = true;
  }
  if (ManualReset_) {
    Cond_.notify_all();
  } else {
    Cond_.notify_one();
  }
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> guard(Mutex_);
  Signaled_ = false;
}

bool TEvent::IsSignaled() {
  std::lock_guard<std::mutex> guard(Mutex_);
  return Signaled_;
}

TWaitResult TEvent::WaitFor(std::uint32_t TimeoutMs) {
  std::unique_lock<std::mutex> lock(Mutex_);
  auto signaled = [this] { return Signaled_; };
  if (TimeoutMs == INFINITE) {
    Cond_.wait(lock, signaled);
  } else if (!Cond_.wait_for(lock, std::chrono::milliseconds(TimeoutMs), signaled)) {
    return TWaitResult::wrTimeout;
  }
  // Clearing the flag under the lock lets just one waiter of an auto-reset event through per
  // signal.
  if (!ManualReset_) Signaled_ = false;
  return TWaitResult::wrSignaled;
}

}  // namespace cv
