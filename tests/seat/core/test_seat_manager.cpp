// The connection manager's sweeps over real loopback sockets, with a fake
// clock: retries, the pause after a loss, the first heartbeat, and a station
// that never answers the connect.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/window_messages.h"
#include "protocol/commands.h"
#include "net/connection_manager.h"
#include "seat/core/seat_runtime.h"
#include "tests/net/net_test_util.h"
#include "tests/seat/fake_station.h"

namespace {

// ---------------------------------------------------------------- the manager

// A listening socket on 127.0.0.1 that the test accepts from by hand.
class TListener {
 public:
  // Backlog -1: bound only, so that connects are refused until listen().
  explicit TListener(int Backlog = 8) {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (Backlog >= 0) listen(Fd, Backlog);
    socklen_t len = sizeof a;
    getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
  }
  ~TListener() { close(Fd); }
  int Accept() { return accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC); }
  int Fd;
  uint16_t Port;
};

// A closed port: bound once, then released.
uint16_t ClosedPort() {
  TListener l;
  return l.Port;
}

class TProbeManager : public TNetClientSocketServer {
 public:
  TProbeManager() : TNetClientSocketServer(true, 32768) {}
  ~TProbeManager() override { Stop(); }

  using TNetClientSocketServer::HeartbeatSweep;
  using TNetClientSocketServer::ReconnectSweep;

  std::atomic<int> Attempts{0};
  std::vector<int> Heartbeats;  // test thread only (sweeps run there)
  std::function<void()> DuringConnect;

 protected:
  TClientRef Connect(const std::string& IP, uint16_t Port) override {
    ++Attempts;
    if (DuringConnect) DuringConnect();
    return TNetClientSocketServer::Connect(IP, Port);
  }
  void DoHeartbeat(int ClientId) override { Heartbeats.push_back(ClientId); }
};

TNetClientObject* TargetOf(TNetClientSocketServer& m) {
  std::lock_guard lk(m.Targets);
  return static_cast<TNetClientObject*>(m.Targets.List.GetItem(0));
}

// The sweeps as the manager thread runs them: one pass every 5 ms of the
// fake clock, for Ms milliseconds, stopping early once Done holds.
void RunPasses(cv::TFakeClock& Clock, TProbeManager& M, int Ms, const std::function<bool()>& Done = nullptr) {
  for (int t = 0; t < Ms; t += 5) {
    M.ReconnectSweep();
    if (Done && Done()) return;
    Clock.Advance(5);
  }
}

TEST(ManagerSweeps, FailedConnectIsRetriedASecondLaterAndLossWaitsFiveSeconds) {
  cv::TFakeClock clock(1000000);
  cv::TClockOverride guard(clock);
  TProbeManager m;
  ASSERT_TRUE(m.AddTarget(new TNetClientObject({"127.0.0.1"}, ClosedPort(), 5, 25)));
  m.ReconnectSweep();
  EXPECT_EQ(m.Attempts.load(), 1);
  m.ReconnectSweep();
  EXPECT_EQ(m.Attempts.load(), 1) << "a refused attempt is not repeated in the next pass";
  clock.Advance(1000);
  m.ReconnectSweep();
  EXPECT_EQ(m.Attempts.load(), 2) << "but a second later";
  int id = 0;
  EXPECT_FALSE(TargetOf(m)->GetState(id));

  // A loss counts the 5 s from its own time.
  EXPECT_EQ(m.SetDisconnected("127.0.0.1", TargetOf(m)->Port), 0);
  EXPECT_EQ(m.SetDisconnected("127.0.0.2", TargetOf(m)->Port), 1);
  clock.Advance(5000);
  m.ReconnectSweep();
  EXPECT_EQ(m.Attempts.load(), 2);
  clock.Advance(1);
  m.ReconnectSweep();
  EXPECT_EQ(m.Attempts.load(), 3);
}

