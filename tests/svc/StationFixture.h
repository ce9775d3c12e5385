#pragma once
// A running station service on 127.0.0.1 for end-to-end tests: a temporary
// program folder with a fresh database (seeded by the test), a fake clock, an
// in-memory log, StartStationServer without sound (voice prompts are
// recorded) and the server listening on a free port. Window posts are
// recorded too.

#include <sqlite3.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "SeatSocket.h"
#include "untClock.h"
#include "untCommands.h"
#include "untNBStnCommon.h"
#include "untNBStnStart.h"
#include "untWrtLog.h"

namespace svctest {

using nettest::TPost;
using nettest::TRecordingSink;

// Keeps the file names of every chain and frees the chain.
class TRecordingAnnouncer final : public cv::IAnnouncementSink {
 public:
  void AddAnnouncement(TBasePlayAudio* Chain) override {
    std::vector<std::string> files;
    for (TBasePlayAudio* p = Chain; p; p = p->Next) files.push_back(p->FileName);
    FreeAudioChain(Chain);
    std::lock_guard lk(Mutex);
    Chains.push_back(files);
  }
  std::vector<std::vector<std::string>> Get() {
    std::lock_guard lk(Mutex);
    return Chains;
  }
  std::mutex Mutex;
  std::vector<std::vector<std::string>> Chains;
};

inline std::string LoginText(const std::string& Name) { return "\r\n[[Inf]]\r\nsCom=" + Name + "\r\n"; }

class TStationTest : public cv::test::TDbFixture {
 protected:
  // Rows every test finds: two notices, two songs, two goods, two call problems.
  virtual void Seed() {
    Exec("INSERT INTO T6(F1) VALUES('第一条'), ('第二条 通知');"
         "INSERT INTO T4(F1, F2, F3) VALUES('月亮代表我的心', '流行', '/music/流行/月亮代表我的心.mp3'),"
         " ('Yesterday', 'Oldies', '/music/Oldies/Yesterday.mp3');"
         "INSERT INTO T3(F1, F2, F3, F4, F5, F6, F7) VALUES('6901', '可乐', '瓶', '3', '饮料', '', 0),"
         " ('', '泡面', '桶', '4.5', '食品', '买一送一', 0), ('6903', '旧货', '个', '1', '食品', '', 1);"
         "INSERT INTO T7(F1, F2) VALUES(0, '网络故障'), (1, '加水');");
  }

  void SetUp() override {
    TDbFixture::SetUp();
    Seed();
    Clock = std::make_unique<cv::TFakeClock>();
    ClockGuard = std::make_unique<cv::TClockOverride>(*Clock);
    Log = std::make_shared<cv::TMemoryLogWriter>(4);
    LogGuard = std::make_unique<cv::TLogWriterOverride>(Log);
    CreateDataModule();
    ASSERT_TRUE(StnDataModule->Open(DbPath().string()));
    TStationStartOptions o;
    o.ProgramDir = ProgramDir().string();
    o.CreateAudio = false;
    o.Announcer = &Announcer;
    o.WorkerCount = 2;
    StartStationServer(o);
    for (int attempt = 0; attempt < 5; ++attempt) {
      Port = nettest::FreePort();
      if (StnServer->Start(&Sink, 1, static_cast<uint16_t>(Port))) return;
      // Start may only run once: a lost race for the port needs a new server.
      StopStationServer();
      CreateDataModule();
      ASSERT_TRUE(StnDataModule->Open(DbPath().string()));
      StartStationServer(o);
    }
    FAIL() << "no free port";
  }

  void TearDown() override {
    StopStationServer();
    LogGuard.reset();
    ClockGuard.reset();
  }

  // Logs Seat in as Name and reads the seven messages of a login.
  std::vector<TMessage> Login(TSeatSocket& Seat, const std::string& Name) {
    std::vector<TMessage> r;
    if (!Seat.Send(cmdLogin, LoginText(Name))) return r;
    for (int i = 0; i < 7; ++i) {
      auto m = Seat.Receive();
      if (!m) break;
      r.push_back(*m);
    }
    return r;
  }

  // Moves the clock past the delayed close of a refused request.
  void PassCloseDelay() { Clock->Advance(1100); }

  bool LogHas(const std::string& Part, int Index = 1) {
    return nettest::WaitUntil([&] { return Log->Contains(Index, Part); }, 3000);
  }

  std::vector<std::string> Requests() {
    std::lock_guard lk(*RequestTexts);
    return RequestTexts->Items;
  }

  // Every row of Sql, every field as text (NULL as "<null>").
  std::vector<std::vector<std::string>> Rows(const std::string& Sql) {
    return cv::test::QueryRows(DbPath(), Sql, "<null>");
  }

  int Port = 0;
  std::unique_ptr<cv::TFakeClock> Clock;
  std::unique_ptr<cv::TClockOverride> ClockGuard;
  std::shared_ptr<cv::TMemoryLogWriter> Log;
  std::unique_ptr<cv::TLogWriterOverride> LogGuard;
  TRecordingSink Sink;
  TRecordingAnnouncer Announcer;
};

}  // namespace svctest
