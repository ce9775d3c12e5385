// A connection that keeps its socket full must not hold up the other
// connections that share its worker, nor keep the engine from releasing the
// connections that close meanwhile.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/net_test_util.h"
#include "net/socket_engine.h"

using nettest::WaitUntil;

namespace {

using Clock = std::chrono::steady_clock;

// Two workers; the first connection floods and every read of it costs its
// worker a while (as cutting a read full of packets does), so the flooder's
// socket never runs dry. The others echo. Sockets are dealt out to the
// workers in turn: the flooder and every second connection after it share a
// worker.
TEST(EngineFlood, AFloodingConnectionDoesNotStallTheOthersOnItsWorker) {
  // Before srv: its workers count the reads until it has gone.
  std::atomic<int> floodReads{0};
  TSocketServer srv(2);
  srv.SetMaxDataLen(IO_BUFFER_SIZE);
  srv.SetOnCreateClient([&] {
    auto owned = std::make_unique<TSocketClient>();
    TSocketClient* c = owned.get();
    c->SetOnRead([c, &floodReads](char* buf, int len) {
      if (c->GetId() == FIRST_CLIENT_ID) {
        const auto until = Clock::now() + std::chrono::microseconds(200);
        while (Clock::now() < until) {
        }
        ++floodReads;
        return true;
      }
      c->Send(buf, len);
      return true;
    });
    return owned;
  });
  ASSERT_TRUE(srv.Listen("127.0.0.1", 0));
  const int port = srv.ListenPort();
  const int flooder = nettest::Connect(port);
  ASSERT_GE(flooder, 0);
  std::vector<int> honest;
  for (int i = 0; i < 4; ++i) {
    honest.push_back(nettest::Connect(port));
    ASSERT_GE(honest.back(), 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return srv.GetClientCount() == 5; }));

  std::atomic<bool> stop{false};
  std::thread flood([&] {
    const std::string block(65536, 'f');
    while (!stop.load()) {
      if (send(flooder, block.data(), block.size(), MSG_NOSIGNAL) <= 0) break;
    }
  });
  // The flood is under way once its worker has taken a good many reads.
  ASSERT_TRUE(WaitUntil([&] { return floodReads.load() >= 20; }));

  // Each honest connection sends a byte every 10 ms or so and waits for its
  // echo, for two seconds of flood.
  double worstMs = 0;
  const auto end = Clock::now() + std::chrono::seconds(2);
  const int readsBefore = floodReads.load();
  while (Clock::now() < end) {
    for (int s : honest) {
      const auto sent = Clock::now();
      ASSERT_TRUE(nettest::SendAll(s, "h"));
      ASSERT_EQ(nettest::RecvN(s, 1), "h");
      worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int readsDuring = floodReads.load() - readsBefore;
  stop = true;
  shutdown(flooder, SHUT_RDWR);
  flood.join();
  close(flooder);
  for (int s : honest) close(s);

  EXPECT_GT(readsDuring, 100) << "the flood went on while the others were measured";
  EXPECT_LT(worstMs, 1000.0) << "the slowest echo on a worker shared with the flood";
}

// Every worker is held by a flooding connection whose reads are slow (a
// handler that takes its time), while a thousand connections connect and
// reset at once. Each of them leaves a close behind for the workers; those
// must keep pace with the flood's rounds, so the engine lets go of them all
// within moments, not one per round of the flood.
TEST(EngineFlood, ChurnedConnectionsAreReleasedWhileFloodsHoldEveryWorker) {
  constexpr int kWorkers = 2, kChurners = 2, kChurn = 1000;
  // Before srv: its workers count the reads until it has gone.
  std::atomic<int> floodReads{0};
  TSocketServer srv(kWorkers);
  srv.SetMaxDataLen(IO_BUFFER_SIZE);
  srv.SetOnCreateClient([&] {
    auto owned = std::make_unique<TSocketClient>();
    TSocketClient* c = owned.get();
    c->SetOnRead([c, &floodReads](char*, int) {
      if (c->GetId() < FIRST_CLIENT_ID + kWorkers) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++floodReads;
      }
      return true;
    });
    return owned;
  });
  ASSERT_TRUE(srv.Listen("127.0.0.1", 0));
  const int port = srv.ListenPort();
  // The flooders connect first: dealt out in turn, one to each worker.
  std::vector<int> flooders;
  for (int i = 0; i < kWorkers; ++i) {
    flooders.push_back(nettest::Connect(port));
    ASSERT_GE(flooders.back(), 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return srv.GetClientCount() == kWorkers; }));
  // Each flooder writes without pause until it is shut down.
  struct TFloods {
    std::vector<int> Socks;
    std::vector<std::thread> Threads;
    ~TFloods() {
      for (int s : Socks) shutdown(s, SHUT_RDWR);
      for (auto& t : Threads) t.join();
      for (int s : Socks) close(s);
    }
  } floods{flooders, {}};
  for (int s : flooders) {
    floods.Threads.emplace_back([s] {
      const std::string block(65536, 'f');
      while (send(s, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
      }
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return floodReads.load() >= 2 * kWorkers; }));

  const int readsAtStart = floodReads.load();
  std::atomic<int> failed{0};
  std::vector<std::thread> churners;
  for (int t = 0; t < kChurners; ++t) {
    churners.emplace_back([port, &failed] {
      for (int i = 0; i < kChurn / kChurners; ++i) {
        const int s = nettest::Connect(port);
        if (s < 0) {
          ++failed;
          continue;
        }
        linger reset{1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(s);
      }
    });
  }
  for (auto& t : churners) t.join();
  const bool released = WaitUntil([&] { return srv.GetClientCount() == kWorkers; });
  const int held = srv.GetClientCount() - kWorkers;

  EXPECT_EQ(failed.load(), 0);
  EXPECT_TRUE(WaitUntil([&] { return floodReads.load() >= readsAtStart + 2 * kWorkers; }))
      << "the flood held the workers all along";
  EXPECT_TRUE(released) << held << " closed connections still held";
}

}  // namespace
