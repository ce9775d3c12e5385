// Seat requests with arbitrary payloads through the station's handlers: a
// server that is never started (answers go to connections that do not exist),
// a real database in a temporary folder, four connections that log in, buy,
// request songs, call, beat and disconnect in any order.
//
// Input: byte 0 picks the command, byte 1 the connection, the rest is the
// payload as it would arrive on the wire (code page 936).
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "protocol/commands.h"
#include "station/service/seat_server.h"
#include "base/log.h"
#include "station/service/seat_request_handlers.h"

namespace {

struct TStation {
  TStation() {
    std::string dir = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
                      "/cvfuzz-XXXXXX";
    if (!mkdtemp(dir.data())) abort();
    Dir = dir;
    const std::string db = Dir + "/cvDB.db";
    std::ifstream f(std::string(CV_SOURCE_DIR) + "/station/db/schema.sql");
    std::stringstream schema;
    schema << f.rdbuf();
    sqlite3* h = nullptr;
    if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) abort();
    std::string sql = schema.str() + "INSERT INTO T4(F1, F2, F3) VALUES('a', 'b', '/m/a.mp3');";
    if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) abort();
    sqlite3_close(h);
    if (!Db.Open(db)) abort();
    // Lines are formatted but dropped: the writer is off.
    cv::SetLogWriter(std::make_shared<cv::TLogWriter>(4, false));
    TNBStnCommSvrOptions o;
    o.ComputersById = &ById;
    o.ComputersByName = &ByName;
    o.DataModule = &Db;
    o.RequestTexts = &Texts;
    o.SongQueue = &Songs;
    for (auto& w : o.Settings.WavFiles) w = Dir + "/p.wav";
    o.Settings.SongHours = std::string(24, '1');
    o.Settings.VoiceEnabled = true;
    o.Settings.VoiceRepeat = 2;
    o.ProgramDir = Dir;
    o.WorkerCount = 1;
    Server = std::make_unique<TNBStnCommSvrNetServer>(std::move(o));
    Dispose = std::make_unique<TNBStnCommSvrDispose>(Server.get());
  }

  std::string Dir;
  TIntHashList ById;
  TStrHashList ByName;
  TBaseDataModule Db;
  TSyncStringList Texts;
  TSongQueue Songs;
  std::unique_ptr<TNBStnCommSvrNetServer> Server;
  std::unique_ptr<TNBStnCommSvrDispose> Dispose;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Lives for the whole run; its folder goes at exit.
  static TStation* s = [] {
    auto* station = new TStation();
    static std::string dir = station->Dir;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return station;
  }();
  if (Size < 2) return 0;
  static const uint16_t kCommands[] = {cmdLogin, cmdBuyGoods, cmdRequestSong, cmdCallService,
                                       cmdHeartbeat, cmdDisconnected, cmdConnected};
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = kCommands[Data[0] % 7];
  const int id = 1000 + Data[1] % 4;
  TNetRecvData packet(h, Data + 2, static_cast<int>(Size - 2), id, "127.0.0.1");
  switch (h.Command) {
    case cmdLogin: s->Dispose->HandleLogin(&packet); break;
    case cmdBuyGoods: s->Dispose->HandleBuyGoods(&packet); break;
    case cmdRequestSong: s->Dispose->HandleSongRequest(&packet); break;
    case cmdCallService: s->Dispose->HandleServiceCall(&packet); break;
    case cmdHeartbeat: s->Dispose->HandleSongListRequest(&packet); break;
    case cmdDisconnected: s->Dispose->HandleDisconnected(&packet); break;
    default: s->Dispose->HandleConnected(&packet); break;
  }
  // Request texts would pile up without a window to take them.
  std::lock_guard lk(s->Texts);
  s->Texts.Clear();
  return 0;
}
