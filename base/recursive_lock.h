#pragma once
// TQRSync, the re-entrant lock every synchronised container of both programs
// derives from or carries, and (through base/lock_guard.h) the guard that
// holds it.

#include <mutex>

#include "base/lock_guard.h"
#include "base/thread_annotations.h"

// A re-entrant lock to derive from: a thread that holds it may take it again.
// lock()/unlock() let guards work with it; hold it with cv::TLockGuard so the
// thread-safety analysis sees the hold. Safe from any thread.
class CAPABILITY("mutex") TQRSync {
 public:
  TQRSync() = default;
  virtual ~TQRSync() = default;
  TQRSync(const TQRSync&) = delete;
  TQRSync& operator=(const TQRSync&) = delete;

  void Lock() ACQUIRE() { Mutex_.lock(); }
  void Unlock() RELEASE() { Mutex_.unlock(); }
  void lock() ACQUIRE() { Mutex_.lock(); }
  void unlock() RELEASE() { Mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return Mutex_.try_lock(); }

 private:
  std::recursive_mutex Mutex_;
};
