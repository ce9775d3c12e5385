#pragma once
// A string list and a pointer list that carry a lock: request texts, the song
// queue and the seat's received lists.

#include <string>
#include <vector>

#include "base/recursive_lock.h"

// A list of strings carrying a lock. No operation locks by itself: users
// take Lock()/Unlock() (or a std::lock_guard) around each use. Index errors
// throw std::out_of_range.
class TSyncStringList {
 public:
  TSyncStringList() = default;
  virtual ~TSyncStringList() = default;
  TSyncStringList(const TSyncStringList&) = delete;
  TSyncStringList& operator=(const TSyncStringList&) = delete;

  void Lock() { Sync.Lock(); }
  void Unlock() { Sync.Unlock(); }
  void lock() { Sync.Lock(); }
  void unlock() { Sync.Unlock(); }

  int Count() const { return static_cast<int>(Items.size()); }
  int Add(const std::string& S);  // index of the new string
  void Insert(int Index, const std::string& S);
  void Delete(int Index);
  void Clear() { Items.clear(); }
  const std::string& Get(int Index) const;
  void Put(int Index, const std::string& S);
  int IndexOf(const std::string& S) const;  // exact match, -1 when absent

  std::vector<std::string> Items;
  TQRSync Sync;
};

// A list of pointers carrying a lock, as TSyncStringList. Does not own the
// items.
class TSyncList {
 public:
  TSyncList() = default;
  virtual ~TSyncList() = default;
  TSyncList(const TSyncList&) = delete;
  TSyncList& operator=(const TSyncList&) = delete;

  void Lock() { Sync.Lock(); }
  void Unlock() { Sync.Unlock(); }
  void lock() { Sync.Lock(); }
  void unlock() { Sync.Unlock(); }

  int Count() const { return static_cast<int>(Items.size()); }
  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  int Remove(void* Item);  // index it had, -1 when absent
  void Clear() { Items.clear(); }
  void* Get(int Index) const;
  template <class T>
  T* ItemAs(int Index) const {
    return static_cast<T*>(Get(Index));
  }
  void Put(int Index, void* Item);
  int IndexOf(void* Item) const;

  std::vector<void*> Items;
  TQRSync Sync;
};
