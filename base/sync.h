#pragma once
// Thread-safety building blocks used throughout both programs: a re-entrant
// lock base, events and a thread class standing in for the platform's, a
// locked queue of owned objects, two locked maps that also keep their values
// in insertion order, and a string list and a pointer list carrying a lock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/hash_line.h"
#include "base/double_list.h"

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

namespace cv {

constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

enum class TWaitResult { wrSignaled, wrTimeout };

// An event as the platform had it: a manual-reset event stays signalled until
// ResetEvent; an auto-reset event releases one waiter and resets itself.
// Safe from any thread. Waits use the real (steady) clock.
class TEvent {
 public:
  explicit TEvent(bool ManualReset = true, bool InitialState = false);
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // Waits up to TimeoutMs milliseconds (INFINITE: no limit).
  TWaitResult WaitFor(std::uint32_t TimeoutMs);
  bool IsSignaled();

 private:
  std::mutex Mutex_;
  std::condition_variable Cond_;
  bool ManualReset_;
  bool Signaled_;
};

// A thread whose work is the virtual Execute. Built in two phases: the
// constructor only prepares, Start() launches Execute on a new thread, so a
// derived class is complete before its Execute can run. After Execute returns
// DoTerminate runs on the same thread.
//
// Thread contract: Start, Terminate, Terminated, Finished and WaitFor may be
// called from any thread; WaitFor must not be called from the thread itself
// (it throws std::logic_error). The owner calls Terminate and WaitFor before
// destroying the object (a derived destructor should do it first thing): the
// base destructor joins a thread still running only as a last resort, when
// the derived parts are already gone. The object is never destroyed from its
// own thread.
class TThread {
 public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Launches Execute once; later calls do nothing. Throws std::system_error
  // when no thread can be made.
  void Start();
  // Asks Execute to end; it polls Terminated().
  void Terminate() { Terminated_.store(true); }
  bool Terminated() const { return Terminated_.load(); }
  bool Started() const { return Started_.load(); }
  bool Finished() const { return Finished_.load(); }
  // Waits until the thread has ended and returns ReturnValue(); returns at
  // once when it was never started.
  int WaitFor();
  int ReturnValue() const { return ReturnValue_.load(); }

 protected:
  virtual void Execute() = 0;
  virtual void DoTerminate() {}
  void SetReturnValue(int Value) { ReturnValue_.store(Value); }

 private:
  void Run();

  std::mutex JoinMutex_;
  std::thread Thread_;
  std::atomic<std::thread::id> OwnId_{};
  std::atomic<bool> Started_{false};
  std::atomic<bool> Terminated_{false};
  std::atomic<bool> Finished_{false};
  std::atomic<int> ReturnValue_{0};
};

}  // namespace cv

// A queued object: the base of everything handed over through a
// TObjectQueue. Destroyed through this base.
class TDataObject {
 public:
  TDataObject() = default;
  virtual ~TDataObject() = default;
  TDataObject(const TDataObject&) = delete;
  TDataObject& operator=(const TDataObject&) = delete;

  TDataObject* Next = nullptr;  // the queue's link; nullptr when last
};

// A thread that can wait in a TObjectQueue (idle workers of a pool).
class TThreadObject : public cv::TThread {
 public:
  TThreadObject* NextThread = nullptr;
};

// First-in first-out hand-over of owned objects between threads, with an
// optional manual-reset event that is signalled exactly while objects are
// queued.
//
// Thread contract: every operation is safe from any thread. Producers Push;
// one consumer waits (WaitForEvent) and PopAll's.
// Ownership: the queue owns every TDataObject pushed until PopAll hands the
// chain to the caller; it frees what is left on CloseEvent and destruction.
// Threads pushed with PushThread are never owned or freed by the queue.
class TObjectQueue : public TQRSync {
 public:
  TObjectQueue() = default;
  ~TObjectQueue() override;

  // Gives the queue a manual-reset event, not signalled, when it has none.
  void CreateEvent();
  // Removes the event (waking any waiter) and frees every queued object;
  // does nothing when there is no event.
  void CloseEvent();
  bool HasEvent();
  // Waits up to TimeoutMs for the event. False on time-out, and at once when
  // the queue has no event.
  bool WaitForEvent(std::uint32_t TimeoutMs);

  // Appends Obj (the queue takes ownership; nullptr is ignored) and signals
  // the event when the queue was empty.
  void Push(TDataObject* Obj);
  // The whole chain (nullptr when empty), first object first, linked through
  // Next; the queue is left empty and its event reset. The caller owns the
  // chain (FreeChain frees it).
  TDataObject* PopAll();
  static void FreeChain(TDataObject* First);

  // Appends Thread to the queue's chain of threads, signalling the event
  // when the queue was empty; PopAllThreads takes that chain.
  void PushThread(TThreadObject* Thread);
  TThreadObject* PopAllThreads();

 private:
  bool EmptyNoLock() const { return Head_ == nullptr && ThreadHead_ == nullptr; }

  TDataObject* Head_ = nullptr;
  TDataObject* Tail_ = nullptr;
  TThreadObject* ThreadHead_ = nullptr;
  TThreadObject* ThreadTail_ = nullptr;
  std::shared_ptr<cv::TEvent> Event_;  // shared so a waiter outlives CloseEvent
};

// Integer key -> value map that also keeps its values in insertion order in
// List. Does not own the values.
//
// Thread contract: Add, Find and Remove take the map's lock (TQRSync) and
// then the table's; the NoLock operations are for a caller that holds the
// map's lock and combines several steps. Readers of List hold the map's lock.
class TIntHashList : public TQRSync {
 public:
  TIntHashList();
  ~TIntHashList() override = default;

  bool Add(int Key, void* Value);  // False (and no change) when Key is present
  void* Find(int Key);             // nullptr when absent
  void* FindNoLock(int Key);
  void Remove(int Key, void* Value);
  void RemoveNoLock(int Key, void* Value);
  // Removes Key and List item Index, for a caller walking List by index.
  void DeleteNoLock(int Key, int Index);

  TIntHashLine Hash;
  TDoubleList List;
};

// String key (exact bytes) -> value map; otherwise as TIntHashList.
class TStrHashList : public TQRSync {
 public:
  TStrHashList();
  ~TStrHashList() override = default;

  bool Add(const std::string& Key, void* Value);
  // nullptr when absent; a key blank after trimming is never found.
  void* Find(const std::string& Key);
  void RemoveNoLock(const std::string& Key, void* Value);
  void DeleteNoLock(const std::string& Key, int Index);

  THashLineClass Hash;
  TDoubleList List;
};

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
