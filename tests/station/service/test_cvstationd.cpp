// The built cvstationd on a fresh program folder: --init makes the folder, a
// raw-socket seat logs in and requests a song, SIGTERM stops it cleanly, and
// its log files hold what happened; every request it accepts is printed,
// however busy its seat, while a repeated refusal is counted.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"
#include "tests/station/service/station_process.h"
#include "tests/support/log_files.h"
#include "base/clock.h"
#include "protocol/commands.h"

namespace svctest {
namespace {

namespace fs = std::filesystem;

// Starts cvstationd (made by Make for a port) on a free port: a start that
// never comes to listen (another process took the port first) is tried again
// on another. The running station, or nullptr.
std::unique_ptr<TStationProcess> StartOnFreePort(const std::function<std::unique_ptr<TStationProcess>(int)>& Make,
                                                 int& Port) {
  std::unique_ptr<TStationProcess> station;
  Port = nettest::StartOnFreePort([&](int p) {
    station = Make(p);
    if (station->Pid > 0 && station->WaitForOutput("listening on port " + std::to_string(p))) return true;
    station.reset();
    return false;
  });
  return station;
}

TEST(Cvstationd, ServesARawSocketSeatOnAFreshProgramFolder) {
  cv::test::TTempProgramDir tmp;
  const fs::path home = tmp.Path() / "x";
  int port = 0;
  {
    auto started = StartOnFreePort([&](int p) { return std::make_unique<TStationProcess>(home, p, true); }, port);
    ASSERT_NE(started, nullptr);
    TStationProcess& station = *started;
    EXPECT_TRUE(fs::exists(home / "cvDB.db"));
    EXPECT_TRUE(fs::is_directory(home / "其它播音"));
    EXPECT_TRUE(fs::is_directory(home / "定时播音"));

    TSeatSocket seat(port);
    ASSERT_TRUE(seat.Ok());
    ASSERT_TRUE(seat.Send(cmdLogin, "\r\n[[Inf]]\r\nsCom=A018\r\n"));
    auto answer = seat.Receive(10000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Command(), cmdLogin);
    EXPECT_EQ(answer->Text, "\r\n[[Inf]]\r\nsCom=A018\r\nsIP=127.0.0.1\r\nAdUrl=\r\n");
    const uint16_t lists[6] = {cmdNotices, cmdMusics, cmdGoods, cmdServices, cmdCltOpts, cmdSongs};
    for (uint16_t code : lists) {
      auto m = seat.Receive(10000);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->Command(), code);
    }
    EXPECT_EQ(station.Terminate(), 0) << station.Output;
    EXPECT_NE(station.Output.find("cvstationd: stopped"), std::string::npos) << station.Output;
  }

  // Its log: each channel in a file of the day under the program folder's log/.
  const std::string today = cv::FormatDate(cv::Now());
  EXPECT_TRUE(cvtest::FindLogged(home / "log" / ("requests-" + today + ".log"), "客户端请求登录：数据=\\r\\n[[Inf]]\\r\\nsCom=A018"));
  EXPECT_TRUE(cvtest::FindLogged(home / "log" / ("engine-" + today + ".log"), "TIocpWatchThread结束了"));
  EXPECT_TRUE(cvtest::FindLogged(home / "log" / ("engine-" + today + ".log"),
                                 "TNetServer启动成功，在端口" + std::to_string(port) + "上监听"))
      << "the port the seats must connect to";
  EXPECT_FALSE(fs::exists(home / "log" / ("sends-" + today + ".log"))) << "off unless asked for";

  // The folder now exists: a second start without --init uses it and listens
  // on the port of its StnCfg.txt, and a song request reaches the queue
  // through the printed request line.
  cv::test::ExecSql(home / "cvDB.db", "INSERT INTO T4(F1, F2, F3) VALUES('Yesterday', 'Oldies', '/m/y.mp3')");
  auto started = StartOnFreePort(
      [&](int p) {
        std::ofstream(home / "StnCfg.txt") << p << "\r\n";
        return std::make_unique<TStationProcess>(home, 0, false);
      },
      port);
  ASSERT_NE(started, nullptr);
  TStationProcess& station = *started;
  TSeatSocket seat(port);
  ASSERT_TRUE(seat.Send(cmdLogin, "\r\n[[Inf]]\r\nsCom=B7\r\n"));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(seat.Receive(10000));
  ASSERT_TRUE(seat.Send(cmdRequestSong, "\r\n[[Inf]]\r\nsCom=B7\r\nsName=Yesterday\r\nsFile=/m/y.mp3\r\nsType=Oldies\r\n"));
  auto answer = seat.Receive(10000);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Command(), cmdRequestSong);
  // One readable line: time, seat, what.
  EXPECT_TRUE(station.WaitForOutput("B7 点歌 Yesterday（Oldies）\n")) << station.Output;
  EXPECT_NE(station.Output.find("request: " + today + " "), std::string::npos) << station.Output;
  // The drained song is in the queue: the next heartbeat lists it.
  auto broadcast = seat.Receive(10000);  // the list sent right after the request
  ASSERT_TRUE(broadcast);
  // (The song joins the queue right after its text is printed.)
  std::string text;
  EXPECT_TRUE(nettest::WaitUntil([&] {
    if (!seat.Send(cmdHeartbeat, "")) return true;
    auto songs = seat.Receive(10000);
    if (!songs) return true;
    EXPECT_EQ(songs->Command(), cmdSongs);
    text = songs->Text;
    return text.find("iNum=1") != std::string::npos;
  }));
  EXPECT_EQ(text, "\r\n[[Inf]]\r\niNum=1\r\n\r\n[Songs]\r\n0=Yesterday,B7,Oldies\r\n");
  EXPECT_EQ(station.Terminate(), 0) << station.Output;
}

