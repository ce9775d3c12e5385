// A seat that floods the station with valid requests, beside an honest one,
// over loopback against the real service: the flooder's connection stops at
// its bound (said once), the honest seat is answered while the flood goes
// on, the request log keeps the honest seat's lines and counts the
// flooder's, and a store the database refuses leaves one line. The request
// log's budget against seats that misbehave otherwise: the station's own
// notices sent by a seat change nothing, a loop of reconnects from a few
// addresses cannot fill the day's log, and one from a whole subnet cannot
// take the room of the business lines.
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "base/file_log.h"
#include "base/lock_guard.h"
#include "protocol/ini_text.h"
#include "protocol/packet.h"
#include "tests/station/service/station_fixture.h"
#include "tests/support/log_files.h"

namespace svctest {
namespace {

constexpr const char* kUnknownProblem = "，呼叫的问题不在工作站发出的列表中，对方IP=";
constexpr const char* kBoundMet = "未处理的数据包已达上限";
constexpr const char* kNoticeLine = "只在程序内部使用的命令";

std::string BuyText(const std::string& Com) {
  TIniFile32 ini;
  ini.WriteString("[Inf]", "sCom", Com);
  ini.WriteInteger("[Inf]", "iNum", 1);
  ini.WriteString("[Inf]", "cCheckMny", "6");
  ini.WriteString("[Inf]", "cCheckMnyReal", "0");
  ini.WriteString("Goods", "0", "6901,可乐,瓶,3,2,6,饮料,");
  return ini.GetText();
}

// A logged-in seat that sends, without reading, service calls the station
// refuses, as fast as the station takes them, until told to stop or until
// it has sent Limit of them.
class TFlooder {
 public:
  TFlooder(TSeatSocket& Seat, const std::string& Name, int Limit) : Seat_(Seat), Limit_(Limit) {
    std::string one;
    EXPECT_TRUE(cv::BuildPacket(cmdCallService, cv::Utf8ToGbk(CallText(Name, 0, "不是列表里的问题")), one));
    for (int i = 0; i < kBatch; ++i) Batch_ += one;
    Thread_ = std::thread([this] { Run(); });
  }
  ~TFlooder() { Stop(); }
  void Stop() {
    Stop_ = true;
    if (Thread_.joinable()) Thread_.join();
  }
  // It has sent all it was to send.
  bool Done() const { return Done_.load(); }