// Against a closed port the passes of 3 s make 2 to 4 attempts, not one per
// pass; after a loss nothing is tried for 5 s; once the port opens the seat
// is connected within about a second.
TEST(ManagerSweeps, AttemptsAgainstAClosedPortArePaced) {
  cv::TFakeClock clock(1000000);
  cv::TClockOverride guard(clock);
  // Bound but not listening: connects are refused until listen().
  TListener station(-1);
  TProbeManager m;
  ASSERT_TRUE(m.AddTarget(new TNetClientObject({"127.0.0.1"}, station.Port, 5, 25)));
  RunPasses(clock, m, 3000);
  EXPECT_GE(m.Attempts.load(), 2);
  EXPECT_LE(m.Attempts.load(), 4);

  ASSERT_EQ(m.SetDisconnected("127.0.0.1", station.Port), 0);
  const int before = m.Attempts.load();
  RunPasses(clock, m, 5000);
  EXPECT_EQ(m.Attempts.load(), before) << "an attempt within 5 s of the loss";
  RunPasses(clock, m, 10, [&] { return m.Attempts.load() > before; });
  EXPECT_EQ(m.Attempts.load(), before + 1) << "no attempt just after 5 s";

  ASSERT_EQ(listen(station.Fd, 8), 0);
  const uint32_t opened = clock.GetTickCount();
  int id = 0;
  RunPasses(clock, m, 2000, [&] { return TargetOf(m)->GetState(id); });
  ASSERT_TRUE(TargetOf(m)->GetState(id));
  EXPECT_LE(clock.GetTickCount() - opened, TNetClientObject::RetryInterval);
  EXPECT_LE(m.Attempts.load(), before + 2);
}

// The seat's log tells of the station's outage, not of every attempt: one
// line when the station cannot be reached (with the cause), one when it is
// found again; after a loss, one line for the loss and one for the return.
TEST(ManagerSweeps, AnOutageLeavesOneLineWhenLostAndOneWhenFound) {
  cv::TFakeClock clock(1000000);
  cv::TClockOverride guard(clock);
  auto log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride logGuard(log);
  TListener station(-1);
  TProbeManager m;
  ASSERT_TRUE(m.AddTarget(new TNetClientObject({"127.0.0.1"}, station.Port, 5, 25)));
  const std::string where = "工作站127.0.0.1:" + std::to_string(station.Port);
  const auto lines = [&](std::initializer_list<std::string_view> Parts) { return log->Count(cv::logEngine, Parts); };
  RunPasses(clock, m, 5000);
  ASSERT_GE(m.Attempts.load(), 4);
  const std::string refused = "错误号=" + std::to_string(ECONNREFUSED) + "（" + std::strerror(ECONNREFUSED) + "）";
  EXPECT_EQ(lines({"无法连接" + where, refused}), 1u);
  EXPECT_EQ(lines({where}), 1u) << "one line, however many attempts";

  ASSERT_EQ(listen(station.Fd, 8), 0);
  int id = 0;
  RunPasses(clock, m, 2000, [&] { return TargetOf(m)->GetState(id); });
  ASSERT_TRUE(TargetOf(m)->GetState(id));
  EXPECT_EQ(lines({"已连上" + where + "，此前中断", "其间" + std::to_string(m.Attempts.load() - 1) + "次连接未成功"}), 1u);

  ASSERT_EQ(m.SetDisconnected("127.0.0.1", station.Port), 0);
  EXPECT_EQ(lines({"与" + where + "的连接已断开"}), 1u);
  RunPasses(clock, m, 6000, [&] { return TargetOf(m)->GetState(id); });
  ASSERT_TRUE(TargetOf(m)->GetState(id));
  EXPECT_EQ(lines({"已连上" + where + "，此前中断5.0秒，其间0次连接未成功"}), 1u);
  EXPECT_EQ(lines({where}), 4u);
}

// The station's own notices are the seat's own too: a station (or whoever
// stands in for it) that sends them gets them dropped, and the seat neither
// takes its connection for lost nor logs in again.
TEST(SeatNotices, NoticeCommandsFromTheStationAreDropped) {
  auto log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride logGuard(log);
  seattest::TFakeStation station([](seattest::TFakeStation& S) {
    S.Send(cmdDisconnected, "");
    S.Send(cmdConnected, "");
    for (const auto& [cmd, text] : seattest::AllLists(3)) S.Send(cmd, text);
  });
  ASSERT_GT(station.Port(), 0);
  nettest::TRecordingSink sink;
  TSeatRuntime seat;
  seat.Create("A018", "127.0.0.1", static_cast<uint16_t>(station.Port()));
  ASSERT_TRUE(seat.Connect(sink, 1, 25));
  ASSERT_TRUE(nettest::WaitUntil([&] {
    for (const nettest::TPost& p : sink.Snapshot())
      if (p.Msg == WM_LISTARRIVED && p.WParam == 0) return true;
    return false;
  })) << "the lists sent after the notices arrived";
  EXPECT_EQ(station.Logins(), 1) << "no second login";
  for (const nettest::TPost& p : sink.Snapshot()) EXPECT_NE(p.Msg, static_cast<uint32_t>(WM_STATIONLOST));
  EXPECT_EQ(log->Count(cv::logEngine, {"127.0.0.1发来只在程序内部使用的命令", "已丢弃"}), 2u);
  seat.Shutdown();
}

