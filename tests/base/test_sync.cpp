/*
 * Checks the threading helpers: a reentrant lock, manual and auto reset events, a thread class
 * with start, terminate and wait, and the object queue that carries chains of objects linked
 * through Next. It also covers the chain a consumer keeps between takes, and maps and lists that
 * carry their own lock. Objects that count or record their own destruction show which call frees
 * what and in which order. The tests with real threads wait on shared counters with yields, or on
 * long timeouts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/recursive_lock.h"
#include "base/event.h"
#include "base/thread.h"
#include "base/object_queue.h"
#include "base/locked_maps.h"
#include "base/locked_lists.h"
#include "base/lock_guard.h"

namespace {

// Turns small integers into distinct pointer values for map entries; none of them is ever
// dereferenced.
void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }

// Counts destructions, which reach it only through the base's virtual destructor.
struct Tracked : TDataObject {
  explicit Tracked(int id, std::atomic<int>* dead = nullptr) : Id(id), Dead(dead) {}
  ~Tracked() override {
    if (Dead) ++*Dead;
  }
  int Id;
  std::atomic<int>* Dead;
};

// Walks a chain through Next and collects the ids, treating every object as a Tracked.
std::vector<int> Ids(TDataObject* chain) {
  std::vector<int> ids;
  for (; chain != nullptr; chain = chain->Next) ids.push_back(static_cast<Tracked*>(chain)->Id);
  return ids;
}

TEST(QRSync, IsReentrantAndExcludesOtherThreads) {
  TQRSync s;
  s.Lock();
  s.Lock();
  bool other = true;
  // try_lock runs on another thread, because on the owning thread a reentrant lock would succeed.
  std::thread([&] { other = s.try_lock(); }).join();
  EXPECT_FALSE(other);
  s.Unlock();
  s.Unlock();
  // After as many unlocks as locks, another thread can take the lock.
  std::thread([&] {
    other = s.try_lock();
    if (other) s.unlock();
  }).join();
  EXPECT_TRUE(other);
}

TEST(Event, ManualResetStaysSignalled) {
  cv::TEvent e(true, false);
  EXPECT_EQ(e.WaitFor(1), cv::TWaitResult::wrTimeout);
  e.SetEvent();
  EXPECT_EQ(e.WaitFor(0), cv::TWaitResult::wrSignaled);
  EXPECT_EQ(e.WaitFor(0), cv::TWaitResult::wrSignaled);
  e.ResetEvent();
  EXPECT_EQ(e.WaitFor(0), cv::TWaitResult::wrTimeout);
  // Constructed with its initial state set, the event starts signalled.
  EXPECT_TRUE(cv::TEvent(true, true).IsSignaled());
}

TEST(Event, AutoResetReleasesOneWaiter) {
  cv::TEvent e(false, false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      if (e.WaitFor(30000) == cv::TWaitResult::wrSignaled) ++released;
    });
  }
  e.SetEvent();
  while (released.load() < 1) std::this_thread::yield();
  EXPECT_FALSE(e.IsSignaled()) << "the one released waiter reset it";
  // The second signal is taken by the other waiter only if the first left it waiting: had the
  // first signal released both, this one would find nobody and stay set.
  e.SetEvent();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 2);
  EXPECT_FALSE(e.IsSignaled());
}

TEST(Event, WaitTimesOutAfterAboutTheGivenTime) {
  cv::TEvent e;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(e.WaitFor(30), cv::TWaitResult::wrTimeout);
  // At least the timeout passes before wrTimeout; no upper bound is checked.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

class Counter : public cv::TThread {
 public:
  // Terminate, then WaitFor in the destructor, so the thread has finished before the members it
  // uses are destroyed.
  ~Counter() override {
    Terminate();
    WaitFor();
  }
  std::atomic<int> runs{0}, loops{0};
  std::thread::id doTerminateOn;
  std::thread::id executeOn;

 protected:
  void Execute() override {
    executeOn = std::this_thread::get_id();
    ++runs;
    while (!Terminated()) {
      ++loops;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Set after the loop ends; WaitFor returns it.
    SetReturnValue(42);
  }
  void DoTerminate() override { doTerminateOn = std::this_thread::get_id(); }
};

TEST(Thread, StartsOnceRunsUntilTerminatedAndReturnsItsValue) {
  Counter c;
  EXPECT_EQ(c.WaitFor(), 0);  // never started: returns at once
  EXPECT_FALSE(c.Started());
  c.Start();
  // A second Start is ignored, so runs stays 1.
  c.Start();
  while (c.loops.load() < 3) std::this_thread::yield();
  EXPECT_FALSE(c.Finished());
  c.Terminate();
  EXPECT_EQ(c.WaitFor(), 42);
  EXPECT_TRUE(c.Finished());
  EXPECT_EQ(c.runs.load(), 1);
  // DoTerminate runs on the thread that ran Execute, not on the one that called Terminate.
  EXPECT_EQ(c.doTerminateOn, c.executeOn);
  EXPECT_NE(c.executeOn, std::this_thread::get_id());
}

class SelfWaiter : public cv::TThread {
 public:
  // Waits, so that the thread ends before the object is destroyed.
  ~SelfWaiter() override { WaitFor(); }
  bool threw = false;

 protected:
  void Execute() override {
    try {
      // WaitFor from the thread itself throws std::logic_error instead of waiting for its own end.
      WaitFor();
    } catch (const std::logic_error&) {
      threw = true;
    }
  }
};

TEST(Thread, WaitForFromItselfIsRefused) {
  SelfWaiter t;
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(t.threw);
}

TEST(ObjectQueue, PushSignalsAndPopAllHandsOverTheChain) {
  TObjectQueue q;
  q.CreateEvent();
  EXPECT_FALSE(q.WaitForEvent(0));
  for (int i = 1; i <= 3; ++i) q.Push(new Tracked(i));
  EXPECT_TRUE(q.WaitForEvent(0));
  TDataObject* chain = q.PopAll();
  EXPECT_EQ(Ids(chain), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(q.WaitForEvent(0));  // reset by PopAll
  EXPECT_EQ(q.PopAll(), nullptr);
  TObjectQueue::FreeChain(chain);
}

TEST(ObjectQueue, WorksWithoutEvent) {
  TObjectQueue q;
  EXPECT_FALSE(q.HasEvent());
  q.Push(new Tracked(1));
  // A null push is ignored, so the chain holds only object 1.
  q.Push(nullptr);
  // With no event, WaitForEvent returns false after its timeout even though an object is queued.
  EXPECT_FALSE(q.WaitForEvent(50));
  TDataObject* chain = q.PopAll();
  EXPECT_EQ(Ids(chain), std::vector<int>{1});
  TObjectQueue::FreeChain(chain);
}

TEST(ObjectQueue, CloseEventFreesQueuedObjectsOnlyWhenThereWasAnEvent) {
  std::atomic<int> dead{0};
  TObjectQueue q;
  q.Push(new Tracked(1, &dead));
  // With no event, CloseEvent frees nothing: object 1 stays queued and is freed by the later
  // CloseEvent together with 2, giving 2 deaths.
  q.CloseEvent();
  EXPECT_EQ(dead.load(), 0);
  q.CreateEvent();
  q.Push(new Tracked(2, &dead));
  q.CloseEvent();
  EXPECT_EQ(dead.load(), 2);
  EXPECT_FALSE(q.HasEvent());
  EXPECT_EQ(q.PopAll(), nullptr);  // nothing left pointing at the freed objects
  // After the close the queue still takes and hands back objects, without an event.
  q.Push(new Tracked(3, &dead));
  TDataObject* chain = q.PopAll();
  EXPECT_EQ(Ids(chain), std::vector<int>{3});
  TObjectQueue::FreeChain(chain);
  EXPECT_EQ(dead.load(), 3);
}

TEST(ObjectQueue, DestructionFreesWhatIsQueued) {
  std::atomic<int> dead{0};
  {
    TObjectQueue q;
    q.CreateEvent();
    q.Push(new Tracked(1, &dead));
    q.Push(new Tracked(2, &dead));
  }
  // The destructor of the queue freed both queued objects.
  EXPECT_EQ(dead.load(), 2);
}

// What a consumer keeps between two takes from a queue: the chains it
// appends stay in order, and what it has not handled is freed with it.
TEST(ObjectChain, AppendsChainsInOrderAndFreesWhatIsLeft) {
  std::atomic<int> dead{0};
  {
    TObjectQueue q;
    for (int i = 1; i <= 2; ++i) q.Push(new Tracked(i, &dead));
    TObjectChain pending;
    pending.Append(q.PopAll());
    // Appending null changes nothing; the chain then holds 1 and 2, then 3, then the pushed 4.
    pending.Append(nullptr);
    q.Push(new Tracked(3, &dead));
    pending.Append(q.PopAll());
    pending.PushBack(new Tracked(4, &dead));
    // PopFrontAs takes ownership of the front object and cuts its Next, so resetting it frees
    // object 1 alone.
    std::unique_ptr<Tracked> first = pending.PopFrontAs<Tracked>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Id, 1);
    EXPECT_EQ(first->Next, nullptr);
    first.reset();
    EXPECT_EQ(dead.load(), 1);
    // Moving leaves the source empty, and Release hands the chain back without freeing it. Nothing
    // more dies until the block ends, when moved frees 2 to 5.
    TObjectChain moved = std::move(pending);
    EXPECT_TRUE(pending.Empty());
    TDataObject* rest = moved.Release();
    EXPECT_EQ(Ids(rest), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(moved.Empty());
    EXPECT_EQ(moved.PopFront(), nullptr);
    moved.Append(rest);
    moved.PushBack(new Tracked(5, &dead));
    EXPECT_EQ(dead.load(), 1);
  }
  EXPECT_EQ(dead.load(), 5);
}

TEST(ObjectQueue, CloseEventWakesAWaiter) {
  // The waiter must be inside its wait when the event closes: one that comes after the close
  // finds no event and returns false at once, which builds no case, so the round is run again.
  // True is only ever the close's doing (nothing is pushed).
  bool woken = false;
  // Runs up to 200 rounds until one catches the waiter inside its wait.
  for (int round = 0; round < 200 && !woken; ++round) {
    TObjectQueue q;
    q.CreateEvent();
    std::atomic<bool> waiting{false};
    std::chrono::steady_clock::duration took{};
    std::thread waiter([&] {
      waiting = true;
      const auto start = std::chrono::steady_clock::now();
      woken = q.WaitForEvent(30000);
      took = std::chrono::steady_clock::now() - start;
    });
    while (!waiting.load()) std::this_thread::yield();
    // A moment's head start for the waiter (the round's result says whether it got there).
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    q.CloseEvent();
    waiter.join();
    // The 20 s bound tells a wake by the close apart from the 30 s timeout.
    ASSERT_LT(took, std::chrono::seconds(20)) << "the close did not wake the waiter";
  }
  EXPECT_TRUE(woken) << "the waiter never got into its wait before the close";
}

class IdleWorker : public TThreadObject {
 protected:
  void Execute() override {}
};

TEST(ObjectQueue, PushThreadChainsThroughNextThread) {
  TObjectQueue q;
  q.CreateEvent();
  IdleWorker a, b;
  // PushThread signals the event as Push does. PopAllThreads returns the threads linked through
  // NextThread in push order and resets the event.
  q.PushThread(&a);
  EXPECT_TRUE(q.WaitForEvent(0));
  q.PushThread(&b);
  TThreadObject* chain = q.PopAllThreads();
  EXPECT_EQ(chain, &a);
  EXPECT_EQ(a.NextThread, &b);
  EXPECT_EQ(b.NextThread, nullptr);
  EXPECT_FALSE(q.WaitForEvent(0));
}

// Add refuses a second value for a key and keeps the first; keys are case-sensitive, and List
// holds one item per key.
TEST(StrHashList, AddKeepsFirstValueAndListInStep) {
  TStrHashList m;
  EXPECT_TRUE(m.Add("K", P(1)));
  EXPECT_FALSE(m.Add("K", P(2)));
  EXPECT_EQ(m.List.Count(), 1);
  EXPECT_EQ(m.List.GetItem(0), P(1));
  EXPECT_EQ(m.Find("K"), P(1));
  EXPECT_EQ(m.Find("k"), nullptr);
  EXPECT_EQ(m.Find("  "), nullptr);
}

TEST(StrHashList, DeleteNoLockRemovesKeyAndItem) {
  TStrHashList m;
  m.Add("a", P(1));
  m.Add("b", P(2));
  m.Add("c", P(3));
  {
    std::lock_guard<TQRSync> guard(m);
    // The sweep pattern: walk the list from the end under the map's lock.
    for (int i = m.List.Count() - 1; i >= 0; --i) {
      // Walking from the end keeps the indexes of items not yet visited valid after DeleteNoLock
      // removes index i.
      if (m.List.GetItem(i) == P(2)) m.DeleteNoLock("b", i);
    }
  }
  EXPECT_EQ(m.List.Count(), 2);
  EXPECT_EQ(m.Find("b"), nullptr);
  EXPECT_EQ(m.Find("c"), P(3));
  // RemoveNoLock finds the item by key and value instead of by index.
  m.RemoveNoLock("a", P(1));
  EXPECT_EQ(m.List.Count(), 1);
  EXPECT_EQ(m.Find("a"), nullptr);
}

TEST(IntHashList, AddFindRemove) {
  TIntHashList m;
  EXPECT_TRUE(m.Add(1001, P(1)));
  EXPECT_TRUE(m.Add(1002, P(2)));
  EXPECT_FALSE(m.Add(1001, P(3)));
  EXPECT_EQ(m.Find(1001), P(1));
  EXPECT_EQ(m.FindNoLock(1002), P(2));
  EXPECT_EQ(m.Find(5), nullptr);
  m.Remove(1001, P(1));
  EXPECT_EQ(m.Find(1001), nullptr);
  EXPECT_EQ(m.List.Count(), 1);
  // DeleteNoLock by key and list index; after it both List and Hash are empty.
  m.DeleteNoLock(1002, 0);
  EXPECT_EQ(m.List.Count(), 0);
  EXPECT_EQ(m.Hash.Count(), 0);
}

TEST(IntHashList, ConcurrentAddersUnderTheMapLock) {
  TIntHashList m;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // The threads' keys do not overlap, and each value is key + 1, so none is the null that
        // Find returns for a missing key.
        const int key = t * 1000 + i;
        m.Add(key, P(key + 1));
        // Each thread removes its odd keys, leaving 4 × 250 = 1000. For example 3000 (thread 3, i
        // 0) stays and 3001 goes.
        if (i % 2) m.Remove(key, P(key + 1));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(m.List.Count(), 1000);
  EXPECT_EQ(m.Hash.Count(), 1000);
  EXPECT_EQ(m.Find(3000), P(3001));
  EXPECT_EQ(m.Find(3001), nullptr);
}

TEST(SyncStringList, ListOperationsAndBounds) {
  TSyncStringList l;
  // The list's lock is held through every call of the test.
  std::lock_guard<TSyncStringList> guard(l);
  EXPECT_EQ(l.Add("a"), 0);
  EXPECT_EQ(l.Add("c"), 1);
  l.Insert(1, "b");
  // Insert at Count appends; an index past Count throws std::out_of_range, and so do Get and
  // Delete out of range.
  l.Insert(3, "d");
  EXPECT_EQ(l.Items, (std::vector<std::string>{"a", "b", "c", "d"}));
  l.Put(0, "A");
  l.Delete(3);
  EXPECT_EQ(l.Get(0), "A");
  EXPECT_EQ(l.IndexOf("c"), 2);
  EXPECT_EQ(l.IndexOf("C"), -1);
  EXPECT_THROW(l.Get(3), std::out_of_range);
  EXPECT_THROW(l.Insert(5, "x"), std::out_of_range);
  EXPECT_THROW(l.Delete(-1), std::out_of_range);
  EXPECT_EQ(l.Count(), 3);
}

// Records who is freed, in what order, so the tests see the list's ownership.
struct TTracked {
  TTracked(int Id, std::vector<int>& Freed) : Id(Id), Freed(Freed) {}
  ~TTracked() { Freed.push_back(Id); }
  int Id;
  std::vector<int>& Freed;
};

TEST(SyncObjectList, OwnsItsItemsFromAddToDeleteClearOrItsOwnEnd) {
  std::vector<int> freed;
  {
    TSyncObjectList<TTracked> l;
    cv::TLockGuard<TSyncObjectList<TTracked>> hold(l);
    // Add returns the new item's index. Insert(0) then shifts them, leaving ids 0 to 5 at indexes
    // 0 to 5.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(l.Add(std::make_unique<TTracked>(i, freed)), i - 1);
    l.Insert(0, std::make_unique<TTracked>(0, freed));
    EXPECT_EQ(l.Get(0)->Id, 0);
    EXPECT_EQ(l.IndexOf(l.Get(3)), 3);

    l.Delete(1);  // frees 1
    EXPECT_EQ(freed, std::vector<int>{1});
    std::unique_ptr<TTracked> taken = l.Extract(0);  // hands 0 back, frees nothing
    EXPECT_EQ(taken->Id, 0);
    EXPECT_EQ(freed, std::vector<int>{1});
    EXPECT_EQ(l.IndexOf(taken.get()), -1);

    l.Truncate(2);  // 2 3 4 5 -> 2 3, frees the last first
    EXPECT_EQ(freed, (std::vector<int>{1, 5, 4}));
    // Truncate to more than Count changes nothing.
    l.Truncate(7);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_THROW(l.Get(2), std::out_of_range);
    EXPECT_THROW(l.Delete(-1), std::out_of_range);
    EXPECT_THROW(l.Insert(3, std::make_unique<TTracked>(9, freed)), std::out_of_range);
    EXPECT_EQ(freed, (std::vector<int>{1, 5, 4, 9})) << "an item refused by Insert is not leaked";
    // Freeing taken here puts 0 before what the list frees at its end.
    taken.reset();
  }
  // The list's end frees what it still held, last first.
  EXPECT_EQ(freed, (std::vector<int>{1, 5, 4, 9, 0, 3, 2}));

  TSyncObjectList<TTracked> cleared;
  std::vector<int> freed2;
  // hold is declared after cleared, so it is destroyed first and the lock is released before the
  // list goes.
  cv::TLockGuard<TSyncObjectList<TTracked>> hold(cleared);
  for (int i = 0; i < 3; ++i) cleared.Add(std::make_unique<TTracked>(i, freed2));
  cleared.Clear();
  EXPECT_EQ(freed2, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(cleared.Count(), 0);
}

}  // namespace