 private:
  static constexpr int kBatch = 500;
  void Run() {
    size_t off = 0;
    int sent = 0;
    while (!Stop_.load() && sent < Limit_) {
      pollfd p{Seat_.Fd, POLLOUT, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = send(Seat_.Fd, Batch_.data() + off, Batch_.size() - off, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      if (n <= 0) continue;
      off += static_cast<size_t>(n);
      if (off == Batch_.size()) {
        off = 0;
        sent += kBatch;
      }
    }
    Done_ = true;
  }

  TSeatSocket& Seat_;
  const int Limit_;
  std::string Batch_;
  std::atomic<bool> Stop_{false}, Done_{false};
  std::thread Thread_;
};

class FloodTest : public TStationTest {
 protected:
  void SetUp() override {
    TStationTest::SetUp();
    StnServer->SetTimeOut(24 * 3600);  // the fake clock moves on below
    Honest = std::make_unique<TSeatSocket>(Port);
    ASSERT_EQ(Login(*Honest, "A018").size(), 7u);
    HonestId = ClientIdOf("A018");
  }
  void TearDown() override {
    Honest.reset();
    TStationTest::TearDown();
  }
  // Connections from Addresses addresses in turn (LoopbackAddress(First +
  // i % Addresses)), each logging in under a new name, sending Calls
  // refused calls and resetting; then the honest seat's purchase, which
  // must have its line. The request log goes to files capped at CapBytes a
  // day; Requests receives the day's file.
  void ReconnectLoopThenBuy(int64_t CapBytes, int Connections, int First, int Addresses, int Calls,
                            std::filesystem::path& Requests) {
    cv::TFileLogOptions o;
    o.DailyCapBytes = CapBytes;
    auto files = std::make_shared<cv::TFileLogWriter>((ProgramDir() / "log").string(), o);
    cv::TLogWriterOverride filesGuard(files);
    for (int i = 0; i < Connections; ++i) {
      TSeatSocket loop(Port, nettest::LoopbackAddress(First + i % Addresses));
      const std::string name = fmt::format("R{:03}", i);
      ASSERT_EQ(Login(loop, name).size(), 7u);
      for (int c = 0; c < Calls; ++c) ASSERT_TRUE(loop.Send(cmdCallService, CallText(name, 0, "不是列表里的问题")));
      linger reset{1, 0};
      setsockopt(loop.Fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ASSERT_TRUE(nettest::WaitUntil([&] { return StnServer->GetConnectedCount() == 1; }));

    ASSERT_TRUE(Honest->Send(cmdBuyGoods, BuyText("A018")));
    auto m = Honest->Receive();
    ASSERT_TRUE(m);
    ASSERT_NE(m->Text.find("请稍等，工作人员稍后就送到您位置上！"), std::string::npos) << m->Text;
    ASSERT_TRUE(NothingElseArrives(*Honest));
    files->Flush();
    Requests = ProgramDir() / "log" / "requests-2008-05-01.log";
    EXPECT_TRUE(cvtest::FindLogged(Requests, "客户端请求购买商品：数据=\\r\\n[[Inf]]\\r\\nsCom=A018"));
  }
  // A refused call of Seat, and the data thread's pass after it.
  void RefusedCall(TSeatSocket& Seat, const std::string& Name) {
    ASSERT_TRUE(Seat.Send(cmdCallService, CallText(Name, 0, "不是列表里的问题")));
    ASSERT_TRUE(NothingElseArrives(Seat));
  }

  std::unique_ptr<TSeatSocket> Honest;
  int HonestId = 0;
};

TEST_F(FloodTest, AFlooderWaitsAtItsBoundWhileAnHonestSeatIsServed) {
  TSeatSocket flooderSeat(Port, nettest::LoopbackAddress(3));
  ASSERT_EQ(Login(flooderSeat, "F001").size(), 7u);
  const int floodId = ClientIdOf("F001");
  // Far more than the system's buffers hold: the rest can only go as fast as
  // the data thread takes it.
  TFlooder flooder(flooderSeat, "F001", 150000);
  ASSERT_TRUE(LogHas(kBoundMet, cv::logEngine));

  // While it floods: heartbeats and a purchase of the honest seat.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Honest->Send(cmdHeartbeat, ""));
    auto m = Honest->Receive();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Command(), cmdSongs);
  }
  ASSERT_TRUE(Honest->Send(cmdBuyGoods, BuyText("A018")));
  auto m = Honest->Receive();
  ASSERT_TRUE(m);
  EXPECT_NE(m->Text.find("请稍等，工作人员稍后就送到您位置上！"), std::string::npos) << m->Text;
  EXPECT_FALSE(flooder.Done()) << "the honest seat was served while the flood went on";
  EXPECT_EQ(Rows("select F2, F8 from T1"), (std::vector<std::vector<std::string>>{{"可乐", "A018"}}));
  flooder.Stop();

  // Said once, however often the connection stopped; never more held than its bound.
  EXPECT_EQ(Log->Count(cv::logEngine, {kBoundMet, fmt::format("其Socket句柄={}", floodId)}), 1u);
  EXPECT_EQ(Log->Count(cv::logEngine, {kBoundMet}), 1u);
  EXPECT_LE(StnServer->Inbox.PeakPackets(), MAX_UNHANDLED_PACKETS);

  // The request log: the honest purchase in full, the flood's first lines, then a count.
  EXPECT_TRUE(LogHas("客户端请求购买商品：数据="));
  EXPECT_EQ(Log->Count(cv::logRequests, {"客户端请求购买商品：数据=", "sCom=A018"}), 1u);
  const std::string refused = fmt::format("客户端呼叫服务，其Socket句柄={}{}", floodId, kUnknownProblem);
  EXPECT_EQ(Log->Count(cv::logRequests, {refused}), 10u);
  EXPECT_EQ(Log->Count(cv::logRequests, {"客户端呼叫服务：数据=", "sCom=F001"}), 10u);
  Clock->Advance(10000);
  ASSERT_TRUE(NothingElseArrives(*Honest));
  EXPECT_EQ(Log->Count(cv::logRequests, {refused, "秒内又有", "次，未逐条记录"}), 1u);
}

// A flooder whose connection waits paused behind a busy data thread, and
// that resets: its connection ends at once and its slot is free while the
// data thread is still busy, what it had sent on is dropped with one line,
// and once the data thread goes on its seat is logged out after the few
// requests its lane held, so its name is free for a seat that logs in again.
TEST_F(FloodTest, AFlooderThatResetsWhilePausedIsGoneSeatAndAll) {
  auto flooderSeat = std::make_unique<TSeatSocket>(Port, nettest::LoopbackAddress(3));
  ASSERT_EQ(Login(*flooderSeat, "F001").size(), 7u);
  const int floodId = ClientIdOf("F001");
  {
    // The data thread stops in the honest seat's purchase, which waits for the database.
    cv::TLockGuard db(*StnDataModule);
    ASSERT_TRUE(Honest->Send(cmdBuyGoods, BuyText("A018")));
    TFlooder flooder(*flooderSeat, "F001", 150000);
    ASSERT_TRUE(LogHas(kBoundMet, cv::logEngine));
    flooder.Stop();
    linger l{1, 0};
    ASSERT_EQ(setsockopt(flooderSeat->Fd, SOL_SOCKET, SO_LINGER, &l, sizeof l), 0);
    flooderSeat.reset();
    EXPECT_TRUE(nettest::WaitUntil([&] { return StnServer->GetConnectedCount() == 1; }));
    EXPECT_TRUE(LogHas("的连接已结束，丢弃其已收到未处理的数据", cv::logEngine));
    EXPECT_EQ(Log->Count(cv::logEngine, {"丢弃其已收到未处理的数据", fmt::format("其Socket句柄={}", floodId)}), 1u);
    EXPECT_EQ(ClientIdOf("A018"), HonestId);
  }
  auto m = Honest->Receive();
  ASSERT_TRUE(m);
  EXPECT_NE(m->Text.find("请稍等，工作人员稍后就送到您位置上！"), std::string::npos) << m->Text;
  // Only whether it is there: the data thread frees the seat's record meanwhile.
  EXPECT_TRUE(nettest::WaitUntil([&] { return ComputersByName->Find("F001") == nullptr; }));
  TSeatSocket again(Port, nettest::LoopbackAddress(3));
  EXPECT_EQ(Login(again, "F001").size(), 7u) << "the name is free again";
}

// A seat that repeats one refused request: its first ten in full, then one
// line per interval with the count; another seat's refusals keep their
// lines; after a quiet interval the seat's lines are written in full again.
TEST_F(FloodTest, ARepeatedRefusalGetsItsFirstLinesThenACount) {
  // Another seat is another PC: an address of its own.
  TSeatSocket other(Port, nettest::LoopbackAddress(5));
  ASSERT_EQ(Login(other, "B007").size(), 7u);
  const int otherId = ClientIdOf("B007");
  const std::string mine = fmt::format("客户端呼叫服务，其Socket句柄={}{}", HonestId, kUnknownProblem);
  const std::string theirs = fmt::format("客户端呼叫服务，其Socket句柄={}{}", otherId, kUnknownProblem);
  const auto mineFull = [&] { return Log->Count(cv::logRequests, {mine}); };
  const auto counts = [&] { return Log->Count(cv::logRequests, {mine, "秒内又有"}); };

  for (int i = 0; i < 14; ++i) RefusedCall(*Honest, "A018");
  EXPECT_EQ(mineFull(), 10u);
  EXPECT_EQ(Log->Count(cv::logRequests, {"客户端呼叫服务：数据=", "sCom=A018"}), 10u);
  RefusedCall(other, "B007");
  EXPECT_EQ(Log->Count(cv::logRequests, {theirs}), 1u) << "another seat keeps its lines";

  // One more within the interval is counted; the count is written at its end.
  Clock->Advance(9000);
  RefusedCall(*Honest, "A018");
  EXPECT_EQ(mineFull(), 10u);
  Clock->Advance(1000);
  ASSERT_TRUE(NothingElseArrives(*Honest));
  EXPECT_EQ(Log->Count(cv::logRequests, {mine, "：10秒内又有5次，未逐条记录"}), 1u);
  EXPECT_EQ(mineFull(), 11u) << "ten lines and one count";
  // Quiet for an interval: forgotten, and its next refusal is written in full.
  Clock->Advance(10000);
  ASSERT_TRUE(NothingElseArrives(*Honest));
  EXPECT_EQ(counts(), 1u) << "nothing counted since the last line";
  RefusedCall(*Honest, "A018");
  EXPECT_EQ(mineFull(), 12u);
  EXPECT_EQ(counts(), 1u);
}

// A purchase or call the database refuses to store leaves one line that
// names the seat and gives the database's own message.
TEST_F(FloodTest, AStoreTheDatabaseRefusesIsLoggedOnce) {
  {
    cv::TLockGuard lk(*StnDataModule);
    ASSERT_EQ(sqlite3_exec(StnDataModule->Connection.Handle(), "PRAGMA query_only=ON", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  const std::string message = "attempt to write a readonly database";
  struct TCase {
    uint16_t Command;
    std::string Text, Line;
  };
  const TCase cases[] = {
      {cmdBuyGoods, BuyText("A018"), fmt::format("客户端请求购买商品，其Socket句柄={}，机器A018的购买未能存储，错误信息", HonestId)},
      {cmdCallService, CallText("A018", 0, "网络故障"),
       fmt::format("客户端呼叫服务，其Socket句柄={}，机器A018的呼叫未能存储，错误信息", HonestId)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    ASSERT_TRUE(Honest->Send(c.Command, c.Text));
    auto m = Honest->Receive();
    ASSERT_TRUE(m);
    EXPECT_NE(m->Text.find(message), std::string::npos) << "the seat is told: " << m->Text;
    ASSERT_TRUE(NothingElseArrives(*Honest));
    EXPECT_EQ(Log->Count(cv::logRequests, {message}), static_cast<size_t>(&c - cases + 1));
    EXPECT_EQ(Log->Count(cv::logRequests, {c.Line + message + "，对方IP=127.0.0.1"}), 1u);
  }
  EXPECT_TRUE(Rows("select * from T1").empty());
  EXPECT_TRUE(Rows("select * from T5").empty());
}

// A seat that makes a different goods line wrong in each purchase is still
// one refusal repeated: its first ten lines in full, then a count.
TEST_F(FloodTest, APurchaseRefusedOnEveryGoodsLineInTurnIsCountedAsOne) {
  const std::string refused = fmt::format("客户端请求购买商品，其Socket句柄={}，商品行", HonestId);
  for (int i = 0; i < 14; ++i) {
    TIniFile32 ini;
    ini.WriteString("[Inf]", "sCom", "A018");
    ini.WriteInteger("[Inf]", "iNum", MAX_GOODS_LINES);
    ini.WriteString("Goods", std::to_string(i % MAX_GOODS_LINES), "6901,可乐,瓶,x,2,6,饮料,");
    ASSERT_TRUE(Honest->Send(cmdBuyGoods, ini.GetText()));
    ASSERT_TRUE(Honest->Receive()) << "the seat is answered each time";
  }
  EXPECT_EQ(Log->Count(cv::logRequests, {refused, "的单价不对"}), 10u);
  EXPECT_EQ(Log->Count(cv::logRequests, {"客户端请求购买商品：数据=", "sCom=A018"}), 10u);
  Clock->Advance(10000);
  ASSERT_TRUE(NothingElseArrives(*Honest));
  EXPECT_EQ(Log->Count(cv::logRequests, {refused, "：10秒内又有4次，未逐条记录"}), 1u);
  EXPECT_TRUE(Rows("select * from T1").empty());
}

// Header-only packets of the two notices from a logged-in seat, as the
// station would queue them for itself: the seat stays logged in and open,
// its count of a repeated refusal goes on, and the packets cost lines within
// its address's budget only.
TEST_F(FloodTest, NoticeCommandsOffTheWireChangeNothing) {
  const std::string mine = fmt::format("客户端呼叫服务，其Socket句柄={}{}", HonestId, kUnknownProblem);
  for (int i = 0; i < 12; ++i) RefusedCall(*Honest, "A018");
  ASSERT_EQ(Log->Count(cv::logRequests, {mine}), 10u);
  const size_t connects = Log->Count(cv::logRequests, {"有机器连上服务端"});

  for (uint16_t command : {cmdDisconnected, cmdConnected}) {
    TPacketHeader h;
    InitPacketHeader(h);
    h.Command = command;
    std::string burst;
    for (int i = 0; i < 20; ++i) burst += cv::PacketBytes(h, "");
    ASSERT_TRUE(nettest::SendAll(Honest->Fd, burst));
  }
  ASSERT_TRUE(NothingElseArrives(*Honest)) << "still open and answered as a logged-in seat";
  EXPECT_EQ(ClientIdOf("A018"), HonestId) << "still logged in";
  EXPECT_EQ(Log->Count(cv::logRequests, {"有机器连上服务端"}), connects);
  EXPECT_EQ(Log->Count(cv::logEngine, {kNoticeLine}), 10u);
  EXPECT_EQ(Log->Count(cv::logEngine, {kNoticeLine, "127.0.0.1发来只在程序内部使用的命令10101，已丢弃"}), 10u);

  RefusedCall(*Honest, "A018");
  EXPECT_EQ(Log->Count(cv::logRequests, {mine}), 10u) << "its count was not reset";
  Clock->Advance(10000);
  ASSERT_TRUE(NothingElseArrives(*Honest));
  EXPECT_EQ(Log->Count(cv::logRequests, {mine, "：10秒内又有3次，未逐条记录"}), 1u);
  EXPECT_TRUE(nettest::WaitUntil([&] {
    return Log->Count(cv::logEngine, {"127.0.0.1的“内部命令”记录：10秒内又有30次，未逐条记录"}) == 1;
  }));
}

// A few addresses reconnect again and again, each connection logging in
// under a new name and repeating a refused call, then resetting. The day's
// request log has a small cap here: its lines for them stay within their
// addresses' budget, and the honest seat's purchase afterwards is written.
TEST_F(FloodTest, AReconnectLoopLeavesTheHonestSeatsLineInTheLog) {
  constexpr int64_t kCap = 96 * 1024;
  std::filesystem::path requests;
  ASSERT_NO_FATAL_FAILURE(ReconnectLoopThenBuy(kCap, 120, 0, 4, 10, requests));
  EXPECT_FALSE(cvtest::FindLogged(requests, "本日志今日已达上限"));
  EXPECT_LT(std::filesystem::file_size(requests), static_cast<uintmax_t>(kCap / 2));
}

// Every address of a /24 connects, logs in, repeats a refused call and
// resets: more lines than the day's request log holds, each in full, as
// every address is new. They take noise's share of the cap and no more: the
// honest seat's purchase afterwards has its line, and the cap is not met.
TEST_F(FloodTest, AWholeSubnetInAReconnectLoopLeavesTheBusinessLinesTheirRoom) {
  std::filesystem::path requests;
  ASSERT_NO_FATAL_FAILURE(ReconnectLoopThenBuy(64 * 1024, 254, 254 * 10, 254, 3, requests));
  EXPECT_TRUE(cvtest::FindLogged(requests, "由外部连接引起的记录已达32768字节")) << "noise had more than its share";
  EXPECT_FALSE(cvtest::FindLogged(requests, "本日志今日已达上限"));
}

}  // namespace
}  // namespace svctest
