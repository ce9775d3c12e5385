#pragma once
// Lists that carry a lock: request texts, the song queue and the seat's
// received lists.

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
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

// A list of T carrying a lock, as TSyncStringList, that owns its items: an item lives from the
// Add or Insert that hands it over to the Delete, Clear or Truncate that frees it (or the Extract
// that hands it back), and the list frees whatever it still holds when it goes. Get lends an
// item: the pointer is good while the caller holds the list and nobody frees that item.
template <class T>
class CAPABILITY("mutex") TSyncObjectList {
 public:
  TSyncObjectList() = default;
  ~TSyncObjectList() NO_THREAD_SAFETY_ANALYSIS { FreeFromEnd(0); }
  TSyncObjectList(const TSyncObjectList&) = delete;
  TSyncObjectList& operator=(const TSyncObjectList&) = delete;

  void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { Sync.Lock(); }
  void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { Sync.Unlock(); }
  void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS { Sync.Lock(); }
  void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS { Sync.Unlock(); }

  int Count() const REQUIRES(this) { return static_cast<int>(Items.size()); }
  // Index of the new item.
  int Add(std::unique_ptr<T> Item) REQUIRES(this) {
    Items.push_back(std::move(Item));
    return Count() - 1;
  }
  void Insert(int Index, std::unique_ptr<T> Item) REQUIRES(this) {
    Check(Index, true);
    Items.insert(Items.begin() + Index, std::move(Item));
  }
  T* Get(int Index) const REQUIRES(this) {
    Check(Index, false);
    return Items[size_t(Index)].get();
  }
  // Frees the item at Index.
  void Delete(int Index) REQUIRES(this) { Extract(Index); }
  // Removes the item at Index and hands it to the caller.
  std::unique_ptr<T> Extract(int Index) REQUIRES(this) {
    Check(Index, false);
    std::unique_ptr<T> item = std::move(Items[size_t(Index)]);
    Items.erase(Items.begin() + Index);
    return item;
  }
  // Frees every item from the last to the first.
  void Clear() REQUIRES(this) { FreeFromEnd(0); }
  // Frees the items from the last down to Count, leaving the first Count (no-op when the list
  // is not longer than Count).
  void Truncate(int Count) REQUIRES(this) { FreeFromEnd(Count < 0 ? 0 : size_t(Count)); }
  // -1 when the list does not hold Item.
  int IndexOf(const T* Item) const REQUIRES(this) {
    for (size_t i = 0; i < Items.size(); ++i) {
      if (Items[i].get() == Item) return static_cast<int>(i);
    }
    return -1;
  }

  std::vector<std::unique_ptr<T>> Items GUARDED_BY(this);
  TQRSync Sync;

 private:
  void Check(int Index, bool AllowEnd) const REQUIRES(this) {
    const long long limit = static_cast<long long>(Items.size()) + (AllowEnd ? 1 : 0);
    if (Index < 0 || Index >= limit) throw std::out_of_range("list index out of bounds");
  }
  void FreeFromEnd(size_t Keep) REQUIRES(this) {
    while (Items.size() > Keep) Items.pop_back();
  }
};
