#include "base/object_queue.h"

#include <mutex>

TObjectQueue::~TObjectQueue() {
  TDataObject* chain;
  {
    std::lock_guard<TQRSync> guard(*this);
    chain = Head_;
    Head_ = Tail_ = nullptr;
    ThreadHead_ = ThreadTail_ = nullptr;
    if (Event_) Event_->SetEvent();  // release a waiter still holding it
    Event_.reset();
  }
  FreeChain(chain);
}

void TObjectQueue::CreateEvent() {
  std::lock_guard<TQRSync> guard(*this);
  if (!Event_) Event_ = std::make_shared<cv::TEvent>(true, false);
}

void TObjectQueue::CloseEvent() {
  TDataObject* chain = nullptr;
  {
    std::lock_guard<TQRSync> guard(*this);
    if (!Event_) return;
    Event_->SetEvent();
    Event_.reset();
    chain = Head_;
    Head_ = Tail_ = nullptr;
  }
  FreeChain(chain);
}

bool TObjectQueue::HasEvent() {
  std::lock_guard<TQRSync> guard(*this);
  return Event_ != nullptr;
}

bool TObjectQueue::WaitForEvent(std::uint32_t TimeoutMs) {
  std::shared_ptr<cv::TEvent> event;
  {
    std::lock_guard<TQRSync> guard(*this);
    event = Event_;
  }
  if (!event) return false;
  return event->WaitFor(TimeoutMs) == cv::TWaitResult::wrSignaled;
}

void TObjectQueue::Push(TDataObject* Obj) {
  if (Obj == nullptr) return;
  std::lock_guard<TQRSync> guard(*this);
  Obj->Next = nullptr;
  const bool wasEmpty = EmptyNoLock();
  if (Tail_ != nullptr) {
    Tail_->Next = Obj;
  } else {
    Head_ = Obj;
  }
  Tail_ = Obj;
  if (wasEmpty && Event_) Event_->SetEvent();
}

TDataObject* TObjectQueue::PopAll() {
  std::lock_guard<TQRSync> guard(*this);
  TDataObject* first = Head_;
  Head_ = Tail_ = nullptr;
  if (Event_ && EmptyNoLock()) Event_->ResetEvent();
  return first;
}

void TObjectQueue::FreeChain(TDataObject* First) {
  while (First != nullptr) {
    TDataObject* next = First->Next;
    delete First;
    First = next;
  }
}

void TObjectQueue::PushThread(TThreadObject* Thread) {
  if (Thread == nullptr) return;
  std::lock_guard<TQRSync> guard(*this);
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
  std::lock_guard<TQRSync> guard(*this);
  TThreadObject* first = ThreadHead_;
  ThreadHead_ = ThreadTail_ = nullptr;
  if (Event_ && EmptyNoLock()) Event_->ResetEvent();
  return first;
}
