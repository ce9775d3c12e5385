// The packet server over loopback: notices, cutting, bans, damaged data,
// delayed close, Start's refusals. Ban and delay times run on a fake clock.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "tests/net/net_test_util.h"
#include "base/clock.h"
#include "protocol/commands.h"
#include "protocol/zlib_codec.h"
#include "net/packet_server.h"
#include "base/log.h"

using nettest::WaitUntil;

namespace {

struct TSeen {
  uint16_t Command;
  int ClientId;
  std::string IP;
  std::string Data;
  uint32_t DataLen, PartCount, PartIndex;
};

// Records every packet it is handed. Safe from any thread.
class TRecorder {
 public:
  std::vector<TSeen> Seen() {
    std::lock_guard lk(Mu);
    return Items;
  }
  size_t Count(uint16_t command) {
    std::lock_guard lk(Mu);
    size_t n = 0;
    for (auto& s : Items) n += s.Command == command;
    return n;
  }
  std::vector<std::string> DataOf(int clientId) {
    std::lock_guard lk(Mu);
    std::vector<std::string> out;
    for (auto& s : Items)
      if (s.ClientId == clientId && s.Command != cmdConnected && s.Command != cmdDisconnected) out.push_back(s.Data);
    return out;
  }
  void Record(TNetRecvData* p) {
    std::lock_guard lk(Mu);
    EXPECT_EQ(p->Data == nullptr, p->DataLen() == 0);
    // Packets that inflate to 64 KiB are told apart by the start of their data.
    const std::string_view text = p->Text();
    Items.push_back({p->Header.Command, p->ClientId, p->IP,
                     std::string(text.size() > MAX_PACKET ? text.substr(0, 256) : text), p->Header.DataLen,
                     p->Header.PartCount, p->Header.PartIndex});
  }

 private:
  std::mutex Mu;
  std::vector<TSeen> Items;
};

// The single data thread, recording every packet.
class TRecordingThread : public TNetDataThread, public TRecorder {
 public:
  explicit TRecordingThread(TNetServer* s) : TNetDataThread(s) {}
  ~TRecordingThread() override { Stop(); }

  // Sends to (and closes) live ids from the data thread, as the station's
  // handlers do, to show that shutdown waits for such calls.
  std::atomic<bool> Busy{false};
  std::atomic<bool> Hold{false};
  std::atomic<int> BusyRounds{0};
  // Refuses every login as the station's handlers refuse one (StopReading).
  std::atomic<bool> RefuseLogins{false};

 protected:
  void DoIdle() override {
    if (!Busy) return;
    for (int i = 0; i < 25; ++i) {
      Server->SendToClient("ping", 4, 1000 + (Round + i) % 25);
      if (i == 0 && Round % 7 == 0) Server->CloseClient(1000 + Round % 25);
    }
    ++Round;
    ++BusyRounds;
  }
  void DoData(TNetRecvData* p) override {
    // A busy data thread: packets wait in the queue meanwhile. A server
    // going down ends the wait, so a test may keep its hold until then.
    WaitUntil([&] { return !Hold.load() || Terminated(); }, 10000);
    if (RefuseLogins && p->Header.Command == cmdLogin) Server->StopReading(p->ClientId);
    Record(p);
  }

 private:
  int Round = 0;
};

// A worker of the multi-thread mode, recording into the pool's one recorder.
class TRecordingWorker : public TWorkThread {
 public:
  TRecordingWorker(TThreadPool* pool, TRecorder& rec) : TWorkThread(pool), Rec(rec) {}
  ~TRecordingWorker() override { Stop(); }

 protected:
  void DoWork(TNetRecvData* p) override { Rec.Record(p); }

 private:
  TRecorder& Rec;
};

std::string Packet(uint16_t command, const std::string& text) {
  std::string out;
  EXPECT_TRUE(cv::BuildPacket(command, text, out));
  return out;
}

class NetServerTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(2000); }

  // Workers 1: the single data thread; more: a pool of that many workers.
  // Start takes its port up front: a port that another process took in the
  // meantime fails it, and a new server tries another.
  void Make(int maxClients, int workers = 1, int perAddress = 0, uint32_t loginMs = 0,
            std::vector<uint16_t> refusedBeforeLogin = {}) {
    port = nettest::StartOnFreePort([&](int p) {
      srv = std::make_unique<TNetServer>(true, true, 32768, maxClients, 4);
      srv->MaxClientsPerIP = perAddress;
      srv->LoginTimeOutMs = loginMs;
      srv->RefusedBeforeLogin = refusedBeforeLogin;
      srv->SetOnCreateSingleDataThread([this]() -> std::unique_ptr<TNetDataThread> {
        auto t = std::make_unique<TRecordingThread>(srv.get());
        thread = t.get();
        rec = thread;
        return t;
      });
      srv->SetOnCreatePool([this] {
        rec = &poolRec;
        return std::make_unique<TThreadPool>();
      });
      srv->SetOnCreateDataThread([this](TThreadPool* pool) -> std::unique_ptr<TWorkThread> {
        return std::make_unique<TRecordingWorker>(pool, poolRec);
      });
      return srv->Start(nullptr, workers, static_cast<uint16_t>(p));
    });
    ASSERT_NE(port, 0);
  }

  void TearDown() override { srv.reset(); }

  // Returns once the data thread (or the pool's dispatcher) has run its
  // sweeps at least once after the call began: a marker taken in one pass,
  // then a second one, which is taken only after the first pass's sweeps.
  bool SweptSinceNow() { return PassMarker() && PassMarker(); }
  bool PassMarker() {
    TPacketHeader h;
    InitPacketHeader(h);
    h.Command = kMarker;
    const size_t before = rec->Count(kMarker);
    srv->PushRecvData(std::make_unique<TNetRecvData>(h, nullptr, 0, 0, "marker"));
    return WaitUntil([&] { return rec->Count(kMarker) > before; });
  }
  static constexpr uint16_t kMarker = 0xFFFF;

  // Connects (from the address From, or 127.0.0.1) and waits for the
  // connected notice; returns the client id.
  int Open(int& sock, const std::string& From = "") {
    size_t before = rec->Count(cmdConnected);
    sock = nettest::Connect(port, From);
    EXPECT_GE(sock, 0);
    EXPECT_TRUE(WaitUntil([&] { return rec->Count(cmdConnected) > before; }));
    auto seen = rec->Seen();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->Command == cmdConnected) return it->ClientId;
    return 0;
  }

  // Bytes of connection Id that the system holds and the engine has not read
  // yet (-1 when it is gone).
  int UnreadByServer(int Id) {
    const TClientRef c = srv->FindClient(Id);
    int n = -1;
    if (!c || ioctl(c->Socket.load(), FIONREAD, &n) != 0) return -1;
    return n;
  }

  cv::TFakeClock clock{1000};
  cv::TClockOverride clockGuard{clock};
  std::shared_ptr<cv::TMemoryLogWriter> log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride logGuard{log};
  TRecorder poolRec;
  std::unique_ptr<TNetServer> srv;
  TRecordingThread* thread = nullptr;
  TRecorder* rec = nullptr;  // the single thread's or the pool's
  int port = 0;
};

