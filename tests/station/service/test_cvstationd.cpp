// The built cvstationd on a fresh program folder: --init makes the folder, a
// raw-socket seat logs in and requests a song, SIGTERM stops it cleanly.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"
#include "tests/station/service/station_process.h"
#include "protocol/commands.h"

namespace svctest {
namespace {

namespace fs = std::filesystem;

TEST(Cvstationd, ServesARawSocketSeatOnAFreshProgramFolder) {
  cv::test::TTempProgramDir tmp;
  const fs::path home = tmp.Path() / "x";
  int port = nettest::FreePort();
  {
    TStationProcess station(home, port, true);
    ASSERT_GT(station.Pid, 0);
    ASSERT_TRUE(station.WaitForOutput("listening on port " + std::to_string(port))) << station.Output;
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

  // The folder now exists: a second start without --init uses it and listens
  // on the port of its StnCfg.txt, and a song request reaches the queue
  // through the printed request text.
  cv::test::ExecSql(home / "cvDB.db", "INSERT INTO T4(F1, F2, F3) VALUES('Yesterday', 'Oldies', '/m/y.mp3')");
  port = nettest::FreePort();
  std::ofstream(home / "StnCfg.txt") << port << "\r\n";
  TStationProcess station(home, 0, false);
  ASSERT_TRUE(station.WaitForOutput("listening on port " + std::to_string(port))) << station.Output;
  TSeatSocket seat(port);
  ASSERT_TRUE(seat.Send(cmdLogin, "\r\n[[Inf]]\r\nsCom=B7\r\n"));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(seat.Receive(10000));
  ASSERT_TRUE(seat.Send(cmdRequestSong, "\r\n[[Inf]]\r\nsCom=B7\r\nsName=Yesterday\r\nsFile=/m/y.mp3\r\nsType=Oldies\r\n"));
  auto answer = seat.Receive(10000);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Command(), cmdRequestSong);
  EXPECT_TRUE(station.WaitForOutput("Cmd=10203")) << station.Output;
  EXPECT_NE(station.Output.find("request:\n\r\n[[Inf]]\r\nsCom=B7\r\nsName=Yesterday"), std::string::npos);
  // The drained song is in the queue: the next heartbeat lists it.
  auto broadcast = seat.Receive(10000);  // the list sent right after the request
  ASSERT_TRUE(broadcast);
  // (The song joins the queue right after its text is printed.)
  std::string text;
  for (int i = 0; i < 100 && text.find("iNum=1") == std::string::npos; ++i) {
    ASSERT_TRUE(seat.Send(cmdHeartbeat, ""));
    auto songs = seat.Receive(10000);
    ASSERT_TRUE(songs);
    EXPECT_EQ(songs->Command(), cmdSongs);
    text = songs->Text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(text, "\r\n[[Inf]]\r\niNum=1\r\n\r\n[Songs]\r\n0=Yesterday,B7,Oldies\r\n");
  EXPECT_EQ(station.Terminate(), 0) << station.Output;
}

}  // namespace
}  // namespace svctest
