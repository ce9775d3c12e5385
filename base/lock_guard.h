#pragma once
// cv::TLockGuard, the scoped hold of a lock that the thread-safety analysis
// understands (see base/thread_annotations.h); every library holds its
// TQRSync, cv::TMutex and locked lists with it.
//
// Thread contract: a guard belongs to the thread that made it.

#include <mutex>

#include "base/thread_annotations.h"

namespace cv {

// Holds Lock from construction to destruction, as std::lock_guard does, for
// any lock with lock() and unlock() (TQRSync and its descendants, cv::TMutex,
// TSyncStringList, TSyncObjectList).
template <class TLockable>
class SCOPED_CAPABILITY TLockGuard {
 public:
  explicit TLockGuard(TLockable& Lock) ACQUIRE(Lock) : Lock_(Lock) { Lock.lock(); }
  // Takes over a hold the caller already has (after a successful try_lock).
  TLockGuard(TLockable& Lock, std::adopt_lock_t) REQUIRES(Lock) : Lock_(Lock) {}
  ~TLockGuard() RELEASE() { Lock_.unlock(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TLockable& Lock_;
};

}  // namespace cv