// A seat on the fake clock against a station whose script answers its logins, and the seat's
// log. Cycle waits for the seat's I-th try to end in a loss, then moves the clock past the 5 s
// after it.
class SeatOutageLog : public ::testing::Test {
 protected:
  void Start(seattest::TFakeStation::TScript Script) {
    Station = std::make_unique<seattest::TFakeStation>(std::move(Script));
    ASSERT_GT(Station->Port(), 0);
    Where = "工作站127.0.0.1:" + std::to_string(Station->Port());
    Seat.Create("A018", "127.0.0.1", static_cast<uint16_t>(Station->Port()));
    ASSERT_TRUE(Seat.Connect(Sink));
  }
  int Posts(uint32_t Msg) {
    int n = 0;
    for (const nettest::TPost& p : Sink.Snapshot()) n += p.Msg == Msg;
    return n;
  }
  void Cycle(int I, const std::function<int()>& Tries) {
    ASSERT_TRUE(nettest::WaitUntil([&] { return Tries() >= I && Posts(WM_STATIONLOST) >= I; })) << I;
    EXPECT_EQ(Tries(), I) << "an attempt within 5 s of a loss";
  }
  std::vector<std::string> Lines() { return Log->Lines(cv::logEngine); }
  // The first line holding Text.
  std::vector<std::string>::const_iterator At(const std::vector<std::string>& Lines, const std::string& Text) {
    return std::find_if(Lines.begin(), Lines.end(), [&](const std::string& l) { return l.find(Text) != std::string::npos; });
  }
  void TearDown() override { Seat.Shutdown(); }

  cv::TFakeClock Clock{1000000};
  cv::TClockOverride ClockGuard{Clock};
  std::shared_ptr<cv::TMemoryLogWriter> Log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride LogGuard{Log};
  std::unique_ptr<seattest::TFakeStation> Station;
  std::string Where;
  nettest::TRecordingSink Sink;
  TSeatRuntime Seat;
};

// A station that accepts the seat's connection and closes it at once (its limit of connections
// for the seat's address reached, or any peer that does so), time after time: the seat still
// tries 5 s after each loss, and its log has one line when the station is lost, then one count
// per 10 s of what happened meanwhile, and one line when a login succeeds again, with the
// figures of the whole outage.
TEST_F(SeatOutageLog, AStationThatAcceptsAndClosesAtOnceCostsALineAtEachEndAndACountPerInterval) {
  Start([](seattest::TFakeStation& S) { S.Send(cmdLogin, "\r\n[[Inf]]\r\nAdUrl=\r\n"); });
  Station->DropConnections(true);
  constexpr int kDropped = 8;
  const uint32_t start = Clock.GetTickCount();
  for (int i = 1; i <= kDropped; ++i) {
    Cycle(i, [&] { return Station->Accepts(); });
    if (i == kDropped) Station->DropConnections(false);
    Clock.Advance(5001);
  }
  const std::string found = "已连上" + Where + "并登录成功，此前中断";
  ASSERT_TRUE(nettest::WaitUntil([&] { return Log->Count(cv::logEngine, {found}) > 0; }));
  EXPECT_EQ(Station->Logins(), 1);
  const uint32_t seconds = (Clock.GetTickCount() - start) / 1000;

  const std::vector<std::string> lines = Lines();
  const auto lost = At(lines, "与" + Where + "的连接已断开");
  const auto back = At(lines, found);
  ASSERT_NE(lost, lines.end());
  ASSERT_NE(back, lines.end());
  EXPECT_NE(back->find("其间0次连接未成功，" + std::to_string(kDropped - 1) + "次连上后未登录即断开"), std::string::npos)
      << *back;
  EXPECT_EQ(Log->Count(cv::logEngine, {"与" + Where + "的连接已断开"}), 1u);
  EXPECT_EQ(Log->Count(cv::logEngine, {found}), 1u);
  EXPECT_EQ(back + 1, lines.end()) << "nothing after the login: " << back[1];
  // Before the loss: the first connect and what the first loss itself left (one line of each
  // kind at most); between the two ends, the counts alone.
  EXPECT_LE(lost - lines.begin(), 4) << lines.front();
  int counts = 0;
  for (auto l = lost + 1; l != back; ++l) {
    EXPECT_NE(l->find(Where + "仍未恢复："), std::string::npos) << *l;
    ++counts;
  }
  EXPECT_GE(counts, 1);
  EXPECT_LE(counts, static_cast<int>(seconds / 10) + 1);
  EXPECT_TRUE(Log->Lines(cv::logRequests).empty()) << Log->Lines(cv::logRequests).front();
}