TEST_F(NetServerTest, NoticesAndPacketsCutFromOneRead) {
  int s;
  int id = Open(s);
  EXPECT_EQ(srv->GetConnectedCount(), 1);
  auto seen = thread->Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Command, cmdConnected);
  EXPECT_EQ(seen[0].IP, "127.0.0.1");
  EXPECT_EQ(seen[0].DataLen, 0u);
  EXPECT_EQ(seen[0].PartCount, 1u);
  EXPECT_EQ(seen[0].PartIndex, 1u);

  std::string third = Packet(cmdCallService, "third");
  std::string oneRead = Packet(cmdLogin, "first") + Packet(cmdHeartbeat, "") + third.substr(0, 100);
  ASSERT_TRUE(nettest::SendAll(s, oneRead));
  ASSERT_TRUE(WaitUntil([&] { return thread->DataOf(id).size() == 2; }));
  EXPECT_EQ(thread->DataOf(id), (std::vector<std::string>{"first", ""}));
  ASSERT_TRUE(nettest::SendAll(s, third.substr(100)));
  ASSERT_TRUE(WaitUntil([&] { return thread->DataOf(id).size() == 3; }));
  EXPECT_EQ(thread->DataOf(id)[2], "third");

  close(s);
  ASSERT_TRUE(WaitUntil([&] { return thread->Count(cmdDisconnected) == 1; }));
  seen = thread->Seen();
  EXPECT_EQ(seen.back().ClientId, id);
  EXPECT_EQ(seen.back().DataLen, 0u);
  EXPECT_EQ(srv->GetConnectedCount(), 0);
}

// Protocol errors: whether the connection is closed, the address banned, and
// the log line written.
// A seat's request is one packet: part fields of a split message, or
// impossible ones, are damage.
std::string PartFields(uint32_t Count, uint32_t Index, uint32_t Total) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdLogin;
  h.PartCount = Count;
  h.PartIndex = Index;
  h.TotalLen = Total;
  std::string p;
  EXPECT_TRUE(cv::BuildPacket(h, "\r\n[[Inf]]\r\nsCom=A018\r\n", p));
  return p;
}
std::string FirstOfTwo() { return PartFields(2, 1, 40000); }
std::string IndexZero() { return PartFields(1, 0, 0); }
std::string IndexPastCount() { return PartFields(1, 2, 0); }
std::string TotalBeyondAnyMessage() { return PartFields(1, 1, 0xFFFFFFFFu); }

struct TBadCase {
  const char* name;
  std::string (*bytes)();
  bool banned;
  const char* logText;
  int workers;  // 1: the single data thread; more: a pool
};
void PrintTo(const TBadCase& c, std::ostream* os) { *os << c.name; }

std::string BadFlag() {
  std::string p = Packet(cmdLogin, "x");
  p[0] = '\x01';
  return p;
}
std::string TooLong() {
  TPacketHeader h;
  InitPacketHeader(h);
  h.DataLen = 40000;  // can never fit the 32768-byte buffer
  return std::string(reinterpret_cast<char*>(&h), sizeof h);
}
std::string BadZlib() {
  TPacketHeader h;
  InitPacketHeader(h);
  return cv::PacketBytes(h, "not a zlib stream");
}

class NetServerBadData : public NetServerTest, public ::testing::WithParamInterface<TBadCase> {
 protected:
  void SetUp() override { Make(2000, GetParam().workers); }
};

