#pragma once
// Hand-over of owned objects between threads: TDataObject, the base of every
// queued object; TObjectChain, an owned run of them; and TObjectQueue, the
// locked chain with its event. Received packets, log lines and idle workers
// travel through them.

#include <cstdint>
#include <memory>

#include "base/event.h"
#include "base/recursive_lock.h"
#include "base/thread.h"
#include "base/thread_annotations.h"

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

// An owned run of queued objects, first to last, linked through Next: what a
// consumer has taken from a queue and not yet handled. Frees what is left
// when it goes. Not locked: one thread at a time.
class TObjectChain {
 public:
  TObjectChain() = default;
  ~TObjectChain() { Clear(); }
  TObjectChain(TObjectChain&& Other) noexcept;
  TObjectChain& operator=(TObjectChain&& Other) noexcept;

  bool Empty() const { return Head_ == nullptr; }
  // The first object, still owned by the chain; nullptr when empty.
  TDataObject* Front() const { return Head_; }
  // Appends Obj (taking ownership; nullptr is ignored).
  void PushBack(TDataObject* Obj);
  // Appends the chain that starts at First (as PopAll hands it), taking
  // ownership of every object in it.
  void Append(TDataObject* First);
  // The first object, unlinked; nullptr when empty.
  std::unique_ptr<TDataObject> PopFront();
  // The same, as the type the caller knows every object of the chain to be.
  template <class T>
  std::unique_ptr<T> PopFrontAs() {
    return std::unique_ptr<T>(static_cast<T*>(PopFront().release()));
  }
  // Hands the whole chain to the caller (first object, nullptr when empty).
  TDataObject* Release();
  // Frees every object.
  void Clear();

 private:
  TDataObject* Head_ = nullptr;
  TDataObject* Tail_ = nullptr;
};

// First-in first-out hand-over of owned objects between threads, with an
// optional manual-reset event that is signalled exactly while objects are
// queued.
//
// Thread contract: every operation is safe from any thread; each takes the
// queue's own lock. Producers Push; one consumer waits (WaitForEvent) and
// PopAll's.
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
  // chain (a TObjectChain takes it over; FreeChain frees it).
  TDataObject* PopAll();
  static void FreeChain(TDataObject* First);

  // Appends Thread to the queue's chain of threads, signalling the event
  // when the queue was empty; PopAllThreads takes that chain.
  void PushThread(TThreadObject* Thread);
  TThreadObject* PopAllThreads();

 private:
  bool EmptyNoLock() const REQUIRES(this) { return Chain_.Empty() && ThreadHead_ == nullptr; }

  TObjectChain Chain_ GUARDED_BY(this);
  TThreadObject* ThreadHead_ GUARDED_BY(this) = nullptr;
  TThreadObject* ThreadTail_ GUARDED_BY(this) = nullptr;
  // Shared so that a waiter outlives CloseEvent.
  std::shared_ptr<cv::TEvent> Event_ GUARDED_BY(this);
};
