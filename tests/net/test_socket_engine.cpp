// The connection engine over loopback: ids, pooling, sending, closing once,
// idle time-out and pool purge on a fake clock, client mode, shutdown.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/net/net_test_util.h"
#include "net/socket_engine.h"
#include "net/socket_options.h"
#include "base/clock.h"
#include "base/log.h"

using nettest::WaitUntil;

namespace {

// Records what the engine reports, from whatever thread it runs on.
struct TRecorder {
  std::mutex mu;
  std::vector<int> connected;
  std::map<int, int> disconnects;  // id -> count
  std::vector<TSocketClient*> created;
  std::vector<std::pair<int, int>> errors;  // code, client id
  std::string received;

  int Disconnects(int id) {
    std::lock_guard lk(mu);
    return disconnects.count(id) ? disconnects[id] : 0;
  }
  int TotalDisconnects() {
    std::lock_guard lk(mu);
    int n = 0;
    for (auto& [id, c] : disconnects) n += c;
    return n;
  }
  size_t Connected() {
    std::lock_guard lk(mu);
    return connected.size();
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(); }

  void Make(uint16_t workers = 4) {
    srv = std::make_unique<TSocketServer>(workers);
    srv->SetOnConnect([this](const std::string& ip, int id) {
      std::lock_guard lk(rec.mu);
      EXPECT_EQ(ip, "127.0.0.1");
      rec.connected.push_back(id);
    });
    srv->SetOnError([this](int code, int id) {
      std::lock_guard lk(rec.mu);
      rec.errors.emplace_back(code, id);
    });
    srv->SetOnCreateClient([this]() {
      auto owned = std::make_unique<TSocketClient>();
    TSocketClient* c = owned.get();
      c->SetOnDisconnect([this, c] {
        std::lock_guard lk(rec.mu);
        // OnDisconnect always follows OnConnect for the same id.
        EXPECT_NE(std::find(rec.connected.begin(), rec.connected.end(), c->GetId()), rec.connected.end());
        rec.disconnects[c->GetId()]++;
      });
      std::lock_guard lk(rec.mu);
      rec.created.push_back(c);
      return owned;
    });
  }

  int ListenLoopback() {
    EXPECT_TRUE(srv->Listen("127.0.0.1", 0));
    return srv->ListenPort();
  }

  // Connects and waits until the engine announced the connection; its id.
  int ConnectOne(int port, int& sock) {
    size_t before = rec.Connected();
    sock = nettest::Connect(port);
    EXPECT_GE(sock, 0);
    EXPECT_TRUE(WaitUntil([&] { return rec.Connected() > before; }));
    std::lock_guard lk(rec.mu);
    return rec.connected.back();
  }

  // A connection whose sends of up to 32768 bytes the system takes at once
  // (a large send buffer), held; empty on failure.
  TClientRef ConnectWithRoom(int& sock, int& id) {
    srv->SetMaxDataLen(32768);
    id = ConnectOne(ListenLoopback(), sock);
    TClientRef c = srv->FindClient(id);
    int big = 1 << 20;
    if (!c || setsockopt(c->Socket.load(), SOL_SOCKET, SO_SNDBUF, &big, sizeof big) != 0) return nullptr;
    return c;
  }

  // Connects, closes and waits for that connection's disconnect: by then the
  // engine's workers have handled what came before. Its own disconnect is
  // counted in rec like any other.
  void Settle(int port) {
    int s;
    const int id = ConnectOne(port, s);
    close(s);
    EXPECT_TRUE(WaitUntil([&] { return rec.Disconnects(id) == 1; }));
  }

  // A test clock for a test that drives time (UseFakeClock). Held here,
  // before srv: the engine's threads read the clock until srv has gone.
  cv::TFakeClock& UseFakeClock(uint32_t Tick) {
    fakeClock.emplace(Tick);
    fakeClockGuard.emplace(*fakeClock);
    return *fakeClock;
  }

