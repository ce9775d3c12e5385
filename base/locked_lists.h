#pragma once
// A string list and a pointer list that carry a lock: request texts, the song
// queue and the seat's received lists.

#include <string>
#include <vector>

#include "base/recursive_lock.h"
#include "base/thread_annotations.h"

// A list of strings carrying a lock. No operation locks by itself: users
// hold the list (cv::TLockGuard, or Lock()/Unlock()) around each use, and the
// analysis knows the list itself as the lock. Index errors throw
// std::out_of_range.
class CAPABILITY("mutex") TSyncStringList {
 public:
  TSyncStringList() = default;
  virtual ~TSyncStringList() = default;
  TSyncStringList(const TSyncStringList&) = delete;
  TSyncStringList& operator=(const TSyncStringList&) = delete;

  // The hold is Sync's, which the analysis knows under the list's name.
  void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { Sync.Lock(); }
  void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { Sync.Unlock(); }
  void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { Sync.Lock(); }
  void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { Sync.Unlock(); }

  int Count() const REQUIRES(this) { return static_cast<int>(Items.size()); }
  int Add(const std::string& S) REQUIRES(this);  // index of the new string
  void Insert(int Index, const std::string& S) REQUIRES(this);
  void Delete(int Index) REQUIRES(this);
  void Clear() REQUIRES(this) { Items.clear(); }
  const std::string& Get(int Index) const REQUIRES(this);
  void Put(int Index, const std::string& S) REQUIRES(this);
  int IndexOf(const std::string& S) const REQUIRES(this);  // exact match, -1 when absent

  std::vector<std::string> Items GUARDED_BY(this);
  TQRSync Sync;
};

// A list of pointers carrying a lock, as TSyncStringList. Does not own the
// items.
class CAPABILITY("mutex") TSyncList {
 public:
  TSyncList() = default;
  virtual ~TSyncList() = default;
  TSyncList(const TSyncList&) = delete;
  TSyncList& operator=(const TSyncList&) = delete;

  // The hold is Sync's, which the analysis knows under the list's name.
  void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { Sync.Lock(); }
  void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { Sync.Unlock(); }
  void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { Sync.Lock(); }
  void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { Sync.Unlock(); }

  int Count() const REQUIRES(this) { return static_cast<int>(Items.size()); }
  int Add(void* Item) REQUIRES(this);
  void Insert(int Index, void* Item) REQUIRES(this);
  void Delete(int Index) REQUIRES(this);
  int Remove(void* Item) REQUIRES(this);  // index it had, -1 when absent
  void Clear() REQUIRES(this) { Items.clear(); }
  void* Get(int Index) const REQUIRES(this);
  template <class T>
  T* ItemAs(int Index) const REQUIRES(this) {
    return static_cast<T*>(Get(Index));
  }
  void Put(int Index, void* Item) REQUIRES(this);
  int IndexOf(void* Item) const REQUIRES(this);

  std::vector<void*> Items GUARDED_BY(this);
  TQRSync Sync;
};
