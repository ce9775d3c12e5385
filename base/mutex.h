#pragma once
// cv::TMutex, a plain (not re-entrant) lock that the thread-safety analysis
// knows as a lock: the socket engine's id-table lock.
//
// Thread contract: safe from any thread; a thread that holds it must not take
// it again.

#include <mutex>

#include "base/thread_annotations.h"

namespace cv {

class CAPABILITY("mutex") TMutex {
 public:
  TMutex() = default;
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  void lock() ACQUIRE() { Mutex_.lock(); }
  void unlock() RELEASE() { Mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return Mutex_.try_lock(); }

 private:
  std::mutex Mutex_;
};

}  // namespace cv