// A station that lets the seat log in and then drops it, time after time: the first loss and the
// first return have their lines; the losses that follow within 10 s of each other, with whatever
// the engine logs of them, are counted, one line per 10 s, the last of which says the station is
// back.
TEST_F(SeatOutageLog, AStationThatDropsTheSeatAfterEachLoginIsCounted) {
  std::atomic<bool> drop{true};
  Start([&](seattest::TFakeStation& S) {
    S.Send(cmdLogin, "\r\n[[Inf]]\r\nAdUrl=\r\n");
    if (drop)
      S.CloseConnection();
    else
      for (const auto& [cmd, text] : seattest::AllLists(1)) S.Send(cmd, text);
  });
  constexpr int kLogins = 8;
  for (int i = 1; i <= kLogins; ++i) {
    Cycle(i, [&] { return Station->Logins(); });
    if (i == kLogins) drop = false;
    Clock.Advance(5001);
  }
  // The lists follow the login's answer: once they are in, the seat has taken the answer.
  ASSERT_TRUE(nettest::WaitUntil([&] { return Posts(WM_LISTARRIVED) > 0; }));
  EXPECT_EQ(Station->Logins(), kLogins + 1);
  // The interval's line once it is due.
  Clock.Advance(TNetClientObject::OutageLogInterval);
  ASSERT_TRUE(nettest::WaitUntil([&] { return Log->Count(cv::logEngine, {Where + "现已恢复："}) == 1; }));

  EXPECT_EQ(Log->Count(cv::logEngine, {"与" + Where + "的连接已断开"}), 1u);
  EXPECT_EQ(Log->Count(cv::logEngine, {"已连上" + Where + "并登录成功，此前中断5.0秒"}), 1u);
  const std::vector<std::string> lines = Lines();
  const auto found = At(lines, "已连上" + Where + "并登录成功");
  ASSERT_NE(found, lines.end());
  EXPECT_LE(found - lines.begin(), 4) << "the first connect, the first loss and its lines, the return";
  int dropped = 0;
  for (auto l = found + 1; l != lines.end(); ++l) {
    size_t at = l->find(Where + "仍未恢复：");
    if (at == std::string::npos || l + 1 == lines.end()) at = l->find(Where + "现已恢复：");
    if (at == std::string::npos) {
      ADD_FAILURE() << *l;
      continue;
    }
    dropped += std::stoi(l->substr(l->find("秒内", at) + std::string("秒内").size()));
  }
  EXPECT_EQ(dropped, kLogins - 1) << "every later loss counted once";
}

