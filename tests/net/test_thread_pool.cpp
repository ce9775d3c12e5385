// The pool of the packet server's multi-thread mode: jobs run at the same
// time on several workers, each once, but a connection's packets one at a
// time and in their order; a pool that goes with jobs queued, handed over or
// in hand frees every one of them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/thread_pool.h"
#include "protocol/commands.h"
#include "tests/net/net_test_util.h"

using nettest::WaitUntil;

namespace {

std::atomic<int> gLiveJobs{0};

// A job that counts itself, so that a leak or a double free shows.
class TCountedJob : public TNetRecvData {
 public:
  explicit TCountedJob(int Id) : TNetRecvData(Header(), nullptr, 0, Id, "127.0.0.1") { ++gLiveJobs; }
  ~TCountedJob() override { --gLiveJobs; }

 private:
  static TPacketHeader Header() {
    TPacketHeader h;
    InitPacketHeader(h);
    h.Command = cmdHeartbeat;
    return h;
  }
};

// What the workers saw, shared by all of them.
struct TSeen {
  std::mutex Mutex;
  std::vector<std::pair<int, int>> Jobs;  // (job id, worker index)
  std::atomic<int> Busy{0};
  std::atomic<int> MostBusy{0};
  // While Hold is set, a worker keeps its job until it is stopped.
  std::atomic<bool> Hold{false};
  // While positive, a worker waits (bounded) until this many are busy at once.
  std::atomic<int> Together{0};

  size_t Count() {
    std::lock_guard lk(Mutex);
    return Jobs.size();
  }
};

class TRecordingWorker : public TWorkThread {
 public:
  TRecordingWorker(TThreadPool* Pool, TSeen& Seen) : TWorkThread(Pool), Seen(Seen) {}
  ~TRecordingWorker() override { Stop(); }

 protected:
  void DoWork(TNetRecvData* Job) override {
    const int busy = ++Seen.Busy;
    for (int most = Seen.MostBusy.load(); busy > most && !Seen.MostBusy.compare_exchange_weak(most, busy);) {
    }
    const int together = Seen.Together.load();
    if (together > 0) WaitUntil([&] { return Seen.MostBusy.load() >= together || Terminated(); });
    if (Seen.Hold.load()) WaitUntil([&] { return Terminated(); }, 60000);
    {
      std::lock_guard lk(Seen.Mutex);
      Seen.Jobs.emplace_back(Job->ClientId, Index);
    }
    --Seen.Busy;
  }

 private:
  TSeen& Seen;
};

std::unique_ptr<TThreadPool> MakePool(int Workers, TSeen& Seen) {
  auto pool = std::make_unique<TThreadPool>();
  for (int i = 0; i < Workers; ++i) EXPECT_TRUE(pool->AddThread(std::make_unique<TRecordingWorker>(pool.get(), Seen)));
  return pool;
}

TEST(ThreadPool, JobsRunTogetherOnSeveralWorkersEachOnce) {
  TSeen seen;
  auto pool = MakePool(4, seen);
  EXPECT_EQ(pool->ThreadCount(), 4);
  ASSERT_TRUE(pool->Start());
  std::unique_ptr<TWorkThread> late = std::make_unique<TRecordingWorker>(pool.get(), seen);
  EXPECT_FALSE(pool->AddThread(std::move(late))) << "no worker after the start";
  EXPECT_NE(late, nullptr) << "a refused worker stays the caller's";

  // Four jobs that each wait until all four are in hand: only four workers
  // busy at once can finish them.
  seen.Together = 4;
  for (int i = 0; i < 4; ++i) pool->AddJob(std::make_unique<TCountedJob>(i));
  ASSERT_TRUE(WaitUntil([&] { return seen.Count() == 4; }));
  EXPECT_EQ(seen.MostBusy.load(), 4);

  seen.Together = 0;
  for (int i = 4; i < 500; ++i) pool->AddJob(std::make_unique<TCountedJob>(i));
  ASSERT_TRUE(WaitUntil([&] { return seen.Count() == 500; }));
  std::set<int> ids, workers;
  {
    std::lock_guard lk(seen.Mutex);
    for (auto [id, worker] : seen.Jobs) {
      ids.insert(id);
      workers.insert(worker);
    }
  }
  EXPECT_EQ(ids.size(), 500u) << "a job handled twice";
  EXPECT_EQ(workers, (std::set<int>{0, 1, 2, 3}));
  EXPECT_TRUE(WaitUntil([&] { return gLiveJobs.load() == 0; })) << "a handled job was not freed";
  pool.reset();
  EXPECT_EQ(gLiveJobs.load(), 0);
}

TEST(ThreadPool, DestroyedWithJobsQueuedAndInHandFreesEveryOne) {
  TSeen seen;
  seen.Hold = true;
  auto pool = MakePool(2, seen);
  ASSERT_TRUE(pool->Start());
  for (int i = 0; i < 10; ++i) pool->AddJob(std::make_unique<TCountedJob>(i));
  // Both workers hold a job; eight wait.
  ASSERT_TRUE(WaitUntil([&] { return seen.Busy.load() == 2; }));
  EXPECT_EQ(gLiveJobs.load(), 10);
  pool.reset();
  EXPECT_EQ(gLiveJobs.load(), 0);
  EXPECT_EQ(seen.Count(), 2u) << "only the jobs in hand are handled";
}

TEST(ThreadPool, NeverStartedOrWithoutWorkers) {
  TSeen seen;
  TThreadPool empty;
  EXPECT_FALSE(empty.Start());
  EXPECT_FALSE(empty.AddThread(std::unique_ptr<TWorkThread>()));
  {
    auto pool = MakePool(3, seen);
    for (int i = 0; i < 5; ++i) pool->AddJob(std::make_unique<TCountedJob>(i));
  }
  EXPECT_EQ(gLiveJobs.load(), 0);
  EXPECT_EQ(seen.Count(), 0u);
}

// What the workers saw of each connection's packets.
struct TOrderSeen {
  std::mutex Mutex;
  std::map<int, std::vector<std::string>> Texts;  // by connection, as handled
  std::map<int, int> Busy;                          // workers on it now
  int Overlaps = 0;                                 // a packet begun beside another of its connection
  std::atomic<int> Passes{0};                       // the dispatcher's passes
  std::atomic<int> Handled{0};
};

class TOrderWorker : public TWorkThread {
 public:
  TOrderWorker(TThreadPool* Pool, TOrderSeen& Seen) : TWorkThread(Pool), Seen(Seen) {}
  ~TOrderWorker() override { Stop(); }

