/*
 * A chain of TDataObject linked through Next, and a locked queue built on it that also keeps a
 * chain of TThreadObject and an optional event. Push and PushThread set the event when the queue
 * goes from empty to non-empty. PopAll and PopAllThreads hand back a whole chain and reset the
 * event once the queue is empty. A chain owns its objects and frees them through FreeChain; a
 * chain taken out with Release or PopAll is the caller's to free.
 */
#include "base/object_queue.h"

#include <utility>

// ---------------------------------------------------------------- TObjectChain

TObjectChain::TObjectChain(TObjectChain&& Other) noexcept
    : Head_(std::exchange(Other.Head_, nullptr)), Tail_(std::exchange(Other.Tail_, nullptr)) {}

TObjectChain& TObjectChain::operator=(TObjectChain&& Other) noexcept {
  if (this != &Other) {
    Clear();
    Head_ = std::exchange(Other.Head_, nullptr);
    Tail_ = std::exchange(Other.Tail_, nullptr);
  }
  return *this;
}

void TObjectChain::PushBack(TDataObject* Obj) {
  if (Obj == nullptr) return;
  // Cutting Obj's old link keeps a stale Next from pulling other objects into this chain.
  Obj->Next = nullptr;
  (Tail_ != nullptr ? Tail_->Next : Head_) = Obj;
  Tail_ = Obj;
}

void TObjectChain::Append(TDataObject* First) {
  if (First == nullptr) return;
  (Tail_ != nullptr ? Tail_->Next : Head_) = First;
  Tail_ = First;
  while (Tail_->Next != nullptr) Tail_ = Tail_->Next;
}

std::unique_ptr<TDataObject> TObjectChain::PopFront() {
  TDataObject* first = Head_;
  if (first == nullptr) return nullptr;
  Head_ = first->Next;
  // Clearing Tail_ with the last object keeps PushBack from linking onto an object the caller now
  // owns.
  if (Head_ == nullptr) Tail_ = nullptr;
  first->Next = nullptr;
  return std::unique_ptr<TDataObject>(first);
}

TDataObject* TObjectChain::Release() {
  Tail_ = nullptr;
  return std::exchange(Head_, nullptr);
}

void TObjectChain::Clear() { TObjectQueue::FreeChain(Release()); }

// ---------------------------------------------------------------- TObjectQueue

TObjectQueue::~TObjectQueue() {
  // The objects are moved out under the lock and deleted only when chain leaves scope, after the
  // guard has gone.
  TObjectChain chain;  // freed after the lock is released
  cv::TLockGuard guard(*this);
  chain = std::move(Chain_);
  ThreadHead_ = ThreadTail_ = nullptr;
  if (Event_) Event_->SetEvent();  // release a waiter still holding it
  Event_.reset();
}

void TObjectQueue::CreateEvent() {
  cv::TLockGuard guard(*this);
  if (!Event_) Event_ = std::make_shared<cv::TEvent>(true, false);
}

void TObjectQueue::CloseEvent() {
  TObjectChain chain;  // freed after the lock is released
  cv::TLockGuard guard(*this);
  if (!Event_) return;
  Event_->SetEvent();
  Event_.reset();
  // Closing also discards what is queued; with no event, nothing is touched.
  chain = std::move(Chain_);
}

bool TObjectQueue::HasEvent() {
  cv::TLockGuard guard(*this);
  return Event_ != nullptr;
}

bool TObjectQueue::WaitForEvent(std::uint32_t TimeoutMs) {
  std::shared_ptr<cv::TEvent> event;
  {
    cv::TLockGuard guard(*this);
    // A shared copy keeps the event alive through the wait even if CloseEvent or the destructor
    // drops it meanwhile.
    event = Event_;
  }
  if (!event) return false;
  // False on a timeout or any result other than signaled.
  return event->WaitFor(TimeoutMs) == cv::TWaitResult::wrSignaled;
}

void TObjectQueue::Push(TDataObject* Obj) {
  if (Obj == nullptr) return;
  cv::TLockGuard guard(*this);
  const bool wasEmpty = EmptyNoLock();
  Chain_.PushBack(Obj);
  // Only the empty-to-non-empty change signals, which is enough because consumers take everything
  // with PopAll.
  if (wasEmpty && Event_) Event_->SetEvent();
}

TDataObject* TObjectQueue::PopAll() {
  cv::TLockGuard guard(*this);
  TDataObject* first = Chain_.Release();
  if (Event_ && EmptyNoLock()) Event_->ResetEvent();
  return first;
}

void TObjectQueue::FreeChain(TDataObject* First) {
  while (First != nullptr) {
    TDataObject* next = First->Next;
    delete First;  // the queue owns its objects through their intrusive Next links
    First = next;
  }
}

void TObjectQueue::PushThread(TThreadObject* Thread) {
  if (Thread == nullptr) return;
  cv::TLockGuard guard(*this);
  Thread->NextThread = nullptr;
  const bool wasEmpty = EmptyNoLock();
  if (ThreadTail_ != nullptr) {
    ThreadTail_->NextThread = Thread;
  } else {
    ThreadHead_ = Thread;
  }
  ThreadTail_ = Thread;
  if (wasEmpty && Event_) Event_->SetEvent();
}

TThreadObject* TObjectQueue::PopAllThreads() {
  cv::TLockGuard guard(*this);
  TThreadObject* first = ThreadHead_;
  ThreadHead_ = ThreadTail_ = nullptr;
  if (Event_ && EmptyNoLock()) Event_->ResetEvent();
  return first;
}
