#pragma once
// Hand-over of owned objects between threads: TDataObject, the base of every
// queued object, and TObjectQueue, the locked chain with its event. Received
// packets, log lines and idle workers travel through them.

#include <cstdint>
#include <memory>

#include "base/event.h"
#include "base/recursive_lock.h"
#include "base/thread.h"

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
