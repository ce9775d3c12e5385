// The completion port stand-in: posts, socket I/O through epoll, closing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/net_test_util.h"
#include "net/completion_port.h"

namespace {

struct TPair {
  int a = -1, b = -1;
  TPair() {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    a = sv[0];
    b = sv[1];
  }
  ~TPair() {
    if (b >= 0) close(b);
  }
};

TEST(CompletionPort, PostedCompletionsComeBackInOrder) {
  cv::TCompletionPort port;
  ASSERT_TRUE(port.Valid());
  cv::TOverlapped ov;
  port.Post(1, &port, &ov);
  port.Post(2, nullptr, nullptr, false, 5);
  cv::TCompletion c;
  ASSERT_TRUE(port.Get(c, 100));
  EXPECT_EQ(c.Bytes, 1u);
  EXPECT_EQ(c.Key, &port);
  EXPECT_EQ(c.Overlapped, &ov);
  ASSERT_TRUE(port.Get(c, 100));
  EXPECT_FALSE(c.Success);
  EXPECT_EQ(c.Error, 5);
  EXPECT_FALSE(port.Get(c, 20));
}

TEST(CompletionPort, ReceiveWaitsForDataThenCompletes) {
  cv::TCompletionPort port;
  TPair p;
  int key = 0, err = 0;
  cv::TIoHandle* h = port.Associate(p.a, &key, err);
  ASSERT_NE(h, nullptr);
  char buf[16] = {};
  cv::TOverlapped ov;
  ASSERT_EQ(port.Recv(h, &ov, buf, sizeof buf), 0);
  EXPECT_EQ(port.Recv(h, &ov, buf, sizeof buf), EALREADY);  // one receive at a time
  cv::TCompletion c;
  EXPECT_FALSE(port.Get(c, 30));
  std::thread writer([&] { ASSERT_EQ(write(p.b, "hello", 5), 5); });
  ASSERT_TRUE(port.Get(c, 2000));
  writer.join();
  EXPECT_TRUE(c.Success);
  EXPECT_EQ(c.Bytes, 5u);
  EXPECT_EQ(c.Key, &key);
  EXPECT_EQ(std::string(buf, 5), "hello");
  port.Retire(h);
}

// A receive without a buffer of its own reads into the buffer of the thread
// that takes its completion; a read that filled less than asked is not tried
// again until new data arrives (no receive that can only find nothing).
TEST(CompletionPort, ReceiveIntoTheWorkersBufferOnlyWhenDataArrived) {
  cv::TCompletionPort port;
  TPair p;
  int key = 0, err = 0;
  cv::TIoHandle* h = port.Associate(p.a, &key, err);
  ASSERT_NE(h, nullptr);
  cv::TOverlapped ov;
  ASSERT_EQ(port.Recv(h, &ov, nullptr, cv::TCompletionPort::THREAD_BUFFER + 1), EINVAL);
  ASSERT_EQ(write(p.b, "first", 5), 5);
  ASSERT_EQ(port.Recv(h, &ov, nullptr, 4096), 0);
  cv::TCompletion c;
  ASSERT_TRUE(port.Get(c, 2000));
  ASSERT_TRUE(c.Success);
  ASSERT_EQ(c.Bytes, 5u);
  ASSERT_NE(c.Buffer, nullptr);
  EXPECT_EQ(std::string(c.Buffer, 5), "first");
  char* own = c.Buffer;
  EXPECT_EQ(port.ReceiveCalls(h), 1u);

  // Five bytes of 4096: the socket is empty, so the next receive waits for
  // an edge without a system call.
  ASSERT_EQ(port.Recv(h, &ov, nullptr, 4096), 0);
  EXPECT_FALSE(port.Get(c, 30));
  EXPECT_EQ(port.ReceiveCalls(h), 1u);
  ASSERT_EQ(write(p.b, "second", 6), 6);
  ASSERT_TRUE(port.Get(c, 2000));
  EXPECT_EQ(c.Bytes, 6u);
  EXPECT_EQ(c.Buffer, own);  // the same thread, the same buffer
  EXPECT_EQ(std::string(c.Buffer, 6), "second");
  EXPECT_EQ(port.ReceiveCalls(h), 2u);

  // A receive that filled its buffer may have left data: the next one reads
  // at once.
  ASSERT_EQ(write(p.b, "abcdefgh", 8), 8);
  ASSERT_EQ(port.Recv(h, &ov, nullptr, 4), 0);
  ASSERT_TRUE(port.Get(c, 2000));
  ASSERT_EQ(c.Bytes, 4u);
  ASSERT_EQ(port.Recv(h, &ov, nullptr, 4), 0);
  ASSERT_TRUE(port.Get(c, 2000));
  ASSERT_EQ(c.Bytes, 4u);
  EXPECT_EQ(std::string(c.Buffer, 4), "efgh");
  port.Retire(h);
}

// A handle retired and handed out again for another socket never gets a
// completion of the old one, nor its data.
TEST(CompletionPort, ARecycledHandleGetsOnlyItsOwnCompletions) {
  cv::TCompletionPort port;
  TPair first, second;
  int k1 = 1, k2 = 2, err = 0;
  cv::TIoHandle* h1 = port.Associate(first.a, &k1, err);
  ASSERT_NE(h1, nullptr);
  ASSERT_EQ(write(first.b, "old", 3), 3);  // an edge is waiting for h1
  port.Retire(h1);
  cv::TIoHandle* h2 = port.Associate(second.a, &k2, err);
  ASSERT_EQ(h2, h1);  // the same handle, a new generation
  cv::TOverlapped ov;
  char buf[16] = {};
  ASSERT_EQ(port.Recv(h2, &ov, buf, sizeof buf), 0);
  cv::TCompletion c;
  EXPECT_FALSE(port.Get(c, 30));
  ASSERT_EQ(write(second.b, "new", 3), 3);
  ASSERT_TRUE(port.Get(c, 2000));
  EXPECT_EQ(c.Key, &k2);
  EXPECT_EQ(std::string(buf, c.Bytes), "new");
  port.Retire(h2);
}

TEST(CompletionPort, CloseAbortsOutstandingReceiveOnce) {
  cv::TCompletionPort port;
  TPair p;
  int err = 0;
  cv::TIoHandle* h = port.Associate(p.a, nullptr, err);
  ASSERT_NE(h, nullptr);
  char buf[16];
  cv::TOverlapped ov;
  ASSERT_EQ(port.Recv(h, &ov, buf, sizeof buf), 0);
  EXPECT_EQ(port.Close(h), 0);
  EXPECT_EQ(port.Close(h), -1);
  cv::TCompletion c;
  ASSERT_TRUE(port.Get(c, 100));
  EXPECT_FALSE(c.Success);
  EXPECT_EQ(c.Error, ECANCELED);
  EXPECT_FALSE(port.Get(c, 20));
  EXPECT_EQ(port.Recv(h, &ov, buf, sizeof buf), EBADF);
  port.Retire(h);
}

TEST(CompletionPort, PeerCloseGivesZeroByteReceive) {
  cv::TCompletionPort port;
  TPair p;
  int err = 0;
  cv::TIoHandle* h = port.Associate(p.a, nullptr, err);
  char buf[16];
  cv::TOverlapped ov;
  ASSERT_EQ(port.Recv(h, &ov, buf, sizeof buf), 0);
  close(p.b);
  p.b = -1;
  cv::TCompletion c;
  ASSERT_TRUE(port.Get(c, 2000));
  EXPECT_TRUE(c.Success);
  EXPECT_EQ(c.Bytes, 0u);
  port.Retire(h);
}

// The peer's last bytes and its end arrive together (one edge): the short
// read of the bytes is followed by the 0-byte receive that tells of the end,
// although no further edge comes.
TEST(CompletionPort, PeerEndAfterItsLastBytesIsStillReported) {
  cv::TCompletionPort port;
  TPair p;
  ASSERT_EQ(write(p.b, "last", 4), 4);
  close(p.b);
  p.b = -1;
  int err = 0;
  cv::TIoHandle* h = port.Associate(p.a, nullptr, err);
  ASSERT_NE(h, nullptr);
  cv::TOverlapped ov;
  ASSERT_EQ(port.Recv(h, &ov, nullptr, 4096), 0);
  cv::TCompletion c;
  ASSERT_TRUE(port.Get(c, 2000));
  ASSERT_TRUE(c.Success);
  ASSERT_EQ(c.Bytes, 4u);
  EXPECT_EQ(std::string(c.Buffer, 4), "last");
  ASSERT_EQ(port.Recv(h, &ov, nullptr, 4096), 0);
  ASSERT_TRUE(port.Get(c, 2000)) << "the end of the stream was never read";
  EXPECT_TRUE(c.Success);
  EXPECT_EQ(c.Bytes, 0u);
  port.Retire(h);
}

TEST(CompletionPort, SendToDeadPeerFailsWithoutSignal) {
  cv::TCompletionPort port;
  TPair p;
  int err = 0;
  cv::TIoHandle* h = port.Associate(p.a, nullptr, err);
  close(p.b);
  p.b = -1;
  cv::TOverlapped ov;
  ASSERT_EQ(port.Send(h, &ov, "x", 1), 0);
  cv::TCompletion c;
  ASSERT_TRUE(port.Get(c, 1000));
  EXPECT_FALSE(c.Success);
  EXPECT_EQ(c.Error, EPIPE);
  port.Retire(h);
}

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + i / 977 + seed) & 0xFF);
  return s;
}