// A busy seat's purchases, one after another: each has its line on the
// terminal, where the operator of a station without a window sees the
// orders. A call the station refuses again and again is counted there as in
// the log: its first lines, then no more.
TEST(Cvstationd, PrintsEveryRequestItAcceptsAndCountsRepeatedRefusals) {
  cv::test::TTempProgramDir tmp;
  const fs::path home = tmp.Path() / "x";
  int port = 0;
  TChildOptions terminal;  // the log's copy on its standard error too
  terminal.JoinStderr = true;
  auto started =
      StartOnFreePort([&](int p) { return std::make_unique<TStationProcess>(home, p, true, terminal); }, port);
  ASSERT_NE(started, nullptr);
  TStationProcess& station = *started;
  TSeatSocket seat(port);
  ASSERT_TRUE(seat.Send(cmdLogin, "\r\n[[Inf]]\r\nsCom=A018\r\n"));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(seat.Receive(10000));
  const std::string buy =
      "\r\n[[Inf]]\r\nsCom=A018\r\niNum=1\r\ncCheckMny=6\r\ncCheckMnyReal=0\r\n\r\n[Goods]\r\n0=6901,可乐,瓶,3,2,6,饮料,\r\n";
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(seat.Send(cmdBuyGoods, buy));
    auto answer = seat.Receive(10000);
    ASSERT_TRUE(answer);
    ASSERT_NE(answer->Text.find("请稍等"), std::string::npos) << answer->Text;
  }
  const std::string refused = "\r\n[[Inf]]\r\nsCom=A018\r\niType=0\r\nsMemo=不是列表里的问题\r\n";
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(seat.Send(cmdCallService, refused));
  // The heartbeat's answer comes after the calls were handled.
  ASSERT_TRUE(seat.Send(cmdHeartbeat, ""));
  ASSERT_TRUE(seat.Receive(10000));
  EXPECT_EQ(station.Terminate(), 0) << station.Output;
  const auto count = [&](const std::string& What) {
    size_t n = 0;
    for (size_t at = station.Output.find(What); at != std::string::npos; at = station.Output.find(What, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("A018 购买"), 15u) << station.Output;
  EXPECT_EQ(count("，呼叫的问题不在工作站发出的列表中，对方IP="), 10u) << station.Output;
}

// A program folder whose database does not open: cvstationd ends with the station's message and
// the cause beside it, on its terminal and in its log.
TEST(Cvstationd, SaysWhyItsDatabaseDoesNotOpen) {
  cv::test::TTempProgramDir tmp;
  const fs::path home = tmp.Path();
  std::ofstream(home / "cvDB.db", std::ios::binary) << std::string(4096, 'x');
  std::ofstream(home / "StnCfg.txt") << "7788\n";
  // Its error output, which is where it says so, joined to what the test reads.
  TChildProcess station("/bin/sh", {"-c", "exec \"$0\" --home \"$1\" 2>&1", CV_PROGRAM_DIR "/cvstationd", home.string()},
                        {"CV_AUDIO_SINK=fakesink"});
  ASSERT_GT(station.Pid, 0);
  EXPECT_EQ(station.WaitExit(), 1) << station.Output;
  const size_t at = station.Output.find("cvstationd: 软件环境已被破坏，请重新安装！");
  ASSERT_NE(at, std::string::npos) << station.Output;
  const std::string said = station.Output.substr(at, station.Output.find('\n', at) - at);
  EXPECT_NE(said.find("not a database"), std::string::npos) << said;
  EXPECT_TRUE(cvtest::FindLogged(home / "log", "not a database"));
}

// A writable database in a program folder that cannot be written: the station starts, but no
// order or call can be stored (the database cannot make its journal beside the file). It says
// so at once, on its terminal and in its log.
TEST(Cvstationd, SaysWhenItsProgramFolderCannotBeWritten) {
  cv::test::TTempProgramDir tmp;
  const fs::path home = tmp.Path() / "x";
  fs::create_directory(home);
  cv::test::MakeDatabase(home / "cvDB.db");
  TReadOnlyProgramFolder readOnly(home);
  int port = 0;
  TChildOptions options = Unprivileged();
  options.JoinStderr = true;
  auto station =
      StartOnFreePort([&](int p) { return std::make_unique<TStationProcess>(home, p, false, options); }, port);
  ASSERT_NE(station, nullptr);
  const std::string said = "cvstationd: 程序目录" + home.string() + "不能写入（Permission denied）：购买和呼叫无法存入数据库";
  EXPECT_TRUE(station->WaitForOutput(said + "\n")) << station->Output;
  EXPECT_EQ(station->Terminate(), 0) << station->Output;
  const auto logged = cvtest::FindLogged(home / "log", "程序目录" + home.string() + "不能写入");
  ASSERT_TRUE(logged) << "no line in " << home / "log";
  EXPECT_EQ(logged->File.rfind("requests-", 0), 0u) << logged->File;
}

}  // namespace
}  // namespace svctest