 protected:
  void DoWork(TNetRecvData* Job) override {
    {
      std::lock_guard lk(Seen.Mutex);
      if (++Seen.Busy[Job->ClientId] > 1) ++Seen.Overlaps;
    }
    // Two passes of the dispatcher: time enough for it to hand the
    // connection's next packet to an idle worker, were it to.
    const int passes = Seen.Passes.load();
    WaitUntil([&] { return Seen.Passes.load() >= passes + 2 || Terminated(); });
    std::lock_guard lk(Seen.Mutex);
    --Seen.Busy[Job->ClientId];
    Seen.Texts[Job->ClientId].emplace_back(Job->Text());
    ++Seen.Handled;
  }

 private:
  TOrderSeen& Seen;
};

std::unique_ptr<TNetRecvData> Numbered(int ClientId, const std::string& Text) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdHeartbeat;
  return std::make_unique<TNetRecvData>(h, Text.data(), static_cast<int>(Text.size()), ClientId, "127.0.0.1");
}

// Packets taken from the inbox: while one of a connection is in a worker's
// hands, the next waits, though workers are idle; each connection's packets
// are handled in their order, and the connections side by side.
TEST(ThreadPool, AConnectionsPacketsAreHandledOneAtATimeInTheirOrder) {
  TPacketInbox inbox(32, 1 << 20, 64 << 20, 8192);
  TOrderSeen seen;
  auto pool = std::make_unique<TThreadPool>();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(pool->AddThread(std::make_unique<TOrderWorker>(pool.get(), seen)));
  pool->Inbox = &inbox;
  pool->OnIdle = [&] { ++seen.Passes; };
  pool->OnJobDone = [&](const TNetRecvData& Job) {
    std::vector<TClientRef> resume;
    inbox.Done(Job, resume);
  };
  constexpr int kConnections = 3, kPackets = 8;
  std::map<int, std::vector<std::string>> sent;
  for (int c = 1; c <= kConnections; ++c) {
    inbox.Open(c, Numbered(c, "notice"));
    sent[c].push_back("notice");
    for (int i = 0; i < kPackets; ++i) {
      sent[c].push_back(std::to_string(i));
      inbox.Push(inbox.Find(c), Numbered(c, sent[c].back()));
    }
  }
  ASSERT_TRUE(pool->Start());
  ASSERT_TRUE(WaitUntil([&] { return seen.Handled.load() == kConnections * (kPackets + 1); }));
  pool.reset();
  EXPECT_EQ(seen.Overlaps, 0);
  EXPECT_EQ(seen.Texts, sent);
  EXPECT_EQ(inbox.Packets(), 0);
}

}  // namespace