  std::shared_ptr<cv::TMemoryLogWriter> log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride logGuard{log};
  std::optional<cv::TFakeClock> fakeClock;
  std::optional<cv::TClockOverride> fakeClockGuard;
  TRecorder rec;
  std::unique_ptr<TSocketServer> srv;
};

TEST_F(EngineTest, IdsRunFrom1000AndReleasedObjectsAreReusedOldestFirst) {
  int port = ListenLoopback();
  int s[3];
  std::vector<int> ids;
  for (int& x : s) ids.push_back(ConnectOne(port, x));
  EXPECT_EQ(ids, (std::vector<int>{1000, 1001, 1002}));
  TSocketClient* const first = srv->FindClient(1000).get();  // only compared below
  ASSERT_NE(first, nullptr);
  close(s[0]);
  ASSERT_TRUE(WaitUntil([&] { return srv->GetPoolCount() == 1; }));
  close(s[1]);
  close(s[2]);
  ASSERT_TRUE(WaitUntil([&] { return srv->GetPoolCount() == 3 && srv->GetClientCount() == 0; }));
  EXPECT_EQ(srv->FindClient(1000), nullptr);
  int s4;
  EXPECT_EQ(ConnectOne(port, s4), 1003);
  EXPECT_EQ(srv->FindClient(1003).get(), first);  // the object pooled first
  EXPECT_EQ(srv->GetPoolCount(), 2);
  std::lock_guard lk(rec.mu);
  EXPECT_EQ(rec.created.size(), 3u);
  close(s4);
}

TEST_F(EngineTest, TenThousandBytesArriveIntactAndOversizedSendsAreRefused) {
  int port = ListenLoopback();
  int s;
  int id = ConnectOne(port, s);
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  srv->SetMaxDataLen(10000);
  // The limit is copied at set-up: this connection keeps the default 8192.
  EXPECT_EQ(srv->SendToClient(data.data(), 10000, id), 0);
  int s2;
  int id2 = ConnectOne(port, s2);
  EXPECT_EQ(srv->SendToClient(data.data(), 10001, id2), 0);
  EXPECT_EQ(srv->SendToClient(data.data(), 0, id2), 0);
  EXPECT_EQ(srv->SendToClient(data.data(), 10, 4242), 0);
  EXPECT_EQ(srv->SendToClient(data.data(), 10000, id2), 10000);
  EXPECT_EQ(nettest::RecvN(s2, 10000), data);
  close(s);
  close(s2);
}

TEST_F(EngineTest, NodesOfOneSendStayTogetherUnderConcurrentSenders) {
  int port = ListenLoopback();
  srv->SetMaxDataLen(10000);
  int s;
  int id = ConnectOne(port, s);
  constexpr int kRounds = 20, kLen = 10000;
  std::thread a([&] {
    std::string d(kLen, 'A');
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(srv->SendToClient(d.data(), kLen, id), kLen);
  });
  std::thread b([&] {
    std::string d(kLen, 'B');
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(srv->SendToClient(d.data(), kLen, id), kLen);
  });
  std::string got = nettest::RecvN(s, 2 * kRounds * kLen, 10000);
  a.join();
  b.join();
  ASSERT_EQ(got.size(), size_t{2 * kRounds * kLen});
  for (int k = 0; k < 2 * kRounds; ++k)
    EXPECT_EQ(got.substr(k * kLen, kLen), std::string(kLen, got[k * kLen])) << "send " << k << " was split";
  close(s);
}

// A send to a connection with room goes out as one system call, started and
// finished on the caller's thread.
TEST_F(EngineTest, ASendOfSeveralNodesIsOneOperation) {
  int s, id;
  TClientRef c = ConnectWithRoom(s, id);
  ASSERT_NE(c, nullptr);
  std::string data(32768, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + i / 4096);
  uint32_t before = c->GetSendOps();
  EXPECT_EQ(srv->SendToClient(data.data(), 32768, id), 32768);
  EXPECT_EQ(c->GetSendOps() - before, 1u);  // 8 nodes, one system call
  EXPECT_EQ(srv->SendToClient(data.data(), 32769, id), 0);
  EXPECT_EQ(nettest::RecvN(s, 32768), data);
  close(s);
}

// Several pieces (a header here, a part there) go out as one run of bytes in
// their order, whatever their sizes against the 4096-byte nodes; one bad piece
// queues nothing of the run.
TEST_F(EngineTest, PiecesOfOneSendArriveJoinedInOrderOrNotAtAll) {
  int s, id;
  TClientRef c = ConnectWithRoom(s, id);
  ASSERT_NE(c, nullptr);

  std::string bytes;
  for (size_t i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 31 + i / 4096);
  struct TCase {
    const char* Name;
    std::vector<size_t> Sizes;  // consecutive pieces of bytes
    bool Accepted;
  } cases[] = {
      {"one byte", {1}, true},
      {"header and part", {152, 20000}, true},
      {"pieces over node edges", {4095, 2, 4095, 1, 8192, 152, 30000, 152, 30000, 152, 1}, true},
      {"a login's worth", {152, 32768, 152, 32768, 152, 32768, 152, 16000}, true},
      {"an empty piece", {152, 0, 10}, false},
      {"a piece over the limit", {152, 32769}, false},
      {"no piece", {}, false},
  };
  std::string want;
  size_t at = 0;
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    std::vector<std::string_view> pieces;
    size_t total = 0, from = at;
    for (size_t n : tc.Sizes) {
      pieces.emplace_back(bytes.data() + from, n);
      from += n;
      total += n;
    }
    const uint32_t ops = c->GetSendOps();
    const int r = srv->SendToClient(std::span<const std::string_view>(pieces), id);
    if (!tc.Accepted) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(c->GetSendOps(), ops);
      continue;
    }
    EXPECT_EQ(r, static_cast<int>(total));
    want.append(bytes, at, total);
    at = from;
  }
  EXPECT_EQ(srv->SendToClient(std::span<const std::string_view>(), 4242), 0);
  EXPECT_EQ(nettest::RecvN(s, want.size(), 5000), want);
  close(s);
}

