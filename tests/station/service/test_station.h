#pragma once
// The station service inside a test process: the rows every end-to-end test
// finds, and a start on a free (or given) port.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "tests/net/net_test_util.h"
#include "base/message_sink.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"

namespace svctest {

// Two notices, two songs, two goods on sale and one off, two call problems.
inline constexpr const char* kStationSeedSql =
    "INSERT INTO T6(F1) VALUES('第一条'), ('第二条 通知');"
    "INSERT INTO T4(F1, F2, F3) VALUES('月亮代表我的心', '流行', '/music/流行/月亮代表我的心.mp3'),"
    " ('Yesterday', 'Oldies', '/music/Oldies/Yesterday.mp3');"
    "INSERT INTO T3(F1, F2, F3, F4, F5, F6, F7) VALUES('6901', '可乐', '瓶', '3', '饮料', '', 0),"
    " ('', '泡面', '桶', '4.5', '食品', '买一送一', 0), ('6903', '旧货', '个', '1', '食品', '', 1);"
    "INSERT INTO T7(F1, F2) VALUES(0, '网络故障'), (1, '加水');";

// Opens the database at DbPath and starts the station service without sound
// (voice prompts go to Announcer), listening on Port with window posts to
// Sink; Port 0 picks a free port. A server starts only once, so a lost race
// for the port takes a new one (a given port is tried again after 100 ms).
// Returns the port, or 0 when the database does not open or nothing listens
// after five attempts.
inline uint16_t StartTestStation(const std::string& ProgramDir, const std::string& DbPath,
                                 cv::IAnnouncementSink* Announcer, cv::IMessageSink* Sink, uint16_t Port = 0) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    CreateDataModule();
    if (!StnDataModule->Open(DbPath)) {
      StopStationServer();
      return 0;
    }
    TStationStartOptions o;
    o.ProgramDir = ProgramDir;
    o.CreateAudio = false;
    o.Announcer = Announcer;
    o.WorkerCount = 2;
    StartStationServer(o);
    const uint16_t p = Port != 0 ? Port : static_cast<uint16_t>(nettest::FreePort());
    if (StnServer->Start(Sink, 1, p)) return p;
    StopStationServer();
    if (Port != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

}  // namespace svctest