TEST(CompletionPort, GatheredSendTakenAtOnceIsHandedBackWithoutACompletion) {
  cv::TCompletionPort port;
  TPair p;
  int err = 0;
  cv::TIoHandle* h = port.Associate(p.a, nullptr, err);
  ASSERT_NE(h, nullptr);
  std::string parts[3] = {Pattern(4096, 1), Pattern(10, 2), Pattern(3000, 3)};
  iovec vec[3];
  for (int i = 0; i < 3; ++i) vec[i] = iovec{parts[i].data(), parts[i].size()};
  cv::TOverlapped ov;
  int64_t now = 0;
  ASSERT_EQ(port.SendV(h, &ov, vec, 3, &now), 0);
  EXPECT_EQ(now, 4096 + 10 + 3000);
  cv::TCompletion c;
  EXPECT_FALSE(port.Get(c, 20));  // the caller was the completion
  EXPECT_EQ(nettest::RecvN(p.b, 7106), parts[0] + parts[1] + parts[2]);
  EXPECT_EQ(port.SendV(h, &ov, vec, 0, &now), EINVAL);
  port.Retire(h);
}

// A deferred send makes no system call on the caller's thread: the peer has
// nothing until a worker takes from the port, and that worker's completion
// carries what the system took.
TEST(CompletionPort, DeferredSendIsMadeByTheWorkerThatTakesIt) {
  cv::TCompletionPort port;
  TPair p;
  int err = 0;
  cv::TIoHandle* h = port.Associate(p.a, nullptr, err);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(port.IsWorker());
  const std::string parts[2] = {Pattern(152, 4), Pattern(5000, 5)};
  iovec vec[2] = {{const_cast<char*>(parts[0].data()), parts[0].size()},
                  {const_cast<char*>(parts[1].data()), parts[1].size()}};
  cv::TOverlapped ov;
  ASSERT_EQ(port.DeferSendV(h, &ov, vec, 2), 0);
  char probe;
  EXPECT_EQ(recv(p.b, &probe, 1, MSG_DONTWAIT), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(port.DeferSendV(h, &ov, vec, 2), EALREADY);  // one send in flight

  std::thread worker([&] {
    cv::TCompletion c;
    ASSERT_TRUE(port.Get(c, 5000));
    EXPECT_TRUE(port.IsWorker());
    EXPECT_EQ(c.Overlapped, &ov);
    EXPECT_TRUE(c.Success);
    EXPECT_EQ(c.Bytes, 5152u);
  });
  worker.join();
  EXPECT_EQ(nettest::RecvN(p.b, 5152), parts[0] + parts[1]);
  port.Retire(h);
  EXPECT_EQ(port.DeferSendV(h, &ov, vec, 2), EBADF);
}

// A gathered send larger than the socket takes: the part written completes at
// once, the rest waits for room and completes later, and the reader gets
// every byte in order.
TEST(CompletionPort, GatheredSendWrittenInPartsKeepsOrder) {
  cv::TCompletionPort port;
  TPair p;
  int small = 4096;
  ASSERT_EQ(setsockopt(p.a, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  ASSERT_EQ(setsockopt(p.b, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  int err = 0;
  cv::TIoHandle* h = port.Associate(p.a, nullptr, err);
  ASSERT_NE(h, nullptr);
  std::vector<std::string> parts;
  std::string whole;
  for (int i = 0; i < 24; ++i) {
    parts.push_back(Pattern(4096 - i, i));
    whole += parts.back();
  }
  std::vector<iovec> vec;
  for (auto& s : parts) vec.push_back(iovec{s.data(), s.size()});
  cv::TOverlapped ov;
  ASSERT_EQ(port.SendV(h, &ov, vec.data(), static_cast<int>(vec.size())), 0);
  cv::TCompletion c;
  ASSERT_TRUE(port.Get(c, 1000));
  ASSERT_TRUE(c.Success);
  ASSERT_GT(c.Bytes, 0u);
  ASSERT_LT(c.Bytes, whole.size());  // the socket could not take it all
  size_t sent = c.Bytes;
  std::string got;
  std::thread reader([&] { got = nettest::RecvN(p.b, whole.size()); });
  int rounds = 0;
  while (sent < whole.size()) {
    // Sends the rest from where the system stopped, as the engine does.
    std::vector<iovec> rest;
    size_t skip = sent;
    for (auto& s : parts) {
      if (skip >= s.size()) {
        skip -= s.size();
        continue;
      }
      rest.push_back(iovec{s.data() + skip, s.size() - skip});
      skip = 0;
    }
    int64_t now = -1;
    ASSERT_EQ(port.SendV(h, &ov, rest.data(), static_cast<int>(rest.size()), &now), 0);
    if (now < 0) {
      ASSERT_TRUE(port.Get(c, 2000));
      ASSERT_TRUE(c.Success);
      now = c.Bytes;
    }
    sent += static_cast<size_t>(now);
    ASSERT_LT(++rounds, 100000);
  }
  reader.join();
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(got.size(), whole.size());
  EXPECT_TRUE(got == whole);
  port.Retire(h);
}

TEST(CompletionPort, ManyWorkersShareOnePoller) {
  cv::TCompletionPort port;
  constexpr int kPairs = 8, kRounds = 50;
  TPair pairs[kPairs];
  cv::TIoHandle* hs[kPairs];
  char bufs[kPairs][8];
  cv::TOverlapped ovs[kPairs];
  int err = 0;
  for (int i = 0; i < kPairs; ++i) {
    hs[i] = port.Associate(pairs[i].a, &pairs[i], err);
    ASSERT_EQ(port.Recv(hs[i], &ovs[i], bufs[i], 1), 0);
  }
  std::atomic<int> got{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      cv::TCompletion c;
      while (!stop) {
        if (!port.Get(c, 20) || c.Overlapped == nullptr) continue;
        int i = static_cast<int>(static_cast<cv::TOverlapped*>(c.Overlapped) - ovs);
        if (c.Success && c.Bytes == 1) {
          got++;
          port.Recv(hs[i], &ovs[i], bufs[i], 1);
        }
      }
    });
  for (int r = 0; r < kRounds; ++r)
    for (int i = 0; i < kPairs; ++i) ASSERT_EQ(write(pairs[i].b, "z", 1), 1);
  nettest::WaitUntil([&] { return got == kPairs * kRounds; });
  stop = true;
  for (auto& t : workers) t.join();
  EXPECT_EQ(got.load(), kPairs * kRounds);
  for (auto* h : hs) port.Retire(h);
}

}  // namespace

namespace {

// With a set per worker, the sockets are dealt out in turn and each one's
// completions reach the one thread that waits on its set; posted completions
// reach whichever worker is free, each exactly once.
TEST(CompletionPort, WorkerSetsKeepEachSocketOnOneThread) {
  cv::TCompletionPort port;
  port.UseWorkerSets(2);
  ASSERT_TRUE(port.Valid());
  constexpr int kSockets = 4, kRounds = 3, kPosts = 6;
  TPair pairs[kSockets];
  cv::TIoHandle* handles[kSockets];
  cv::TOverlapped recvs[kSockets];
  int keys[kSockets];
  for (int i = 0; i < kSockets; ++i) {
    int err = 0;
    keys[i] = i;
    handles[i] = port.Associate(pairs[i].a, &keys[i], err);
    ASSERT_NE(handles[i], nullptr);
    ASSERT_EQ(port.Recv(handles[i], &recvs[i], nullptr, 64), 0);
  }
  cv::TOverlapped posted;
  constexpr int kWanted = kSockets * kRounds + kPosts;
  std::atomic<int> taken{0}, postsTaken{0};
  std::atomic<int> lastThread[kSockets];
  std::atomic<bool> moved{false};
  for (auto& t : lastThread) t = -1;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto worker = [&](int self) {
    while (taken.load() < kWanted && std::chrono::steady_clock::now() < giveUp) {
      cv::TCompletion c;
      if (!port.Get(c, 100)) continue;
      if (c.Overlapped == &posted) {
        postsTaken.fetch_add(1);
        taken.fetch_add(1);
        continue;
      }
      const int i = *static_cast<int*>(c.Key);
      int was = lastThread[i].exchange(self);
      if (was != -1 && was != self) moved = true;
      EXPECT_TRUE(c.Success);
      EXPECT_EQ(c.Bytes, 1u);
      taken.fetch_add(1);
      EXPECT_EQ(port.Recv(handles[i], &recvs[i], nullptr, 64), 0);
    }
  };
  std::thread w0(worker, 0), w1(worker, 1);
  // One byte per socket and round, the next round once all were read.
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kSockets; ++i) EXPECT_EQ(write(pairs[i].b, "x", 1), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (taken.load() < (round + 1) * kSockets && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }
  for (int i = 0; i < kPosts; ++i) port.Post(0, nullptr, &posted);
  w0.join();
  w1.join();
  EXPECT_EQ(taken.load(), kWanted);
  EXPECT_EQ(postsTaken.load(), kPosts);
  EXPECT_FALSE(moved.load());
  // Dealt in turn: the first and third socket share a set, the second and fourth the other.
  EXPECT_EQ(lastThread[0].load(), lastThread[2].load());
  EXPECT_EQ(lastThread[1].load(), lastThread[3].load());
  EXPECT_NE(lastThread[0].load(), lastThread[1].load());
  for (auto* h : handles) port.Retire(h);
}

// A socket whose peer keeps it full holds its worker without a pause: the
// worker's set is lent to the other worker meanwhile, so another socket of
// that set is served even while the busy worker is held up (here inside its
// handler, as the system may hold a thread that never sleeps).
TEST(CompletionPort, AWorkerWhoseSocketStaysFullLendsItsSet) {
  cv::TCompletionPort port;
  port.UseWorkerSets(2);
  ASSERT_TRUE(port.Valid());
  // Dealt in turn: the full one and the quiet one share set 0, the other
  // socket is set 1's.
  TPair full, other, quiet;
  int keys[3] = {0, 1, 2};
  cv::TIoHandle* h[3];
  cv::TOverlapped ovs[3];
  int err = 0;
  h[0] = port.Associate(full.a, &keys[0], err);
  h[1] = port.Associate(other.a, &keys[1], err);
  h[2] = port.Associate(quiet.a, &keys[2], err);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(h[i], nullptr);
    ASSERT_EQ(port.Recv(h[i], &ovs[i], nullptr, 64), 0);
  }
  std::mutex mu;
  std::condition_variable cv;
  bool held = false, release = false;
  std::atomic<int> fullReads{0}, quietReads{0};
  std::atomic<std::thread::id> fullThread{}, quietThread{};
  std::atomic<bool> stop{false};
  auto worker = [&] {
    while (!stop.load()) {
      cv::TCompletion c;
      if (!port.Get(c, 20) || c.Overlapped == nullptr) continue;
      const int i = *static_cast<int*>(c.Key);
      if (i == 0) {
        fullThread = std::this_thread::get_id();
        if (++fullReads == 3) {
          std::unique_lock lk(mu);
          held = true;
          cv.notify_all();
          cv.wait_for(lk, std::chrono::seconds(30), [&] { return release; });
        }
      } else if (i == 2) {
        quietThread = std::this_thread::get_id();
        ++quietReads;
      }
      port.Recv(h[i], &ovs[i], nullptr, 64);
    }
  };
  std::thread w0(worker), w1(worker);
  const std::string burst(64 * 40, 'f');  // forty full receives
  ASSERT_EQ(write(full.b, burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
  {
    std::unique_lock lk(mu);
    ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(30), [&] { return held; }));
  }
  ASSERT_EQ(write(quiet.b, "q", 1), 1);
  const bool servedMeanwhile = nettest::WaitUntil([&] { return quietReads.load() == 1; }, 10000);
  {
    std::lock_guard lk(mu);
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(servedMeanwhile) << "the other socket of the busy worker's set waited for it";
  EXPECT_NE(quietThread.load(), fullThread.load());
  EXPECT_TRUE(nettest::WaitUntil([&] { return fullReads.load() == 40; })) << "every byte of the full one read";
  stop = true;
  w0.join();
  w1.join();
  for (auto* x : h) port.Retire(x);
}

}  // namespace

namespace {

// A thread that stops taking from the port (a worker at shutdown) may hold
// work it took in a batch but has not returned yet: it goes to the others.
TEST(CompletionPort, AThreadThatLeavesHandsBackWhatItTookButDidNotReturn) {
  cv::TCompletionPort port;
  constexpr int kPairs = 4;
  TPair pairs[kPairs];
  cv::TIoHandle* handles[kPairs];
  cv::TOverlapped ovs[kPairs];
  std::string data[kPairs];
  iovec vecs[kPairs];
  for (int i = 0; i < kPairs; ++i) {
    int err = 0;
    handles[i] = port.Associate(pairs[i].a, nullptr, err);
    ASSERT_NE(handles[i], nullptr);
    data[i] = Pattern(100 + i, i);
    vecs[i] = iovec{data[i].data(), data[i].size()};
    // Handed over by a thread outside the port: four sends wait for workers.
    ASSERT_EQ(port.DeferSendV(handles[i], &ovs[i], &vecs[i], 1), 0);
  }
  std::vector<const cv::TOverlapped*> seen;
  std::thread first([&] {
    cv::TCompletion c;
    ASSERT_TRUE(port.Get(c, 5000));
    seen.push_back(c.Overlapped);
    port.Leave();
  });
  first.join();
  std::thread second([&] {
    cv::TCompletion c;
    for (int i = 1; i < kPairs; ++i) {
      ASSERT_TRUE(port.Get(c, 5000)) << i;
      EXPECT_TRUE(c.Success);
      seen.push_back(c.Overlapped);
    }
    EXPECT_FALSE(port.Get(c, 50));
  });
  second.join();
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), size_t{kPairs});
  for (int i = 0; i < kPairs; ++i) {
    EXPECT_EQ(seen[i], &ovs[i]);
    EXPECT_EQ(nettest::RecvN(pairs[i].b, data[i].size()), data[i]);
  }
  for (auto* h : handles) port.Retire(h);
}

// Posts from several threads at once, while the workers sleep, work or are
// on their way: every one reaches a worker exactly once, and none waits for
// a wake-up that nobody sends (the workers wait without a time limit).
TEST(CompletionPort, EveryPostFromManyThreadsReachesAWorkerOnce) {
  cv::TCompletionPort port;
  constexpr int kWorkers = 4, kPosters = 4, kEach = 4000, kTotal = kPosters * kEach;
  port.UseWorkerSets(kWorkers);
  ASSERT_TRUE(port.Valid());
  std::vector<std::atomic<int>> hits(kTotal);
  std::atomic<int> total{0};
  cv::TOverlapped stop;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      cv::TCompletion c;
      while (port.Get(c, -1) && c.Overlapped != &stop) {
        hits[c.Bytes].fetch_add(1);
        total.fetch_add(1);
      }
      port.Leave();
    });
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        port.Post(static_cast<uint32_t>(p * kEach + i), nullptr, nullptr);
        if (i % 512 == 0) std::this_thread::yield();  // let the workers fall asleep now and then
      }
    });
  for (auto& t : posters) t.join();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (total.load() < kTotal && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_EQ(total.load(), kTotal);
  // Then one post at a time, each made while the workers fall asleep or have
  // just done so: each needs its wake-up.
  for (int i = 0; i < kEach && total.load() == kTotal + i; ++i) {
    port.Post(static_cast<uint32_t>(i), nullptr, nullptr);
    until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (total.load() < kTotal + i + 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_EQ(total.load(), kTotal + i + 1) << i;
  }
  for (int w = 0; w < kWorkers; ++w) port.Post(0, nullptr, &stop);
  for (auto& t : workers) t.join();
  int wrong = 0;
  for (int i = 0; i < kTotal; ++i) wrong += hits[i].load() != (i < kEach ? 2 : 1);
  EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

// A TCP connection over loopback: Accepted is the end handed to the port,
// Peer the other.
struct TTcpPair {
  int Accepted = -1, Peer = -1;
  TTcpPair() {
    const int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(l, 1), 0);
    EXPECT_EQ(getsockname(l, reinterpret_cast<sockaddr*>(&a), &len), 0);
    Peer = nettest::Connect(ntohs(a.sin_port));
    Accepted = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    close(l);
  }
  ~TTcpPair() {
    if (Peer >= 0) close(Peer);
  }
};

enum class TPeerEnd { Resets, ShutsDown };

// A watch left on while the connection receives again, and its peer sends
// a burst and goes while the receive is outstanding: the receive reads what
// the peer left, and the watch is reported with it, however often it was
// asked for meanwhile (a connection that pauses again asks on every pause).
// Asked for once more, a watch on the gone peer is reported at once.
TEST(CompletionPort, AWatchIsReportedWhenAReceiveEndsAfterThePeerWent) {
  for (const TPeerEnd end : {TPeerEnd::Resets, TPeerEnd::ShutsDown}) {
    SCOPED_TRACE(end == TPeerEnd::Resets ? "the peer resets" : "the peer shuts its end down");
    cv::TCompletionPort port;
    TTcpPair pair;
    ASSERT_GE(pair.Accepted, 0);
    ASSERT_GE(pair.Peer, 0);
    int key = 0, err = 0;
    cv::TIoHandle* h = port.Associate(pair.Accepted, &key, err);
    ASSERT_NE(h, nullptr);
    cv::TOverlapped watch, recv;
    char buf[4096 + 1];
    ASSERT_EQ(port.WatchGone(h, &watch), 0);
    ASSERT_EQ(port.Recv(h, &recv, buf, 4096), 0);

    // What the system takes of the burst (a shut-down end follows the bytes
    // only once they are all out), then the end.
    const std::string burst = Pattern(end == TPeerEnd::Resets ? 200 * 1024 : 16 * 1024, 7);
    const ssize_t sent = send(pair.Peer, burst.data(), burst.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ASSERT_GT(sent, 8192);
    if (end == TPeerEnd::Resets) {
      linger reset{1, 0};
      ASSERT_EQ(setsockopt(pair.Peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
      close(pair.Peer);
      pair.Peer = -1;
    } else {
      ASSERT_EQ(static_cast<size_t>(sent), burst.size());
      ASSERT_EQ(shutdown(pair.Peer, SHUT_WR), 0);
    }
    // The end has reached the socket before any worker looks at it.
    pollfd p{pair.Accepted, POLLRDHUP, 0};
    ASSERT_EQ(poll(&p, 1, nettest::kWaitBoundMs), 1);
    EXPECT_EQ(port.WatchGone(h, &watch), EALREADY) << "one watch at a time";

    bool watched = false, received = false;
    cv::TCompletion c;
    while (!(watched && received) && port.Get(c, 10000)) {
      EXPECT_EQ(c.Key, &key);
      if (c.Overlapped == &watch) {
        EXPECT_FALSE(watched) << "one completion per watch";
        EXPECT_TRUE(c.Success);
        watched = true;
      } else {
        ASSERT_EQ(c.Overlapped, &recv);
        EXPECT_EQ(c.Bytes, 4096u);
        EXPECT_EQ(std::string(buf, 4096), burst.substr(0, 4096));
        received = true;
      }
    }
    EXPECT_TRUE(received);
    EXPECT_TRUE(watched) << "the watch was lost";

    ASSERT_EQ(port.WatchGone(h, &watch), 0);
    ASSERT_TRUE(port.Get(c, 10000)) << "a watch asked for on a gone peer";
    EXPECT_EQ(c.Overlapped, &watch);
    EXPECT_FALSE(port.Get(c, 50));
    port.Retire(h);
  }
}

}  // namespace