TEST(ManagerSweeps, ConnectQueuesNoticeAndHeartbeatFollowsAfter25s) {
  cv::TFakeClock clock(1000000);
  cv::TClockOverride guard(clock);
  TListener station;
  TProbeManager m;
  ASSERT_TRUE(m.AddTarget(new TNetClientObject({"127.0.0.1"}, station.Port, 5, 25)));
  m.ReconnectSweep();
  ASSERT_EQ(m.Attempts.load(), 1);
  int id = 0;
  ASSERT_TRUE(TargetOf(m)->GetState(id));
  EXPECT_GE(id, FIRST_CLIENT_ID);
  int peer = station.Accept();
  ASSERT_GE(peer, 0);

  // The connection knows its station before its first receive.
  const TClientRef held = m.Engine->FindClient(id);
  auto* conn = static_cast<TNetClientSocketClient*>(held.get());
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(conn->IP, "127.0.0.1");
  EXPECT_EQ(conn->RemotePort, station.Port);

  TDataObject* chain = m.Queue.PopAll();
  ASSERT_NE(chain, nullptr);
  auto* notice = static_cast<TNetRecvData*>(chain);
  EXPECT_EQ(notice->Header.Command, cmdConnected);
  EXPECT_EQ(notice->ClientId, id);
  EXPECT_EQ(cv::GetIP(notice->Header), "127.0.0.1");
  EXPECT_EQ(notice->Header.Port, station.Port);
  EXPECT_EQ(notice->Next, nullptr);
  TObjectQueue::FreeChain(chain);

  m.ReconnectSweep();
  EXPECT_EQ(m.Attempts.load(), 1) << "connected: no further attempt";
  clock.Advance(24999);
  m.HeartbeatSweep();
  EXPECT_TRUE(m.Heartbeats.empty()) << "no heartbeat right after the connect";
  clock.Advance(1);
  m.HeartbeatSweep();
  ASSERT_EQ(m.Heartbeats.size(), 1u);
  EXPECT_EQ(m.Heartbeats[0], id);
  m.HeartbeatSweep();
  EXPECT_EQ(m.Heartbeats.size(), 1u);
  close(peer);
}

TEST(ManagerSweeps, AddTargetAndStartOnlyBeforeTheStart) {
  TProbeManager m;
  ASSERT_TRUE(m.AddTarget(new TNetClientObject({"127.0.0.1"}, ClosedPort(), 5, 25)));
  auto* same = new TNetClientObject({"127.0.0.1"}, TargetOf(m)->Port, 5, 25);
  EXPECT_FALSE(m.AddTarget(same)) << "same key";
  delete same;
  m.Start(nullptr);
  auto* late = new TNetClientObject({"127.0.0.2"}, 7788, 5, 25);
  EXPECT_FALSE(m.AddTarget(late));
  delete late;
  m.Start(nullptr);  // a second start does nothing
  EXPECT_EQ(m.Targets.List.Count(), 1);
}

TEST(ManagerSweeps, SendToStationNeedsExactlyOneConnectedTarget) {
  TProbeManager none;
  const char block[HEADER_SIZE] = {};
  EXPECT_EQ(none.SendToStation(block, sizeof block), 0);
  TProbeManager two;
  two.AddTarget(new TNetClientObject({"127.0.0.1"}, 1, 5, 25));
  two.AddTarget(new TNetClientObject({"127.0.0.1"}, 2, 5, 25));
  EXPECT_EQ(two.SendToStation(block, sizeof block), 0);
  TProbeManager down;
  down.AddTarget(new TNetClientObject({"127.0.0.1"}, 1, 5, 25));
  EXPECT_EQ(down.SendToStation(block, sizeof block), 0);
}

// A station whose accept queue is full never answers the connect: the attempt
// ends at the connect time-out, and the UI can send meanwhile.
TEST(ManagerSweeps, SilentStationNeitherBlocksSendsNorHangs) {
  TListener station(0);
  int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(station.Port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

  TProbeManager m;
  m.SetConnectTimeout(1);
  ASSERT_TRUE(m.AddTarget(new TNetClientObject({"127.0.0.1"}, station.Port, 0, 25)));
  std::atomic<bool> lockFree{false};
  std::atomic<int> sent{-1};
  m.DuringConnect = [&] {
    // Another thread, as the UI would: the targets are not locked now.
    std::thread ui([&] {
      if (m.Targets.try_lock()) {
        lockFree = true;
        m.Targets.unlock();
      }
      const char block[HEADER_SIZE] = {};
      sent = m.SendToStation(block, sizeof block);
    });
    ui.join();
  };
  auto t0 = std::chrono::steady_clock::now();
  m.ReconnectSweep();
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(m.Attempts.load(), 1);
  EXPECT_TRUE(lockFree.load());
  EXPECT_EQ(sent.load(), 0);
  int id = 0;
  EXPECT_FALSE(TargetOf(m)->GetState(id));
  // Bounded by the connect time-out (1 s), not by the system's minutes.
  EXPECT_LT(took, std::chrono::seconds(10));
  close(filler);
}

}  // namespace