// Senders queue far more nodes than the socket takes while the peer does not
// read, so every send in flight is cut short by the system: each send must
// still arrive whole, in each sender's order, with no byte lost or doubled.
TEST_F(EngineTest, ManyQueuedNodesWithPartialWritesArriveIntactAndInOrder) {
  srv->SetMaxDataLen(32768);
  int port = ListenLoopback();
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  int small = 4096;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_TRUE(WaitUntil([&] { return rec.Connected() == 1; }));
  int id;
  {
    std::lock_guard lk(rec.mu);
    id = rec.connected[0];
  }
  {
    TClientRef c = srv->FindClient(id);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(setsockopt(c->Socket.load(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  }

  // A send: 4-byte sender, 4-byte index, 4-byte length, then bytes that
  // depend on all three and on the position.
  auto body = [](uint32_t t, uint32_t i, uint32_t len) {
    std::string d(len, '\0');
    std::memcpy(d.data(), &t, 4);
    std::memcpy(d.data() + 4, &i, 4);
    std::memcpy(d.data() + 8, &len, 4);
    for (uint32_t k = 12; k < len; ++k) d[k] = static_cast<char>(k * 7 + i * 11 + t * 101 + k / 4093);
    return d;
  };
  constexpr uint32_t kSenders = 3, kRounds = 12;
  auto lenOf = [](uint32_t t, uint32_t i) { return 12 + (i * 7919 + t * 4099) % 32757; };
  size_t total = 0;
  for (uint32_t t = 0; t < kSenders; ++t)
    for (uint32_t i = 0; i < kRounds; ++i) total += lenOf(t, i);
  std::vector<std::thread> senders;
  for (uint32_t t = 0; t < kSenders; ++t)
    senders.emplace_back([&, t] {
      for (uint32_t i = 0; i < kRounds; ++i) {
        std::string d = body(t, i, lenOf(t, i));
        if (t == 1) {
          // This sender hands each send over as pieces of uneven sizes.
          std::vector<std::string_view> pieces;
          for (size_t at = 0, k = 0; at < d.size(); ++k) {
            const size_t n = std::min(d.size() - at, size_t{1} + (k * 5003 + i * 97) % 9000);
            pieces.emplace_back(d.data() + at, n);
            at += n;
          }
          EXPECT_EQ(srv->SendToClient(std::span<const std::string_view>(pieces), id), static_cast<int>(d.size()));
        } else {
          EXPECT_EQ(srv->SendToClient(d.data(), static_cast<int>(d.size()), id), static_cast<int>(d.size()));
        }
      }
    });
  for (auto& t : senders) t.join();  // all queued before the peer reads a byte
  std::string got = nettest::RecvN(s, total, 10000);
  ASSERT_EQ(got.size(), total);
  uint32_t next[kSenders] = {};
  for (size_t at = 0; at < got.size();) {
    uint32_t t, i, len;
    std::memcpy(&t, got.data() + at, 4);
    std::memcpy(&i, got.data() + at + 4, 4);
    std::memcpy(&len, got.data() + at + 8, 4);
    ASSERT_LT(t, kSenders) << "at " << at;
    ASSERT_EQ(i, next[t]) << "sender " << t << " out of order at " << at;
    ASSERT_EQ(len, lenOf(t, i));
    ASSERT_LE(at + len, got.size());
    ASSERT_TRUE(got.compare(at, len, body(t, i, len)) == 0) << "send " << t << "/" << i << " damaged";
    ++next[t];
    at += len;
  }
  for (uint32_t t = 0; t < kSenders; ++t) EXPECT_EQ(next[t], kRounds);
  close(s);
}

// Shared pieces wait in the queue by reference, copied pieces as copies: a
// peer that does not read holds the shared buffer (not a copy of it) until
// the bytes are sent, the caller may reuse its own bytes at once, and
// everything arrives whole and in order. A connection that closes with the
// buffer queued lets go of it too.
TEST_F(EngineTest, SharedPiecesAreQueuedByReferenceAndReleasedOnceSent) {
  srv->SetMaxDataLen(32768);
  int port = ListenLoopback();
  auto shared = std::make_shared<const std::string>([] {
    std::string s(30000, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 17 + i / 251);
    return s;
  }());
  std::vector<int> socks(2);
  std::vector<int> ids;
  for (int& s : socks) ids.push_back(ConnectOne(port, s));
  int small = 4096;
  for (int id : ids) {
    TClientRef c = srv->FindClient(id);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(setsockopt(c->Socket.load(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  }
  constexpr int kRounds = 20;
  std::string want;
  for (int r = 0; r < kRounds; ++r) {
    std::string head = "head" + std::to_string(r) + ":";
    const TSendPiece pieces[] = {{head, nullptr}, {*shared, shared}, {std::string_view(*shared).substr(r, 10), shared}};
    want += head + *shared + shared->substr(static_cast<size_t>(r), 10);
    for (int id : ids) ASSERT_EQ(srv->SendToClient(std::span<const TSendPiece>(pieces), id), static_cast<int>(head.size() + 30010));
    head.assign(head.size(), 'X');  // the copy was taken: the caller's bytes are its own again
  }
  // Nearly all of it waits: 2 x 20 rounds queue far more than 4 KiB buffers hold.
  EXPECT_GT(shared.use_count(), 2 * kRounds);
  EXPECT_EQ(nettest::RecvN(socks[0], want.size(), 10000), want);
  // The first peer has all its bytes; the other still holds the buffer.
  ASSERT_TRUE(WaitUntil([&] { return shared.use_count() <= 1 + 2 * kRounds + 1; }));
  EXPECT_GT(shared.use_count(), 1);
  close(socks[1]);
  srv->CloseClient(ids[1]);
  ASSERT_TRUE(WaitUntil([&] { return rec.Disconnects(ids[1]) == 1; }));
  EXPECT_EQ(shared.use_count(), 1);
  close(socks[0]);
}

TEST_F(EngineTest, PeerCloseGivesOneDisconnect) {
  int port = ListenLoopback();
  int s;
  int id = ConnectOne(port, s);
  close(s);
  ASSERT_TRUE(WaitUntil([&] { return rec.Disconnects(id) == 1; }));
  Settle(port);
  EXPECT_EQ(rec.Disconnects(id), 1);
  EXPECT_EQ(rec.TotalDisconnects(), 2) << "this one and the marker's";
  EXPECT_EQ(srv->GetClientCount(), 0);
}

TEST_F(EngineTest, ConcurrentClosesGiveOneDisconnectAndOneCloseNotice) {
  int port = ListenLoopback();
  for (int round = 0; round < 10; ++round) {
    int s;
    int id = ConnectOne(port, s);
    std::vector<std::thread> closers;
    for (int t = 0; t < 4; ++t) closers.emplace_back([&] { srv->CloseClient(id); });
    close(s);
    srv->AllSocketClientClose();
    for (auto& t : closers) t.join();
    ASSERT_TRUE(WaitUntil([&] { return rec.Disconnects(id) == 1; }));
  }
  Settle(port);
  EXPECT_EQ(rec.TotalDisconnects(), 11) << "one each, and the marker's";
  int notices = 0;
  for (auto& line : log->Lines(cv::logEngine))
    if (line.find("IOCP的客户端对象准备调用CloseSocket，句柄=1003") != std::string::npos) ++notices;
  EXPECT_EQ(notices, 1);
}

TEST_F(EngineTest, SendToReleasedIdNeverReachesTheObjectsNextConnection) {
  int port = ListenLoopback();
  int s1;
  int id1 = ConnectOne(port, s1);
  close(s1);
  ASSERT_TRUE(WaitUntil([&] { return rec.Disconnects(id1) == 1; }));
  int s2;
  int id2 = ConnectOne(port, s2);
  ASSERT_NE(id1, id2);
  EXPECT_EQ(srv->SendToClient("old", 3, id1), 0);
  EXPECT_EQ(nettest::RecvN(s2, 3, 100), "");
  EXPECT_EQ(srv->SendToClient("new", 3, id2), 3);
  EXPECT_EQ(nettest::RecvN(s2, 3), "new");
  close(s2);
}

// Senders hammer ids while connections come and go: no object may be released
// under a sender, and every connection is announced and ended exactly once.
TEST_F(EngineTest, ChurnUnderConcurrentSendersReleasesEachObjectOnce) {
  int port = ListenLoopback();
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  // The senders end on every way out of the test, so none outlives it.
  struct TStopSenders {
    std::atomic<bool>& Stop;
    std::vector<std::thread>& Threads;
    ~TStopSenders() {
      Stop = true;
      for (auto& t : Threads)
        if (t.joinable()) t.join();
    }
  } stopSenders{stop, senders};
  for (int t = 0; t < 3; ++t)
    senders.emplace_back([&, t] {
      char data[3000] = {};
      // The test's sockets never read, so what is queued to a live id stays
      // queued until it closes: a cap keeps a slow run from piling up
      // gigabytes (an unhindered run queues far less).
      size_t queued = 0;
      for (int i = 0; !stop && queued < (size_t{32} << 20); ++i)
        queued += static_cast<size_t>(srv->SendToClient(data, 1 + (i * 37 + t) % 3000, 1000 + i % 60));
    });
  std::vector<int> socks;
  for (int round = 0; round < 60; ++round) {
    socks.push_back(nettest::Connect(port));
    if (round % 3 == 2) {
      close(socks.front());
      socks.erase(socks.begin());
      srv->CloseClient(1000 + round / 2);
    }
  }
  for (int s : socks) close(s);
  // The three senders spin on every core they get: on a busy machine the
  // engine's workers have taken over ten seconds to release everything.
  ASSERT_TRUE(WaitUntil([&] { return srv->GetClientCount() == 0; }, 60000))
      << srv->GetClientCount() << " connections not released";
  stop = true;
  for (auto& t : senders) t.join();
  ASSERT_TRUE(WaitUntil([&] { return rec.TotalDisconnects() == 60; }));
  std::lock_guard lk(rec.mu);
  EXPECT_EQ(rec.connected.size(), 60u);
  for (auto& [id, n] : rec.disconnects) EXPECT_EQ(n, 1) << id;
}

TEST_F(EngineTest, ReadEventSeesEachChunkAndFalseStopsReceiving) {
  // One worker: the marker's data below is read only after the edge of the
  // data sent before it.
  srv.reset();
  Make(1);
  std::atomic<int> reads{0}, markerReads{0};
  srv->SetOnCreateClient([&]() {
    auto owned = std::make_unique<TSocketClient>();
    TSocketClient* c = owned.get();
    c->SetOnRead([&, c](char* buf, int len) {
      EXPECT_EQ(buf[len], '\0');
      if (std::string(buf, len) == "marker") {
        ++markerReads;
        return true;
      }
      ++reads;
      return std::string(buf, len) != "stop";
    });
    return owned;
  });
  int port = ListenLoopback();
  int s;
  int id = ConnectOne(port, s);
  int marker;
  ConnectOne(port, marker);
  ASSERT_TRUE(nettest::SendAll(s, "go"));
  ASSERT_TRUE(WaitUntil([&] { return reads == 1; }));
  ASSERT_TRUE(nettest::SendAll(s, "stop"));
  ASSERT_TRUE(WaitUntil([&] { return reads == 2; }));
  ASSERT_TRUE(nettest::SendAll(s, "more"));
  ASSERT_TRUE(nettest::SendAll(marker, "marker"));
  ASSERT_TRUE(WaitUntil([&] { return markerReads == 1; }));
  EXPECT_EQ(reads, 2);
  EXPECT_NE(srv->FindClient(id), nullptr);  // still registered until closed
  close(s);
  close(marker);
}

// Blocks of 4096 bytes, one at a time: each is one receive. A read that
// fills less than it asked for shows the socket empty, so no receive is made
// that can only find nothing.
TEST_F(EngineTest, EachBlockCostsOneReceive) {
  std::atomic<int> bytes{0};
  srv->SetOnCreateClient([&]() {
    auto owned = std::make_unique<TSocketClient>();
    TSocketClient* c = owned.get();
    c->SetOnRead([&](char*, int len) {
      bytes += len;
      return true;
    });
    return owned;
  });
  int port = ListenLoopback();
  int s;
  int id = ConnectOne(port, s);
  const std::string block(4096, 'b');
  constexpr int kBlocks = 20;
  for (int i = 1; i <= kBlocks; ++i) {
    ASSERT_TRUE(nettest::SendAll(s, block));
    ASSERT_TRUE(WaitUntil([&] { return bytes == i * 4096; }));
  }
  TClientRef c = srv->FindClient(id);
  ASSERT_NE(c, nullptr);
  // Loopback hands each block over whole; a split one would cost one more.
  EXPECT_GE(c->GetReceiveCalls(), static_cast<uint32_t>(kBlocks));
  EXPECT_LE(c->GetReceiveCalls(), static_cast<uint32_t>(kBlocks + 2));
  c.reset();
  close(s);
}

// An engine of two workers on a test clock, whose watch thread looks every
// 2 ms, with its log in memory.
class EngineClock : public ::testing::Test {
 protected:
  EngineClock() { srv.SetWatchTimings(2, 10000, 60000); }

  cv::TFakeClock clock{5000};
  cv::TClockOverride guard{clock};
  std::shared_ptr<cv::TMemoryLogWriter> log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride logGuard{log};
  // The ids of the connections released, for a test whose connections
  // record them (before srv: they outlive its last release).
  std::mutex mu;
  std::vector<int> ended;
  TSocketServer srv{2};

  // Connection objects that record their release in ended.
  void RecordReleases() {
    srv.SetOnCreateClient([this]() {
      auto owned = std::make_unique<TSocketClient>();
      TSocketClient* c = owned.get();
      c->SetOnRead([](char*, int) { return true; });
      c->SetOnDisconnect([this, c] {
        std::lock_guard lk(mu);
        ended.push_back(c->GetId());
      });
      return owned;
    });
  }
  std::vector<int> Ended() {
    std::lock_guard lk(mu);
    return ended;
  }
};

// Each check that something did not happen yet waits for a marker that the
// same sweep did act on: a connection made a second earlier (or pooled ten
// seconds earlier), which reaches its limit first.
TEST_F(EngineClock, IdleTimeOutAndPoolPurgeFollowTheClock) {
  RecordReleases();
  ASSERT_TRUE(srv.Listen("127.0.0.1", 0));
  const int marker = nettest::Connect(srv.ListenPort());  // 1000, set up at 5 s
  ASSERT_TRUE(WaitUntil([&] { return srv.GetClientCount() == 1; }));
  clock.Advance(1000);
  const int s = nettest::Connect(srv.ListenPort());  // 1001, set up at 6 s
  ASSERT_TRUE(WaitUntil([&] { return srv.GetClientCount() == 2; }));
  clock.Advance(29000);
  ASSERT_TRUE(WaitUntil([&] { return Ended().size() == 1; }));
  EXPECT_EQ(Ended(), std::vector<int>{1000}) << "30 s idle is closed by the sweep, 29 s idle is not";
  EXPECT_EQ(srv.GetClientCount(), 1);
  clock.Advance(10000);
  ASSERT_TRUE(WaitUntil([&] { return Ended().size() == 2; }));
  EXPECT_TRUE(nettest::PeerClosed(s));
  EXPECT_TRUE(log->Contains(cv::logEngine, "客户端对象接收数据超时，句柄=1001，超时时间=30秒"));
  // Pooled just after their notices: the marker at 35 s, the other at 45 s.
  ASSERT_TRUE(WaitUntil([&] { return srv.GetPoolCount() == 2; }));
  clock.Advance(50000);
  ASSERT_TRUE(WaitUntil([&] { return srv.GetPoolCount() == 1; })) << "the marker, pooled 60 s ago, is freed";
  clock.Advance(10000);
  ASSERT_TRUE(WaitUntil([&] { return srv.GetPoolCount() == 0; }));
  close(marker);
  close(s);
}

// A peer that stops reading: once its queue holds the bound, the next send is
// refused, logged and the connection closed, and the queued bytes are freed.
TEST_F(EngineTest, APeerThatDoesNotReadIsClosedAtTheQueueBoundAndItsBytesAreFreed) {
  constexpr int64_t kBound = 256 * 1024;
  srv->SetMaxSendQueue(kBound);
  srv->SetMaxDataLen(32768);
  int s;
  const int id = ConnectOne(ListenLoopback(), s);
  // Little room in the system on either side, so the queue fills.
  int small = 4096;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  {
    TClientRef c = srv->FindClient(id);
    ASSERT_NE(c, nullptr);
    setsockopt(c->Socket.load(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
  const std::string block(32768, 'x');
  int sent = 0;
  while (sent < 1000 && srv->SendToClient(block.data(), 32768, id) == 32768) ++sent;
  EXPECT_LT(sent, 1000) << "never refused";
  EXPECT_GE(static_cast<int64_t>(sent) * 32768, kBound) << "refused before the bound";
  ASSERT_TRUE(WaitUntil([&] { return rec.Disconnects(id) == 1; }));
  EXPECT_TRUE(log->Contains(cv::logEngine, "不接收数据，发送队列已有"));
  EXPECT_TRUE(log->Contains(cv::logEngine, "上限262144字节，关闭连接，其Socket句柄=1000"));
  EXPECT_EQ(srv->GetQueuedBytes(), 0);
  close(s);
}

// The bound never refuses the first run of an empty queue, however long: a
// login's lists always leave.
TEST_F(EngineTest, ARunIntoAnEmptyQueueIsTakenWhateverItsLength) {
  srv->SetMaxSendQueue(8192);
  srv->SetMaxDataLen(32768);
  int s;
  const int id = ConnectOne(ListenLoopback(), s);
  const std::string part(32768, 'p');
  const std::vector<std::string_view> pieces(4, part);
  EXPECT_EQ(srv->SendToClient(pieces, id), 4 * 32768);
  EXPECT_EQ(nettest::RecvN(s, 4 * 32768).size(), 4u * 32768);
  ASSERT_TRUE(WaitUntil([&] { return srv->GetQueuedBytes() == 0; }));
  EXPECT_EQ(rec.Disconnects(id), 0);
  close(s);
}

// Idle time runs from the last received data: sends to a peer that never
// answers do not keep its connection.
TEST_F(EngineClock, OnlyReceivedDataKeepsAConnection) {
  srv.SetOnCreateClient([] {
    auto owned = std::make_unique<TSocketClient>();
    TSocketClient* c = owned.get();
    c->SetOnRead([](char*, int) { return true; });
    return owned;
  });
  ASSERT_TRUE(srv.Listen("127.0.0.1", 0));
  const int quiet = nettest::Connect(srv.ListenPort());
  ASSERT_TRUE(WaitUntil([&] { return srv.GetClientCount() == 1; }));
  const int talking = nettest::Connect(srv.ListenPort());
  ASSERT_TRUE(WaitUntil([&] { return srv.GetClientCount() == 2; }));
  for (int i = 0; i < 2; ++i) {
    clock.Advance(10000);
    // Both are sent to; only one of them sends.
    ASSERT_EQ(srv.SendToClient("beat", 4, 1000), 4);
    ASSERT_EQ(srv.SendToClient("beat", 4, 1001), 4);
    ASSERT_EQ(nettest::RecvN(quiet, 4), "beat");
    ASSERT_EQ(nettest::RecvN(talking, 4), "beat");
    ASSERT_TRUE(nettest::SendAll(talking, "x"));
    ASSERT_TRUE(WaitUntil([&] { return srv.FindClient(1001)->LastActive == clock.GetTickCount(); }));
  }
  // 30 s after the quiet one's set-up, though it was sent to 10 s ago.
  clock.Advance(10000);
  ASSERT_TRUE(WaitUntil([&] { return srv.FindClient(1000) == nullptr; }));
  EXPECT_TRUE(log->Contains(cv::logEngine, "客户端对象接收数据超时，句柄=1000，超时时间=30秒"));
  EXPECT_NE(srv.FindClient(1001), nullptr);
  close(quiet);
  close(talking);
}

TEST_F(EngineTest, ListenReportsABusyPort) {
  int port = ListenLoopback();
  TSocketServer other(1);
  std::atomic<int> errors{0};
  other.SetOnError([&](int, int id) {
    EXPECT_EQ(id, 0);
    ++errors;
  });
  EXPECT_FALSE(other.Listen("127.0.0.1", port));
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(log->Contains(cv::logEngine, "IOCP的Listen绑定失败"));
}

TEST_F(EngineTest, ShutdownWithLiveConnectionsReleasesEveryOne) {
  int port = ListenLoopback();
  std::vector<int> socks;
  for (int i = 0; i < 50; ++i) socks.push_back(nettest::Connect(port));
  ASSERT_TRUE(WaitUntil([&] { return rec.Connected() == 50; }));
  for (int i = 0; i < 50; i += 2) ASSERT_TRUE(nettest::SendAll(socks[i], "data"));
  srv.reset();
  EXPECT_EQ(rec.TotalDisconnects(), 50);
  for (int s : socks) {
    EXPECT_TRUE(nettest::PeerClosed(s, 1000));
    close(s);
  }
}

// A read handler that throws: the exception is logged and its connection
// closed (not left registered and deaf until its idle time-out).
TEST_F(EngineTest, AReadHandlerThatThrowsIsLoggedAndItsConnectionClosed) {
  srv->SetOnCreateClient([this]() {
    auto owned = std::make_unique<TSocketClient>();
    TSocketClient* c = owned.get();
    c->SetOnRead([](char*, int) -> bool { throw std::runtime_error("a packet it could not take"); });
    c->SetOnDisconnect([this, c] {
      std::lock_guard lk(rec.mu);
      rec.disconnects[c->GetId()]++;
    });
    return owned;
  });
  int s;
  const int id = ConnectOne(ListenLoopback(), s);
  ASSERT_TRUE(nettest::SendAll(s, "data"));
  EXPECT_TRUE(nettest::PeerClosed(s));
  EXPECT_TRUE(WaitUntil([&] { return rec.Disconnects(id) == 1; }));
  EXPECT_TRUE(log->Contains(cv::logEngine, fmt::format("IOCP在处理接收的数据时发生异常，关闭句柄={}，错误信息a packet it could not take", id)));
  close(s);
}

// Connections that come and go from two addresses as fast as they can: each
// address gets its first lines of each kind, then one line per interval with
// the count, however many connections it made.
TEST_F(EngineClock, AnAddressThatReconnectsGetsItsFirstLinesThenACount) {
  RecordReleases();
  ASSERT_TRUE(srv.Listen("127.0.0.1", 0));
  const std::string from[2] = {nettest::LoopbackAddress(1), nettest::LoopbackAddress(2)};
  constexpr int kEach = 60;
  for (int i = 0; i < kEach; ++i) {
    for (const std::string& a : from) {
      const int s = nettest::Connect(srv.ListenPort(), a);
      ASSERT_GE(s, 0);
      linger reset{1, 0};
      setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      close(s);
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return Ended().size() == 2u * kEach; }));
  const size_t closeLines = log->Count(cv::logEngine, {"IOCP的客户端对象准备调用CloseSocket"});
  EXPECT_EQ(closeLines, 20u) << "ten of each address";
  clock.Advance(10000);
  for (const std::string& a : from)
    EXPECT_TRUE(WaitUntil([&] {
      return log->Count(cv::logEngine, {a + "的“关闭Socket”记录：10秒内又有" + std::to_string(kEach - 10) + "次"}) == 1;
    })) << a;
}

// Out of descriptors: the accept thread says so once per interval with the
// cause, waits instead of trying again at once, and takes the waiting
// connection once a connection's descriptor is freed.
TEST_F(EngineTest, AcceptOutOfDescriptorsIsLoggedOncePerIntervalAndWaitsForARelease) {
  cv::TFakeClock& clock = UseFakeClock(5000);
  const int port = ListenLoopback();
  int first;
  ConnectOne(port, first);
  // Sockets of the peers made now: a connect needs no new descriptor.
  int waiting[4];
  for (int& w : waiting) ASSERT_GE(w = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), 0);
  const auto connectTo = [port](int Socket) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(Socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  };
  // No descriptor left: the limit just above the highest one open, and the
  // gaps below it filled.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  int highest = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
    highest = std::max(highest, std::stoi(e.path().filename().string()));
  struct TRestore {
    rlimit Old;
    std::vector<int> Fillers;
    void operator()() {
      for (int f : Fillers) close(f);
      Fillers.clear();
      setrlimit(RLIMIT_NOFILE, &Old);
    }
    ~TRestore() { (*this)(); }
  } restore{old, {}};
  const std::string line = fmt::format("IOCP接受连接失败，错误号={}（{}）", EMFILE, std::strerror(EMFILE));
  // The sanitizers check the type of a call the first time it is made, with
  // descriptors of their own: this test's calls are made once while there
  // are some.
  EXPECT_EQ(log->Count(cv::logEngine, {line}), 0u);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(highest) + 1;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  for (int f; (f = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) restore.Fillers.push_back(f);
  ASSERT_EQ(errno, EMFILE);

  // The accept waiting now took its descriptor before the limit came down:
  // the first connection gets it.
  ASSERT_TRUE(connectTo(waiting[0]));
  ASSERT_TRUE(WaitUntil([&] { return rec.Connected() == 2; }));

  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 1; i < 4; ++i) ASSERT_TRUE(connectTo(waiting[i]));
  ASSERT_TRUE(WaitUntil([&] { return srv->GetFailedAccepts() >= 3; }));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  const uint64_t failed = srv->GetFailedAccepts();
  const size_t lines = log->Count(cv::logEngine, {line});
  const size_t connected = rec.Connected();
  // A connection ends: its descriptor is taken by one waiting.
  close(first);
  const bool taken = WaitUntil([&] { return rec.Connected() >= 3; });
  restore();

  EXPECT_EQ(lines, 1u) << "one line for the interval, however often it failed";
  EXPECT_LE(failed, static_cast<uint64_t>(ms / 50 + 3)) << "not tried again at once";
  EXPECT_EQ(connected, 2u);
  EXPECT_TRUE(taken);
  clock.Advance(10000);
  EXPECT_TRUE(WaitUntil([&] { return log->Count(cv::logEngine, {line, "秒内又有"}) == 1; }))
      << "the failures since are counted in one line";
  for (int w : waiting) close(w);
}

// ---------------------------------------------------------------- client mode

TEST_F(EngineTest, StartClientRegistersAnOrdinaryConnection) {
  int port = ListenLoopback();
  TSocketServer seat(2);
  std::mutex mu;
  std::string got;
  std::atomic<int> seatDisconnects{0};
  seat.SetOnCreateClient([&]() {
    auto owned = std::make_unique<TSocketClient>();
    TSocketClient* c = owned.get();
    c->SetOnRead([&](char* b, int n) {
      std::lock_guard lk(mu);
      got.append(b, n);
      return true;
    });
    c->SetOnDisconnect([&] { ++seatDisconnects; });
    return owned;
  });
  TClientRef c = seat.StartClient("127.0.0.1", static_cast<uint16_t>(port), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetId(), 1000);
  EXPECT_EQ(c->IP, "");
  c.reset();  // held, the connection could not end below
  ASSERT_TRUE(WaitUntil([&] { return rec.Connected() == 1; }));
  int stationId;
  {
    std::lock_guard lk(rec.mu);
    stationId = rec.connected[0];
  }
  EXPECT_EQ(srv->SendToClient("hello", 5, stationId), 5);
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lk(mu);
    return got == "hello";
  }));
  EXPECT_EQ(seat.SendToClient("back", 4, 1000), 4);
  srv->CloseClient(stationId);
  ASSERT_TRUE(WaitUntil([&] { return seatDisconnects == 1; }));
  EXPECT_EQ(seat.GetClientCount(), 0);
}

TEST_F(EngineTest, StartClientToAClosedPortFailsAtOnce) {
  const nettest::TClosedPort closed;
  const int port = closed.Port;
  TSocketServer seat(1);
  std::vector<int> ids;
  seat.SetOnError([&](int, int id) { ids.push_back(id); });
  EXPECT_EQ(seat.StartClient("127.0.0.1", static_cast<uint16_t>(port), 3), nullptr);
  EXPECT_EQ(seat.StartClient("127.0.0.1", static_cast<uint16_t>(port), 0), nullptr);
  EXPECT_EQ(ids, (std::vector<int>{0, 0}));
  EXPECT_EQ(seat.GetClientCount(), 0);
}

// Threads of this process, as the system lists them.
size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(EngineThreads, StartWithTheFirstListenOrConnect) {
  // A sanitizer may start a thread of its own with the process's first
  // thread: let that happen before counting.
  std::thread([] {}).join();
  const size_t before = ThreadCount();
  {
    TSocketServer idle(3);
    EXPECT_EQ(ThreadCount(), before) << "an engine that is never started runs no thread";
  }
  TSocketServer station(2);
  ASSERT_TRUE(station.Listen("127.0.0.1", 0));
  EXPECT_EQ(ThreadCount(), before + 4) << "two workers, the watch thread and the accept thread";
  TSocketServer seat(1);
  EXPECT_EQ(seat.GetWorkerCount(), 1);
  ASSERT_NE(seat.StartClient("127.0.0.1", static_cast<uint16_t>(station.ListenPort()), 0), nullptr);
  EXPECT_EQ(ThreadCount(), before + 6) << "one worker and the watch thread";
  ASSERT_NE(seat.StartClient("127.0.0.1", static_cast<uint16_t>(station.ListenPort()), 0), nullptr);
  EXPECT_EQ(ThreadCount(), before + 6) << "a second connection starts no more";
}

TEST(SocketHelper, CreateSocketOptionsAndRefusals) {
  int err = 12345;
  EXPECT_EQ(CreateSocket("127.0.0.1", 23, SOCK_STREAM, 0, 80, 0, err), -1);
  EXPECT_EQ(err, 12345);
  int s = CreateSocket(nullptr, AF_INET, SOCK_STREAM, 0, 0, 0, err);
  ASSERT_GE(s, 0);
  int v = 0;
  socklen_t len = sizeof v;
  getsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &v, &len);
  EXPECT_EQ(v, 1);
  linger l{};
  len = sizeof l;
  getsockopt(s, SOL_SOCKET, SO_LINGER, &l, &len);
  EXPECT_EQ(l.l_onoff, 0);
  EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);  // no time-out: blocking
  EXPECT_EQ(DisableKeepAlive(s), 0);
  len = sizeof v;
  getsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &v, &len);
  EXPECT_EQ(v, 0);
  close(s);
  int u = CreateSocket(nullptr, AF_INET, SOCK_DGRAM, 0, 0, 5, err);
  ASSERT_GE(u, 0);
  EXPECT_NE(fcntl(u, F_GETFL) & O_NONBLOCK, 0);
  close(u);
  err = 0;
  const nettest::TClosedPort closed;
  EXPECT_EQ(CreateSocket("127.0.0.1", AF_INET, SOCK_STREAM, 0, static_cast<uint16_t>(closed.Port), 3, err), -1);
  EXPECT_EQ(err, ECONNREFUSED);
}

// The station address is read one way everywhere: what the address box
// accepts the connect can use, and the shorthand forms are refused by both.
TEST(SocketHelper, StationAddressesAreStrictDottedQuads) {
  struct Case {
    const char* Text;
    bool Valid;
  };
  const Case cases[] = {
      {"192.168.1.20", true},     {"127.0.0.1", true},      {"0.0.0.0", true},
      {"192.168.1", false},       {"10.1", false},          {"192.168.001.010", false},
      {"192.168.1.20 ", false},   {" 192.168.1.20", false}, {"255.255.255.255", false},
      {"256.1.1.1", false},       {"0x7f.0.0.1", false},    {"", false},
      {"1.2.3.4.5", false},       {"station", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    uint32_t addr = 0;
    EXPECT_EQ(cv::ParseStationIP(c.Text, &addr), c.Valid);
    if (!c.Valid) {
      int s = socket(AF_INET, SOCK_STREAM, 0);
      ASSERT_GE(s, 0);
      errno = 0;
      EXPECT_FALSE(ConnectTimeout(s, c.Text, 7788, 0)) << "the connect refuses it too, without trying";
      EXPECT_EQ(errno, EINVAL);
      close(s);
    }
  }
  uint32_t addr = 0;
  ASSERT_TRUE(cv::ParseStationIP("192.168.1.20", &addr));
  EXPECT_EQ(addr, htonl(0xC0A80114));
  EXPECT_FALSE(cv::ParseStationIP(std::string_view("1.2.3.4\0junk", 12)));
}

}  // namespace
