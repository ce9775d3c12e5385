// The thread of a sound output: its work in order, work made moot dropped, and a thread held by
// its work (a sound server that does not answer) left to end alone, with nothing of it lost or
// kept. Plain threads, so ThreadSanitizer watches it too.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "station/audio/output_worker.h"

namespace {

using namespace std::chrono_literals;

// A gate a job waits at until the test opens it: a call that a sound server holds.
class TGate {
 public:
  void Open() {
    std::lock_guard lock(M_);
    Open_ = true;
    C_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(M_);
    Reached_ = true;
    C_.notify_all();
    C_.wait(lock, [&] { return Open_; });
  }
  // Waits until a job stands at the gate.
  bool Reached() {
    std::unique_lock lock(M_);
    return C_.wait_for(lock, 30s, [&] { return Reached_; });
  }

 private:
  std::mutex M_;
  std::condition_variable C_;
  bool Open_ = false, Reached_ = false;
};

// What the jobs did, in order.
struct TLog {
  std::mutex M;
  std::vector<int> Done;
  void Add(int N) {
    std::lock_guard lock(M);
    Done.push_back(N);
  }
  std::vector<int> Get() {
    std::lock_guard lock(M);
    return Done;
  }
};

bool WaitUntil(const std::function<bool()>& Done) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(OutputWorker, RunsItsWorkInOrderAndEndsWhenFinished) {
  const int threads = cv::TOutputWorker::RunningThreads();
  auto log = std::make_shared<TLog>();
  {
    cv::TOutputWorker w;
    EXPECT_EQ(cv::TOutputWorker::RunningThreads(), threads + 1);
    for (int i = 1; i <= 5; ++i) w.Post([log, i] { log->Add(i); });
    EXPECT_TRUE(w.Finish(30000ms));
  }
  EXPECT_EQ(log->Get(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(cv::TOutputWorker::RunningThreads(), threads);
}

// Work handed in "instead" drops what has not started (another file makes the one before moot);
// the job running then finishes first.
TEST(OutputWorker, WorkInsteadDropsWhatHasNotStarted) {
  auto log = std::make_shared<TLog>();
  auto gate = std::make_shared<TGate>();
  auto dropped = std::make_shared<int>(0);
  cv::TOutputWorker w;
  w.Post([log, gate] {
    gate->Wait();
    log->Add(1);
  });
  ASSERT_TRUE(gate->Reached());
  std::weak_ptr<int> watch = dropped;
  w.Post([log, dropped] { log->Add(2); });
  w.Post([log] { log->Add(3); });
  dropped.reset();
  w.PostInstead([log] { log->Add(4); });
  EXPECT_TRUE(watch.expired()) << "what a dropped job held is let go at once";
  w.Post([log] { log->Add(5); });
  gate->Open();
  EXPECT_TRUE(w.Finish(30000ms));
  EXPECT_EQ(log->Get(), (std::vector<int>{1, 4, 5}));
}

// A job held past the owner's bound: Finish returns after the bound, the thread runs its work to
// the end alone (the work after the held job included), frees what the jobs held and ends.
TEST(OutputWorker, AThreadHeldPastTheBoundIsLeftToEndAlone) {
  const int threads = cv::TOutputWorker::RunningThreads();
  auto log = std::make_shared<TLog>();
  auto gate = std::make_shared<TGate>();
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  {
    cv::TOutputWorker w;
    w.Post([log, gate] {
      gate->Wait();
      log->Add(1);
    });
    w.Post([log, owned] { log->Add(*owned); });
    owned.reset();
    ASSERT_TRUE(gate->Reached());
    const auto from = std::chrono::steady_clock::now();
    EXPECT_FALSE(w.Finish(50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - from, 20s) << "Finish waited past its bound";
  }
  EXPECT_EQ(cv::TOutputWorker::RunningThreads(), threads + 1) << "the held thread is still there";
  EXPECT_FALSE(watch.expired());
  gate->Open();
  EXPECT_TRUE(WaitUntil([&] { return cv::TOutputWorker::RunningThreads() == threads; }));
  EXPECT_EQ(log->Get(), (std::vector<int>{1, 7}));
  EXPECT_TRUE(watch.expired()) << "the thread kept what its jobs held";
}

// An owner that goes without Finish does not wait at all.
TEST(OutputWorker, AnOwnerThatGoesDoesNotWait) {
  const int threads = cv::TOutputWorker::RunningThreads();
  auto gate = std::make_shared<TGate>();
  {
    cv::TOutputWorker w;
    w.Post([gate] { gate->Wait(); });
    ASSERT_TRUE(gate->Reached());
  }
  gate->Open();
  EXPECT_TRUE(WaitUntil([&] { return cv::TOutputWorker::RunningThreads() == threads; }));
}

}  // namespace
