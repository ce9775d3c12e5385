/*
 * Implements the synchronisation types. TEvent is a flag guarded by a mutex, with a condition
 * variable for waiters. TThread runs Run on a std::thread: Execute, then DoTerminate, then
 * Finished. TObjectQueue keeps singly linked chains under its own re-entrant lock; its event is
 * set when the queue goes from empty to non-empty and reset when PopAll or PopAllThreads drains
 * it. The hash lists keep the table and List in step under the map's lock, and the sync lists
 * check every index against their vector.
 */
#include "base/sync.h"

#include <chrono>
#include <stdexcept>
#include <system_error>

namespace cv {

// ----------------------------------------------------------------------- TEvent

TEvent::TEvent(bool ManualReset, bool InitialState) : ManualReset_(ManualReset), Signaled_(InitialState) {}

// The flag is set under the mutex and waiters are notified after it is released. A manual-reset
// event wakes every waiter, an auto-reset event wakes one.
void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> guard(Mutex_);
    Signaled_ = true;
  }
  if (ManualReset_) {
    Cond_.notify_all();
  } else {
    Cond_.notify_one();
  }
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> guard(Mutex_);
  Signaled_ = false;
}

bool TEvent::IsSignaled() {
  std::lock_guard<std::mutex> guard(Mutex_);
  return Signaled_;
}

TWaitResult TEvent::WaitFor(std::uint32_t TimeoutMs) {
  std::unique_lock<std::mutex> lock(Mutex_);
  auto signaled = [this] { return Signaled_; };
  // The predicate makes a waiter that wakes spuriously go back to waiting until Signaled_ is true.
  if (TimeoutMs == INFINITE) {
    Cond_.wait(lock, signaled);
  } else if (!Cond_.wait_for(lock, std::chrono::milliseconds(TimeoutMs), signaled)) {
    return TWaitResult::wrTimeout;
  }
  // An auto-reset event is consumed by the waiter that passes, so one SetEvent lets one waiter
  // through.
  if (!ManualReset_) Signaled_ = false;
  return TWaitResult::wrSignaled;
}

// ---------------------------------------------------------------------- TThread

TThread::~TThread() {
  // Last resort: the owner should have ended the thread while the derived
  // object still existed.
  Terminate();
  std::lock_guard<std::mutex> guard(JoinMutex_);
  if (!Thread_.joinable()) return;
  // A thread cannot join itself, so a thread destroyed from its own Execute or DoTerminate is
  // detached instead.
  if (OwnId_.load() == std::this_thread::get_id()) {
    Thread_.detach();  // destroyed from its own Execute or DoTerminate
  } else {
    Thread_.join();
  }
}

void TThread::Start() {
  std::lock_guard<std::mutex> guard(JoinMutex_);
  if (Started_.load()) return;
  // Both the launch and Started_ are under JoinMutex_, so two Start calls create only one thread.
  Thread_ = std::thread(&TThread::Run, this);
  Started_.store(true);
}

void TThread::Run() {
  // OwnId_ is stored first so that WaitFor and the destructor can recognise calls made from this
  // thread.
  OwnId_.store(std::this_thread::get_id());
  Execute();
  DoTerminate();
  Finished_.store(true);
}

int TThread::WaitFor() {
  if (OwnId_.load() == std::this_thread::get_id()) {
    throw std::logic_error("TThread::WaitFor called from the thread itself");
  }
  std::lock_guard<std::mutex> guard(JoinMutex_);
  // Only the first call joins; later calls find the thread no longer joinable and return the
  // stored value.
  if (Thread_.joinable()) Thread_.join();
  return ReturnValue_.load();
}

}  // namespace cv

// ----------------------------------------------------------------- TObjectQueue

TObjectQueue::~TObjectQueue() {
  TDataObject* chain;
  {
    std::lock_guard<TQRSync> guard(*this);
    // The chain is taken under the lock and freed after it is released, so object destructors run
    // without the queue's lock held. The thread chain is dropped, not freed.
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
    // A waiter still holds its own copy of the event from WaitForEvent, so it wakes here and the
    // event lives until that copy goes.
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
    // The event is copied under the lock and waited on outside it, so Push can take the lock
    // meanwhile.
    event = Event_;
  }
  if (!event) return false;
  return event->WaitFor(TimeoutMs) == cv::TWaitResult::wrSignaled;
}

void TObjectQueue::Push(TDataObject* Obj) {
  if (Obj == nullptr) return;
  std::lock_guard<TQRSync> guard(*this);
  // The link is cleared because the object may still hold a link from an earlier chain.
  Obj->Next = nullptr;
  // Both chains count. The event is signalled only on the empty-to-non-empty change; being
  // manual-reset, it stays set for later pushes.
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
  // The event is reset only when the thread chain is empty too: with a thread still queued it
  // stays signalled.
  if (Event_ && EmptyNoLock()) Event_->ResetEvent();
  return first;
}

