#pragma once
// TQRSync, the re-entrant lock every synchronised container of both programs
// derives from or carries.

#include <mutex>

// A re-entrant lock to derive from. lock()/unlock() let std::lock_guard and
// std::unique_lock work with it. Safe from any thread.
class TQRSync {
 public:
  TQRSync() = default;
  virtual ~TQRSync() = default;
  TQRSync(const TQRSync&) = delete;
  TQRSync& operator=(const TQRSync&) = delete;

  void Lock() { Mutex_.lock(); }
  void Unlock() { Mutex_.unlock(); }
  void lock() { Mutex_.lock(); }
  void unlock() { Mutex_.unlock(); }
  bool try_lock() { return Mutex_.try_lock(); }

 private:
  std::recursive_mutex Mutex_;
};