TEST_P(NetServerBadData, ClosesAndBansAsTheErrorDeserves) {
  const TBadCase& c = GetParam();
  int s;
  const int id = Open(s);
  ASSERT_TRUE(nettest::SendAll(s, c.bytes()));
  EXPECT_TRUE(nettest::PeerClosed(s));
  close(s);
  ASSERT_TRUE(WaitUntil([&] { return log->Contains(cv::logEngine, c.logText); }));
  EXPECT_TRUE(rec->DataOf(id).empty()) << "nothing of it reaches the data thread";
  // The overflow's first line comes before its ban: wait for the outcome.
  if (c.banned) {
    EXPECT_TRUE(WaitUntil([&] { return srv->EmbarList->Exists("127.0.0.1"); }));
  }
  EXPECT_EQ(srv->EmbarList->Exists("127.0.0.1"), c.banned);

  // The next connection is accepted and announced either way.
  int s2;
  int id2 = Open(s2);
  ASSERT_TRUE(nettest::SendAll(s2, Packet(cmdHeartbeat, "hb")));
  if (c.banned) {
    EXPECT_TRUE(nettest::PeerClosed(s2));
    EXPECT_TRUE(log->Contains(cv::logEngine, "127.0.0.1正被囚禁，不处理数据"));
    EXPECT_TRUE(rec->DataOf(id2).empty());
    // Ten minutes on, plus the sweep's ten seconds, the address is free again.
    clock.Advance(9 * 60 * 1000);
    ASSERT_TRUE(SweptSinceNow());
    EXPECT_TRUE(srv->EmbarList->Exists("127.0.0.1"));
    clock.Advance(70 * 1000);
    ASSERT_TRUE(WaitUntil([&] { return !srv->EmbarList->Exists("127.0.0.1"); }));
    int s3;
    int id3 = Open(s3);
    ASSERT_TRUE(nettest::SendAll(s3, Packet(cmdHeartbeat, "ok")));
    EXPECT_TRUE(WaitUntil([&] { return rec->DataOf(id3).size() == 1; }));
    close(s3);
  } else {
    EXPECT_TRUE(WaitUntil([&] { return rec->DataOf(id2) == std::vector<std::string>{"hb"}; }));
  }
  close(s2);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetServerBadData,
                         ::testing::Values(TBadCase{"BadFlag", BadFlag, true, "数据标志错误，将被囚禁", 1},
                                           TBadCase{"Overflow", TooLong, true, "接收数据长度大于缓冲长度，将被囚禁", 1},
                                           TBadCase{"DamagedZlib", BadZlib, false, "数据解压异常", 1},
                                           TBadCase{"FirstOfTwoParts", FirstOfTwo, false,
                                                    "127.0.0.1请求的分包字段错误，按数据损坏关闭连接，其Socket句柄=1000，命令=10201，总长度=40000，分包数=2，分包序号=1", 1},
                                           TBadCase{"PartIndexZero", IndexZero, false, "请求的分包字段错误", 1},
                                           TBadCase{"PartIndexPastCount", IndexPastCount, false, "请求的分包字段错误", 1},
                                           TBadCase{"TotalBeyondAnyMessage", TotalBeyondAnyMessage, false,
                                                    "请求的分包字段错误", 1},
                                           TBadCase{"PoolBadFlag", BadFlag, true, "数据标志错误，将被囚禁", 3},
                                           TBadCase{"PoolDamagedZlib", BadZlib, false, "数据解压异常", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Eight connections from one address; the ninth is closed at once, and a
// line says so (then at most one line every 10 s, with the count between).
TEST_F(NetServerTest, OneAddressHoldsAtMostItsShareOfTheConnections) {
  srv.reset();
  Make(2000, 1, 8);
  std::vector<int> socks;
  for (int i = 0; i < 8; ++i) {
    int s;
    Open(s);
    socks.push_back(s);
  }
  EXPECT_EQ(srv->ConnectionsFrom("127.0.0.1"), 8);
  for (int i = 0; i < 6; ++i) {
    const int ninth = nettest::Connect(port);
    ASSERT_GE(ninth, 0);
    EXPECT_TRUE(nettest::PeerClosed(ninth)) << i;
    close(ninth);
  }
  EXPECT_EQ(thread->Count(cmdConnected), 8u) << "a refused connection is never announced";
  std::vector<std::string> notes;
  for (const auto& line : log->Lines(cv::logEngine))
    if (line.find("请求连接") != std::string::npos) notes.push_back(line);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("127.0.0.1请求连接，但该地址的连接数已达上限8个，拒绝连接（自上次记录起共拒绝1次）"), std::string::npos);
  clock.Advance(10000);
  const int later = nettest::Connect(port);
  EXPECT_TRUE(nettest::PeerClosed(later));
  close(later);
  EXPECT_TRUE(WaitUntil([&] { return log->Contains(cv::logEngine, "（自上次记录起共拒绝6次）"); }));

  // Another address is served; a slot freed is a slot again.
  int other;
  Open(other, nettest::LoopbackAddress(0));
  EXPECT_EQ(srv->ConnectionsFrom(nettest::LoopbackAddress(0)), 1);
  close(socks.back());
  socks.pop_back();
  ASSERT_TRUE(WaitUntil([&] { return srv->ConnectionsFrom("127.0.0.1") == 7; }));
  int again;
  Open(again);
  EXPECT_EQ(srv->ConnectionsFrom("127.0.0.1"), 8);
  for (int s : socks) close(s);
  close(other);
  close(again);
}

// A connection has 10 s to send its login; one that did, though its login
// still waits behind others in the queue, is not closed.
TEST_F(NetServerTest, ALoginMustArriveWithinItsTime) {
  srv.reset();
  Make(2000, 1, 0, 10000);
  int silent, late, prompt;
  const int silentId = Open(silent);
  const int lateId = Open(late);
  const int promptId = Open(prompt);
  auto closedLine = [&](int Id) { return fmt::format("127.0.0.1连接后10秒内未发来登录请求，关闭连接，其Socket句柄={}", Id); };
  // A data thread busy for the whole time: the login only arrives.
  thread->Hold = true;
  ASSERT_TRUE(WaitUntil([&] { return srv->GetConnectedCount() == 3 && srv->AwaitingLogins() == 3; }));
  ASSERT_TRUE(nettest::SendAll(prompt, Packet(cmdLogin, "x")));
  ASSERT_TRUE(WaitUntil([&] { return srv->AwaitingLogins() == 2; }));
  clock.Advance(9000);
  ASSERT_TRUE(nettest::SendAll(late, Packet(cmdHeartbeat, "not a login")));
  thread->Hold = false;
  ASSERT_TRUE(SweptSinceNow());
  EXPECT_FALSE(log->Contains(cv::logEngine, "未发来登录请求")) << "9 s is within the time";
  EXPECT_EQ(srv->AwaitingLogins(), 2);
  clock.Advance(1000);
  EXPECT_TRUE(nettest::PeerClosed(silent));
  EXPECT_TRUE(nettest::PeerClosed(late));
  ASSERT_TRUE(WaitUntil([&] { return thread->Count(cmdDisconnected) == 2; }));
  EXPECT_TRUE(log->Contains(cv::logEngine, closedLine(silentId)));
  EXPECT_TRUE(log->Contains(cv::logEngine, closedLine(lateId)));
  // The sweep that closed those two passed the prompt one by.
  EXPECT_FALSE(log->Contains(cv::logEngine, closedLine(promptId))) << "its login arrived in time";
  EXPECT_TRUE(nettest::Quiet(prompt, 0));
  EXPECT_EQ(srv->AwaitingLogins(), 0);
  close(silent);
  close(late);
  close(prompt);
}

TEST_F(NetServerTest, APacketFinishingBesideTheNextIsNoOverflow) {
  int s;
  int id = Open(s);
  std::mt19937 rng(7);
  std::string big(31500, '\0');
  for (char& ch : big) ch = static_cast<char>(rng());
  std::string a = Packet(cmdLogin, big);  // incompressible: close to the buffer's size
  ASSERT_GT(a.size(), 31000u);
  ASSERT_LE(a.size(), 32768u);
  std::string b = Packet(cmdHeartbeat, std::string(2000, 'b'));
  // Most of the first packet sits in the buffer when the rest arrives together
  // with the whole next packet: the rest is sent once the connection has
  // taken every byte sent before (its next read comes after that one's).
  ASSERT_TRUE(nettest::SendAll(s, a.substr(0, 31000)));
  ASSERT_TRUE(WaitUntil([&] { return UnreadByServer(id) == 0; }));
  ASSERT_TRUE(nettest::SendAll(s, a.substr(31000) + b + Packet(cmdHeartbeat, "c")));
  ASSERT_TRUE(WaitUntil([&] { return thread->DataOf(id).size() == 3; }));
  EXPECT_EQ(thread->DataOf(id)[0], big);
  EXPECT_FALSE(srv->EmbarList->Exists("127.0.0.1"));
  close(s);
}

TEST_F(NetServerTest, LoggedBytesAreEscapedAndCut) {
  int s;
  Open(s);
  std::string junk(3000, '\x01');
  junk[0] = '\n';
  ASSERT_TRUE(nettest::SendAll(s, junk));
  EXPECT_TRUE(nettest::PeerClosed(s));
  close(s);
  ASSERT_TRUE(WaitUntil([&] { return log->Contains(cv::logEngine, "数据标志错误"); }));
  for (const auto& line : log->Lines(cv::logEngine)) {
    if (line.find("数据标志错误") == std::string::npos) continue;
    EXPECT_EQ(line.find('\x01'), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("\\x01"), std::string::npos);
    EXPECT_LT(line.size(), 2000u);
  }
}

// The single data thread (1) and a pool of three workers.
class NetServerModes : public NetServerTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { Make(2000, GetParam()); }
};

TEST_P(NetServerModes, DelayedCloseAfterOneSecondAndOnlyOnce) {
  int s;
  int id = Open(s);
  srv->WaitCloseList->Add(id, 1);
  clock.Advance(500);
  srv->WaitCloseList->Add(id, 1);  // changes nothing
  ASSERT_TRUE(SweptSinceNow());
  ASSERT_TRUE(nettest::SendAll(s, Packet(cmdHeartbeat, "still")));
  ASSERT_TRUE(WaitUntil([&] { return rec->DataOf(id).size() == 1; }));
  clock.Advance(400);
  ASSERT_TRUE(SweptSinceNow());
  ASSERT_TRUE(nettest::SendAll(s, Packet(cmdHeartbeat, "at 900 ms")));
  EXPECT_TRUE(WaitUntil([&] { return rec->DataOf(id).size() == 2; })) << "closed before its second";
  clock.Advance(200);
  EXPECT_TRUE(nettest::PeerClosed(s));
  ASSERT_TRUE(WaitUntil([&] { return rec->Count(cmdDisconnected) == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return srv->WaitCloseList->Find(id) == nullptr; }));
  close(s);
}

// Every packet of every connection reaches a worker once, with its
// connection's notices.
TEST_P(NetServerModes, EveryPacketIsHandledOnce) {
  constexpr int kConnections = 5, kPackets = 10;
  std::vector<int> socks, ids;
  for (int c = 0; c < kConnections; ++c) {
    int s;
    ids.push_back(Open(s));
    socks.push_back(s);
  }
  for (int p = 0; p < kPackets; ++p)
    for (int c = 0; c < kConnections; ++c)
      ASSERT_TRUE(nettest::SendAll(socks[static_cast<size_t>(c)], Packet(cmdHeartbeat, fmt::format("{}-{}", c, p))));
  for (int c = 0; c < kConnections; ++c) {
    const int id = ids[static_cast<size_t>(c)];
    ASSERT_TRUE(WaitUntil([&] { return rec->DataOf(id).size() == kPackets; }));
    std::vector<std::string> got = rec->DataOf(id), want;
    for (int p = 0; p < kPackets; ++p) want.push_back(fmt::format("{}-{}", c, p));
    // Workers handle the packets of one connection in any order.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  for (int s : socks) close(s);
  EXPECT_TRUE(WaitUntil([&] { return rec->Count(cmdDisconnected) == kConnections; }));
  EXPECT_EQ(rec->Count(cmdConnected), static_cast<size_t>(kConnections));
}

INSTANTIATE_TEST_SUITE_P(Modes, NetServerModes, ::testing::Values(1, 3),
                         [](const auto& info) { return info.param == 1 ? std::string("OneThread") : std::string("Pool"); });

TEST_F(NetServerTest, StartRefusesASecondCallAndPortZero) {
  EXPECT_FALSE(srv->Start(nullptr, 1, static_cast<uint16_t>(port)));
  TNetServer other(true, true, 32768, 10, 1);
  EXPECT_FALSE(other.Start(nullptr, 1, 0));
  EXPECT_EQ(other.ListenPort(), 0);
  TNetServer third(true, true, 32768, 10, 1);
  third.SetOnCreateSingleDataThread([&] { return std::make_unique<TRecordingThread>(&third); });
  EXPECT_FALSE(third.Start(nullptr, 1, static_cast<uint16_t>(port)));  // port in use
  EXPECT_TRUE(log->Contains(cv::logEngine, fmt::format("TNetServer启动失败，无法在端口{}上监听", port)));
  // Refused before it listens, whatever the port.
  EXPECT_FALSE(third.Start(nullptr, 1, static_cast<uint16_t>(port)));
  EXPECT_EQ(third.ListenPort(), 0);
  // Several threads need both events of the pool.
  TNetServer fourth(true, true, 32768, 10, 1);
  fourth.SetOnCreateSingleDataThread([&] { return std::make_unique<TRecordingThread>(&fourth); });
  fourth.SetOnCreatePool([] { return std::make_unique<TThreadPool>(); });
  EXPECT_FALSE(fourth.Start(nullptr, 3, static_cast<uint16_t>(port)));
  EXPECT_EQ(fourth.ListenPort(), 0);
}

// ---------------------------------------------------------------- the bound

// Packets numbered from 0, as one run of bytes: a peer that sends without
// waiting.
std::string Numbered(int From, int Count) {
  std::string out;
  for (int i = From; i < From + Count; ++i) out += Packet(cmdHeartbeat, std::to_string(i));
  return out;
}

std::vector<std::string> Numbers(int From, int Count) {
  std::vector<std::string> out;
  for (int i = From; i < From + Count; ++i) out.push_back(std::to_string(i));
  return out;
}

const std::string kBoundMet = "未处理的数据包已达上限";

// Sends a run of bytes from a thread of its own while the data thread is
// held; when it goes (a failed assertion included) the data thread is let
// go and the sending ends.
class TSender {
 public:
  TSender(int Socket, std::string Bytes, TRecordingThread& Thread)
      : Thread_(&Thread), T_([this, Socket, b = std::move(Bytes)] { Ok = nettest::SendAll(Socket, b); }) {}
  ~TSender() { Join(); }
  // Lets the data thread go, before the server (and its thread) goes.
  void LetGo() {
    if (Thread_) Thread_->Hold = false;
    Thread_ = nullptr;
  }
  // Leaves the data thread held (and forgets it): for a server that goes
  // down while the thread waits.
  void KeepHold() { Thread_ = nullptr; }
  void Join() {
    LetGo();
    if (T_.joinable()) T_.join();
  }
  std::atomic<bool> Ok{false};

 private:
  TRecordingThread* Thread_;
  std::thread T_;
};

// A peer that sends faster than the data thread handles: its connection
// holds at most its bound of packets and stops receiving (the rest waits in
// the system), says so once however often it stops, and hands every packet
// over in its order once the data thread catches up.
TEST_F(NetServerTest, AConnectionAtItsBoundWaitsForTheDataThreadAndKeepsItsOrder) {
  int s;
  const int id = Open(s);
  thread->Hold = true;
  constexpr int kPackets = 3000;
  TSender sender(s, Numbered(0, kPackets), *thread);
  ASSERT_TRUE(WaitUntil([&] { return log->Count(cv::logEngine, {kBoundMet}) == 1; }));
  EXPECT_TRUE(log->Contains(cv::logEngine, fmt::format("127.0.0.1{}（{}个或{}字节），暂停接收其数据，待数据线程处理后再接收，其Socket句柄={}",
                                                       kBoundMet, MAX_UNHANDLED_PACKETS, MAX_UNHANDLED_BYTES, id)));
  // Stopped: what the peer sent on waits in the system, not in the station.
  EXPECT_TRUE(WaitUntil([&] { return UnreadByServer(id) > 0; }));
  EXPECT_LE(srv->Inbox.Packets(), MAX_UNHANDLED_PACKETS);
  sender.Join();
  EXPECT_TRUE(sender.Ok);
  ASSERT_TRUE(WaitUntil([&] { return rec->DataOf(id).size() == kPackets; }));
  EXPECT_EQ(rec->DataOf(id), Numbers(0, kPackets));
  EXPECT_LE(srv->Inbox.PeakPackets(), MAX_UNHANDLED_PACKETS);
  EXPECT_EQ(log->Count(cv::logEngine, {kBoundMet}), 1u) << "once per connection, not once per pause";
  close(s);
  ASSERT_TRUE(WaitUntil([&] { return rec->Count(cmdDisconnected) == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return srv->Inbox.Packets() == 0; }));
}

// The data thread takes one packet of each connection in turn: a request
// that arrives behind another connection's backlog waits for one or two of
// its packets, not for all of them.
TEST_F(NetServerTest, AnotherConnectionWaitsForNoBacklogButItsOwn) {
  int flooder, honest;
  const int floodId = Open(flooder);
  const int honestId = Open(honest, nettest::LoopbackAddress(2));
  thread->Hold = true;
  TSender sender(flooder, Numbered(0, 2000), *thread);
  ASSERT_TRUE(WaitUntil([&] { return log->Count(cv::logEngine, {kBoundMet}) == 1; }));
  ASSERT_TRUE(nettest::SendAll(honest, Packet(cmdHeartbeat, "honest")));
  // The flooder's lane is full (the packet in hand counts), and the honest packet waits too.
  ASSERT_TRUE(WaitUntil([&] { return srv->Inbox.Packets() == MAX_UNHANDLED_PACKETS + 1; }));
  const size_t before = rec->DataOf(floodId).size();
  thread->Hold = false;
  ASSERT_TRUE(WaitUntil([&] { return rec->DataOf(honestId).size() == 1; }));
  size_t floodFirst = 0;
  for (const TSeen& seen : rec->Seen()) {
    if (seen.ClientId == honestId && seen.Command == cmdHeartbeat) break;
    floodFirst += seen.ClientId == floodId && seen.Command == cmdHeartbeat;
  }
  // The packet in hand, the rest of its round, then the round that holds
  // the honest one.
  EXPECT_LE(floodFirst - before, 3u);
  sender.Join();
  EXPECT_TRUE(sender.Ok);
  EXPECT_TRUE(WaitUntil([&] { return rec->DataOf(floodId).size() == 2000; }));
  EXPECT_EQ(rec->DataOf(floodId), Numbers(0, 2000));
  close(flooder);
  close(honest);
}

// A connection that ends while it waits for the data thread (closed by its
// peer, or by the station) is released once its packets are handled, and
// nothing of it is left; a server that goes down meanwhile frees it too.
TEST_F(NetServerTest, AConnectionThatEndsWhileItWaitsIsReleased) {
  for (const bool byStation : {false, true}) {
    SCOPED_TRACE(byStation ? "closed by the station" : "closed by its peer");
    int s;
    const int id = Open(s);
    const size_t lines = log->Count(cv::logEngine, {kBoundMet});
    const size_t gone = rec->Count(cmdDisconnected);
    thread->Hold = true;
    TSender sender(s, Numbered(0, 2000), *thread);
    ASSERT_TRUE(WaitUntil([&] { return log->Count(cv::logEngine, {kBoundMet}) == lines + 1; }));
    if (byStation)
      srv->CloseClient(id);
    else
      shutdown(s, SHUT_RDWR);
    sender.Join();
    ASSERT_TRUE(WaitUntil([&] { return rec->Count(cmdDisconnected) == gone + 1; }));
    EXPECT_TRUE(WaitUntil([&] { return srv->GetClientCount() == 0 && srv->Inbox.Packets() == 0; }));
    const std::vector<std::string> got = rec->DataOf(id);
    EXPECT_EQ(got, Numbers(0, static_cast<int>(got.size()))) << "what was taken came in order";
    close(s);
  }
  // Down while a connection waits: its hold goes with the server. The data
  // thread is held until the server stops it, so no packet is handled and
  // the lane is still paused when the inbox closes.
  int s;
  Open(s);
  thread->Hold = true;
  TSender sender(s, Numbered(0, 2000), *thread);
  ASSERT_TRUE(WaitUntil([&] { return log->Count(cv::logEngine, {kBoundMet}) == 3; }));
  sender.KeepHold();
  srv.reset();
  EXPECT_TRUE(nettest::PeerClosed(s));
  sender.Join();
  close(s);
}

// Packets numbered from From that each inflate to 64 KiB from a few hundred
// bytes on the wire; their data starts with the number and a colon.
std::string Inflating(int From, int Count, uint16_t Command = cmdHeartbeat) {
  std::string out;
  for (int i = From; i < From + Count; ++i) {
    std::string text = std::to_string(i) + ":";
    text.resize(cv::MAX_INFLATE, 'a');
    out += Packet(Command, text);
  }
  return out;
}

// The numbers of connection Id's packets of Inflating, in the order handled.
std::vector<int> InflatedNumbers(TRecorder& Rec, int Id) {
  std::vector<int> out;
  for (const std::string& d : Rec.DataOf(Id)) out.push_back(std::stoi(d.substr(0, d.find(':'))));
  return out;
}

std::vector<int> Range(int Count) {
  std::vector<int> out;
  for (int i = 0; i < Count; ++i) out.push_back(i);
  return out;
}

// A peer whose small packets inflate to 64 KiB: its lane meets its byte
// bound with a few packets, far below the count bound, and it stops
// receiving; the data thread then gives it a turn only as often as its
// packets' weight allows, so a light connection's backlog beside it goes
// first, a packet every round.
TEST_F(NetServerTest, ALaneMeetsItsByteBoundWithPacketsThatInflateTo64KiBAndTakesFewerTurns) {
  int heavy, light;
  const int heavyId = Open(heavy);
  const int lightId = Open(light, nettest::LoopbackAddress(2));
  thread->Hold = true;
  constexpr int kHeavy = 40;
  const std::string flood = Inflating(0, kHeavy);
  ASSERT_LT(flood.size(), 32768u) << "the system takes it at once";
  ASSERT_TRUE(nettest::SendAll(heavy, flood));
  ASSERT_TRUE(WaitUntil([&] { return log->Count(cv::logEngine, {kBoundMet, fmt::format("其Socket句柄={}", heavyId)}) == 1; }));
  int64_t bytes = 0;
  EXPECT_TRUE(srv->Inbox.Paused(heavyId, bytes));
  EXPECT_GE(bytes, MAX_UNHANDLED_BYTES);
  EXPECT_LT(bytes, MAX_UNHANDLED_BYTES + static_cast<int64_t>(cv::MAX_INFLATE) + 1024) << "at most one packet past it";
  const int64_t held = srv->Inbox.Packets();
  EXPECT_LE(held, MAX_UNHANDLED_BYTES / static_cast<int64_t>(cv::MAX_INFLATE) + 1);

  ASSERT_TRUE(nettest::SendAll(light, Numbered(0, 8)));
  ASSERT_TRUE(WaitUntil([&] { return srv->Inbox.Packets() == held + 8; }));
  thread->Hold = false;
  ASSERT_TRUE(WaitUntil([&] { return rec->DataOf(lightId).size() == 8; }));
  size_t heavyFirst = 0;
  for (const TSeen& seen : rec->Seen()) {
    if (seen.ClientId == lightId && seen.Data == "7") break;
    heavyFirst += seen.ClientId == heavyId && seen.Command == cmdHeartbeat;
  }
  // The one in hand when the data thread was held, and at most one turn of
  // its own in the eight rounds of the light backlog.
  EXPECT_LE(heavyFirst, 2u);
  EXPECT_EQ(rec->DataOf(lightId), Numbers(0, 8));
  ASSERT_TRUE(WaitUntil([&] { return rec->DataOf(heavyId).size() == kHeavy; }));
  EXPECT_EQ(InflatedNumbers(*rec, heavyId), Range(kHeavy));
  close(heavy);
  close(light);
}

// The data lengths of connection Id's packets as handed on, in order.
std::vector<uint32_t> DataLengths(TRecorder& Rec, int Id) {
  std::vector<uint32_t> out;
  for (const TSeen& seen : Rec.Seen())
    if (seen.ClientId == Id && seen.Command != cmdConnected && seen.Command != cmdDisconnected) out.push_back(seen.DataLen);
  return out;
}

// Until a connection has logged in, nothing of it is inflated but its login:
// its packets go on without their data, and after a request the handlers
// refuse (a call here) nothing more of it is read, not even a login, until
// it is closed (here by the login's deadline). A seat's login is cut alone,
// and what it sent behind it is read whole once the login is handled, in its
// order and within its lane's bound.
TEST_F(NetServerTest, NothingButTheLoginIsInflatedBeforeALogin) {
  srv.reset();
  Make(2000, 1, 0, 10000, {cmdCallService});
  int flooder, seat;
  const int floodId = Open(flooder);
  const int seatId = Open(seat, nettest::LoopbackAddress(2));
  const std::string call = Inflating(0, 1, cmdCallService);
  ASSERT_TRUE(nettest::SendAll(flooder, Inflating(0, 1) + call));
  ASSERT_TRUE(WaitUntil([&] { return DataLengths(*rec, floodId).size() == 2; }));
  EXPECT_EQ(DataLengths(*rec, floodId), (std::vector<uint32_t>{0, 0})) << "handed on without inflating";
  ASSERT_TRUE(nettest::SendAll(flooder, Packet(cmdLogin, "late") + call));

  thread->Hold = true;
  constexpr int kBefore = MAX_UNHANDLED_PACKETS - 1;  // with the login, they fill its lane
  ASSERT_TRUE(nettest::SendAll(seat, Inflating(0, kBefore) + Packet(cmdLogin, "A001") + Inflating(1, 2, cmdCallService)));
  ASSERT_TRUE(WaitUntil([&] { return srv->Inbox.Packets() == kBefore + 1; }));
  thread->Hold = false;
  ASSERT_TRUE(WaitUntil([&] { return DataLengths(*rec, seatId).size() == kBefore + 3; }));
  std::vector<uint32_t> want(kBefore, 0);
  want.push_back(4);
  want.push_back(cv::MAX_INFLATE);
  want.push_back(cv::MAX_INFLATE);
  EXPECT_EQ(DataLengths(*rec, seatId), want);
  const std::vector<std::string> got = rec->DataOf(seatId);
  EXPECT_EQ(got[kBefore], "A001");
  EXPECT_EQ(got[kBefore + 1].substr(0, 2), "1:") << "in the order sent";
  EXPECT_EQ(got[kBefore + 2].substr(0, 2), "2:");
  EXPECT_LE(srv->Inbox.PeakPackets(), MAX_UNHANDLED_PACKETS);

  EXPECT_EQ(srv->AwaitingLogins(), 1) << "the flooder's login is never read";
  clock.Advance(10000);
  EXPECT_TRUE(nettest::PeerClosed(flooder));
  ASSERT_TRUE(WaitUntil([&] { return rec->Count(cmdDisconnected) == 1; }));
  EXPECT_TRUE(log->Contains(cv::logEngine, fmt::format("连接后10秒内未发来登录请求，关闭连接，其Socket句柄={}", floodId)));
  EXPECT_EQ(DataLengths(*rec, floodId).size(), 2u);
  close(flooder);
  close(seat);
}

// What a connection sent behind its login waits until the login is handled;
// once the handlers have refused the login, none of it is read.
TEST_F(NetServerTest, NothingBehindARefusedLoginIsRead) {
  srv.reset();
  Make(2000, 1, 0, 0, {cmdCallService});
  thread->RefuseLogins = true;
  int s;
  const int id = Open(s);
  ASSERT_TRUE(nettest::SendAll(s, Packet(cmdLogin, "") + Inflating(0, 3, cmdCallService)));
  ASSERT_TRUE(WaitUntil([&] { return rec->Count(cmdLogin) == 1; }));
  srv->CloseClient(id);
  ASSERT_TRUE(WaitUntil([&] { return rec->Count(cmdDisconnected) == 1; }));
  EXPECT_EQ(rec->DataOf(id), std::vector<std::string>{""});
  close(s);
}

// The lanes together hold at most their total bound. Past half of it a lane
// pauses at less the more the lanes hold, so those that hold most paused
// first; at the bound a packet that may inflate to 64 KiB is not even
// inflated, while a seat's small request still goes in. Once the data
// thread works them down, every connection receives again and loses nothing.
TEST_F(NetServerTest, TheLanesTogetherMeetTheirBoundAndThoseHoldingMostPauseFirst) {
  constexpr int64_t kTotal = 1 << 20;
  srv->Inbox.SetMaxTotal(kTotal);
  constexpr int kHeavy = 7, kPackets = 20;
  std::vector<int> socks(kHeavy), ids(kHeavy);
  for (int k = 0; k < kHeavy; ++k) ids[k] = Open(socks[k]);
  int honest;
  const int honestId = Open(honest, nettest::LoopbackAddress(2));
  thread->Hold = true;
  std::vector<int64_t> held;
  for (int k = 0; k < kHeavy; ++k) {
    ASSERT_TRUE(nettest::SendAll(socks[k], Inflating(0, kPackets)));
    int64_t bytes = 0;
    ASSERT_TRUE(WaitUntil([&] { return srv->Inbox.Paused(ids[k], bytes); })) << k;
    held.push_back(bytes);
    EXPECT_LE(srv->Inbox.TotalBytes(), kTotal);
  }
  EXPECT_GE(held[0], MAX_UNHANDLED_BYTES);
  for (int k = 1; k < kHeavy; ++k) EXPECT_LE(held[k], held[k - 1]) << k;
  EXPECT_LT(held[4], held[0]) << "the later the lane, the less it holds when it pauses";
  EXPECT_EQ(held.back(), 0) << "no room for one more: nothing of it inflated";
  EXPECT_EQ(log->Count(cv::logEngine, {"全部连接未处理的数据已近上限"}), 1u);

  const int64_t before = srv->Inbox.Packets();
  ASSERT_TRUE(nettest::SendAll(honest, Packet(cmdHeartbeat, "")));
  ASSERT_TRUE(WaitUntil([&] { return srv->Inbox.Packets() == before + 1; }));
  int64_t honestBytes = 0;
  EXPECT_FALSE(srv->Inbox.Paused(honestId, honestBytes)) << "a seat's request does not make it wait";
  EXPECT_LE(srv->Inbox.PeakTotal(), kTotal);

  thread->Hold = false;
  for (int k = 0; k < kHeavy; ++k) {
    ASSERT_TRUE(WaitUntil([&] { return rec->DataOf(ids[k]).size() == kPackets; })) << k;
    EXPECT_EQ(InflatedNumbers(*rec, ids[k]), Range(kPackets)) << k;
  }
  EXPECT_EQ(rec->DataOf(honestId).size(), 1u);
  // Cut side by side by the workers once the data thread went on: each
  // packet's room was reserved before it was inflated, so none passed the
  // bound; and no reservation was left behind.
  EXPECT_LE(srv->Inbox.PeakTotal(), kTotal);
  EXPECT_TRUE(WaitUntil([&] { return srv->Inbox.TotalBytes() == 0; }));
  for (int s : socks) close(s);
  close(honest);
}

// A connection that waits paused behind a busy data thread and ends (its
// peer resets or closes its end, the station closes it, or it stays idle for
// the time-out): it goes at once, its slot free while the data thread is
// still busy; what it had received and not cut is dropped with one line, and
// of its packets only those its lane held are handled, then its disconnect
// notice.
enum class THowItEnds { PeerResets, PeerCloses, StationCloses, IdleTimeOut };

std::string Name(THowItEnds How) {
  switch (How) {
    case THowItEnds::PeerResets: return "PeerResets";
    case THowItEnds::PeerCloses: return "PeerCloses";
    case THowItEnds::StationCloses: return "StationCloses";
    case THowItEnds::IdleTimeOut: return "IdleTimeOut";
  }
  return "";
}
void PrintTo(THowItEnds How, std::ostream* Out) { *Out << Name(How); }

class NetServerEndTest : public NetServerTest {
 protected:
  // Connection Id, whose packets are numbered from 0, has ended while the
  // data thread is held: it goes at once, its slot free, with one line for
  // what it had received and not cut. Then the data thread goes on: the
  // packets its lane held are handled in their order, then its disconnect
  // notice. Returns how many of its packets were handled.
  size_t HandledOfEnded(int Id) {
    EXPECT_TRUE(WaitUntil([&] { return srv->GetClientCount() == 0 && srv->GetConnectedCount() == 0; }))
        << "gone while the data thread is still busy";
    const std::string whose = fmt::format("其Socket句柄={}", Id);
    const auto dropped = [&] { return log->Count(cv::logEngine, {"的连接已结束，丢弃其已收到未处理的数据", whose}); };
    EXPECT_EQ(dropped(), 1u);
    thread->Hold = false;
    EXPECT_TRUE(WaitUntil([&] { return rec->Count(cmdDisconnected) == 1; }));
    const std::vector<std::string> got = rec->DataOf(Id);
    EXPECT_EQ(got, Numbers(0, static_cast<int>(got.size())));
    EXPECT_EQ(dropped(), 1u);
    return got.size();
  }
};

class NetServerPausedEnd : public NetServerEndTest, public ::testing::WithParamInterface<THowItEnds> {};

TEST_P(NetServerPausedEnd, APausedConnectionThatEndsGoesAtOnceWithoutItsBacklog) {
  srv->SetWatchTimings(5, 1000, 60000);
  int s;
  const int id = Open(s);
  thread->Hold = true;
  constexpr int kSent = 300;
  const std::string flood = Numbered(0, kSent);
  ASSERT_LT(flood.size(), 65536u) << "the system takes it at once";
  ASSERT_TRUE(nettest::SendAll(s, flood));
  ASSERT_TRUE(WaitUntil([&] { return log->Count(cv::logEngine, {kBoundMet}) == 1; }));
  switch (GetParam()) {
    case THowItEnds::PeerResets: {
      linger l{1, 0};
      ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l), 0);
      close(s);
      s = -1;
      break;
    }
    case THowItEnds::PeerCloses:
      shutdown(s, SHUT_WR);
      break;
    case THowItEnds::StationCloses:
      srv->CloseClient(id);
      break;
    case THowItEnds::IdleTimeOut:
      clock.Advance(61000);
      break;
  }
  EXPECT_LE(HandledOfEnded(id), static_cast<size_t>(MAX_UNHANDLED_PACKETS)) << "only what its lane held";
  if (s >= 0) close(s);
}