void TObjectQueue::FreeChain(TDataObject* First) {
  while (First != nullptr) {
    TDataObject* next = First->Next;
    // Each object is deleted through TDataObject's virtual destructor.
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
  // As in Push, the event is signalled only when both chains were empty.
  if (wasEmpty && Event_) Event_->SetEvent();
}

TThreadObject* TObjectQueue::PopAllThreads() {
  std::lock_guard<TQRSync> guard(*this);
  TThreadObject* first = ThreadHead_;
  ThreadHead_ = ThreadTail_ = nullptr;
  if (Event_ && EmptyNoLock()) Event_->ResetEvent();
  return first;
}

// ------------------------------------------------------------------ TIntHashList

TIntHashList::TIntHashList() : Hash(1024), List(nullptr) {}

bool TIntHashList::Add(int Key, void* Value) {
  std::lock_guard<TQRSync> guard(*this);
  // The table is checked first, so List is appended only for a new key; a duplicate changes
  // neither.
  if (!Hash.Add(Key, Value)) return false;
  List.Add(Value);
  return true;
}

void* TIntHashList::Find(int Key) {
  std::lock_guard<TQRSync> guard(*this);
  return FindNoLock(Key);
}

void* TIntHashList::FindNoLock(int Key) {
  void* value;
  Hash.Find(Key, value);
  return value;
}

void TIntHashList::Remove(int Key, void* Value) {
  std::lock_guard<TQRSync> guard(*this);
  RemoveNoLock(Key, Value);
}

void TIntHashList::RemoveNoLock(int Key, void* Value) {
  // Value is needed because List removes by pointer.
  Hash.Remove(Key);
  List.Remove(Value);
}

void TIntHashList::DeleteNoLock(int Key, int Index) {
  // Removing by index spares a search of List for a caller that is already walking it by index.
  Hash.Remove(Key);
  List.Delete(Index);
}

// ------------------------------------------------------------------ TStrHashList

TStrHashList::TStrHashList() : Hash(1024), List(nullptr) {}

bool TStrHashList::Add(const std::string& Key, void* Value) {
  std::lock_guard<TQRSync> guard(*this);
  if (!Hash.Add(Key, Value)) return false;
  List.Add(Value);
  return true;
}

void* TStrHashList::Find(const std::string& Key) {
  std::lock_guard<TQRSync> guard(*this);
  void* value;
  Hash.Find(Key, value);
  return value;
}

void TStrHashList::RemoveNoLock(const std::string& Key, void* Value) {
  Hash.Remove(Key);
  List.Remove(Value);
}

void TStrHashList::DeleteNoLock(const std::string& Key, int Index) {
  Hash.Remove(Key);
  List.Delete(Index);
}

// ------------------------------------------------------- TSyncStringList, TSyncList

namespace {

void CheckIndex(int Index, std::size_t Size, bool AllowEnd) {
  // AllowEnd lets Insert take Index == Size, to append: with Size 3, Insert accepts 0..3 and the
  // others accept 0..2.
  const auto limit = static_cast<long long>(Size) + (AllowEnd ? 1 : 0);
  if (Index < 0 || Index >= limit) throw std::out_of_range("list index out of bounds");
}

}  // namespace

int TSyncStringList::Add(const std::string& S) {
  Items.push_back(S);
  return Count() - 1;
}

void TSyncStringList::Insert(int Index, const std::string& S) {
  CheckIndex(Index, Items.size(), true);
  Items.insert(Items.begin() + Index, S);
}

void TSyncStringList::Delete(int Index) {
  CheckIndex(Index, Items.size(), false);
  Items.erase(Items.begin() + Index);
}

const std::string& TSyncStringList::Get(int Index) const {
  CheckIndex(Index, Items.size(), false);
  return Items[Index];
}

void TSyncStringList::Put(int Index, const std::string& S) {
  CheckIndex(Index, Items.size(), false);
  Items[Index] = S;
}

int TSyncStringList::IndexOf(const std::string& S) const {
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Items[i] == S) return static_cast<int>(i);
  }
  return -1;
}

int TSyncList::Add(void* Item) {
  Items.push_back(Item);
  return Count() - 1;
}

void TSyncList::Insert(int Index, void* Item) {
  CheckIndex(Index, Items.size(), true);
  Items.insert(Items.begin() + Index, Item);
}

void TSyncList::Delete(int Index) {
  CheckIndex(Index, Items.size(), false);
  Items.erase(Items.begin() + Index);
}

int TSyncList::Remove(void* Item) {
  const int i = IndexOf(Item);
  // Only the first occurrence is removed.
  if (i >= 0) Items.erase(Items.begin() + i);
  return i;
}

void* TSyncList::Get(int Index) const {
  CheckIndex(Index, Items.size(), false);
  return Items[Index];
}

void TSyncList::Put(int Index, void* Item) {
  CheckIndex(Index, Items.size(), false);
  Items[Index] = Item;
}

int TSyncList::IndexOf(void* Item) const {
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Items[i] == Item) return static_cast<int>(i);
  }
  return -1;
}