INSTANTIATE_TEST_SUITE_P(Ways, NetServerPausedEnd,
                         ::testing::Values(THowItEnds::PeerResets, THowItEnds::PeerCloses, THowItEnds::StationCloses,
                                           THowItEnds::IdleTimeOut),
                         [](const auto& Info) { return Name(Info.param); });

// A connection that paused once (and is watched since) receives again, and
// its peer sends a burst and goes while the receive waits: it resets right
// behind the burst, or shuts its end down in the same segment (corked), so
// that the receive finds the end with the data. The burst fills the lane:
// the connection would pause again without a receive in flight, and with no
// edge of the peer's end to come. The watch is reported as the receive ends:
// the connection ends at once, with one line for what it had not cut, while
// the data thread is still busy; what its lane held is handled in order.
class NetServerResumedEnd : public NetServerEndTest, public ::testing::WithParamInterface<THowItEnds> {};

TEST_P(NetServerResumedEnd, APeerThatGoesWhileItsConnectionReceivesAgainEndsIt) {
  int s;
  const int id = Open(s);
  thread->Hold = true;
  constexpr int kFirst = 40, kQueued = 15, kBurst = 20;
  ASSERT_TRUE(nettest::SendAll(s, Numbered(0, kFirst)));
  ASSERT_TRUE(WaitUntil([&] { return log->Count(cv::logEngine, {kBoundMet}) == 1; }));
  // Worked down: the connection receives again.
  thread->Hold = false;
  ASSERT_TRUE(WaitUntil([&] { return rec->DataOf(id).size() == kFirst; }));
  int64_t bytes = 0;
  ASSERT_FALSE(srv->Inbox.Paused(id, bytes));
  thread->Hold = true;
  ASSERT_TRUE(nettest::SendAll(s, Numbered(kFirst, kQueued)));
  ASSERT_TRUE(WaitUntil([&] { return srv->Inbox.Packets() == kQueued; }));

  // One read takes the whole burst, which meets the lane's bound.
  const std::string burst = Numbered(kFirst + kQueued, kBurst);
  ASSERT_LT(burst.size(), static_cast<size_t>(TNetClient::STATION_READ));
  if (GetParam() == THowItEnds::PeerCloses) {
    int one = 1;
    ASSERT_EQ(setsockopt(s, IPPROTO_TCP, TCP_CORK, &one, sizeof one), 0);
  }
  ASSERT_TRUE(nettest::SendAll(s, burst));
  if (GetParam() == THowItEnds::PeerResets) {
    linger l{1, 0};
    ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l), 0);
    close(s);
    s = -1;
  } else {
    ASSERT_EQ(shutdown(s, SHUT_WR), 0);
  }
  EXPECT_LT(HandledOfEnded(id), static_cast<size_t>(kFirst + kQueued + kBurst)) << "what it had not cut was dropped";
  if (s >= 0) close(s);
}

INSTANTIATE_TEST_SUITE_P(Ways, NetServerResumedEnd, ::testing::Values(THowItEnds::PeerResets, THowItEnds::PeerCloses),
                         [](const auto& Info) { return Name(Info.param); });

TEST_F(NetServerTest, ShutdownWithLiveConnectionsAndQueuedPackets) {
  std::vector<int> socks;
  for (int i = 0; i < 20; ++i) {
    int s;
    Open(s);
    socks.push_back(s);
    ASSERT_TRUE(nettest::SendAll(s, Packet(cmdHeartbeat, "x")));
  }
  thread->Busy = true;
  ASSERT_TRUE(WaitUntil([&] { return thread->BusyRounds.load() >= 3; })) << "sending while it goes down";
  srv.reset();
  for (int s : socks) {
    EXPECT_TRUE(nettest::PeerClosed(s, 1000));
    close(s);
  }
}

}  // namespace
