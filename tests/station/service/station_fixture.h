#pragma once
// A running station service on 127.0.0.1 for end-to-end tests: a temporary
// program folder with a fresh database (seeded by the test), a fake clock, an
// in-memory log, StartStationServer without sound (voice prompts are
// recorded) and the server listening on a free port. Window posts are
// recorded too.

#include <sqlite3.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"
#include "tests/station/service/test_station.h"
#include "base/clock.h"
#include "protocol/commands.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"
#include "base/log.h"

namespace svctest {

using nettest::TPost;
using nettest::TRecordingSink;

// Keeps the file names of every chain; the chain goes. With Bounded, a voice prompt is queued in
// Waiting as the station's sound output queues it (nothing plays it), and kept only when queued.
class TRecordingAnnouncer final : public cv::IAnnouncementSink {
 public:
  void AddAnnouncement(TAudioChain Chain) override {
    std::vector<std::string> files;
    for (const TBasePlayAudio* p = Chain.get(); p; p = p->Next.get()) files.push_back(p->FileName);
    std::lock_guard lk(Mutex);
    Chains.push_back(files);
  }
  bool AddPrompt(const std::string& Seat, const std::string& Kind, std::vector<TAudioChain> Copies) override {
    if (!Bounded) return IAnnouncementSink::AddPrompt(Seat, Kind, std::move(Copies));
    std::vector<std::vector<std::string>> files;
    for (const TAudioChain& c : Copies) {
      files.emplace_back();
      for (const TBasePlayAudio* p = c.get(); p; p = p->Next.get()) files.back().push_back(p->FileName);
    }
    if (!QueuePrompt(Waiting, Seat, Kind, std::move(Copies))) return false;
    std::lock_guard lk(Mutex);
    Chains.insert(Chains.end(), files.begin(), files.end());
    return true;
  }
  int WaitingChains() {
    std::lock_guard lk(Waiting);
    return Waiting.Count();
  }
  std::atomic<bool> Bounded{false};
  TAudioQueue Waiting;
  std::vector<std::vector<std::string>> Get() {
    std::lock_guard lk(Mutex);
    return Chains;
  }
  std::mutex Mutex;
  std::vector<std::vector<std::string>> Chains;
};

inline std::string LoginText(const std::string& Name) { return "\r\n[[Inf]]\r\nsCom=" + Name + "\r\n"; }

inline std::string SongText(const std::string& Com, const std::string& Name, const std::string& File,
                            const std::string& Type) {
  return "\r\n[[Inf]]\r\nsCom=" + Com + "\r\nsName=" + Name + "\r\nsFile=" + File + "\r\nsType=" + Type + "\r\n";
}

inline std::string CallText(const std::string& Com, int Type, const std::string& Memo) {
  return "\r\n[[Inf]]\r\nsCom=" + Com + "\r\niType=" + std::to_string(Type) + "\r\nsMemo=" + Memo + "\r\n";
}

// The first song of kStationSeedSql's library.
inline const std::string kSongFile = "/music/流行/月亮代表我的心.mp3";

class TStationTest : public cv::test::TDbFixture {
 protected:
  // Rows every test finds (kStationSeedSql).
  virtual void Seed() { Exec(kStationSeedSql); }

  void SetUp() override {
    TDbFixture::SetUp();
    Seed();
    Clock = std::make_unique<cv::TFakeClock>();
    ClockGuard = std::make_unique<cv::TClockOverride>(*Clock);
    Log = std::make_shared<cv::TMemoryLogWriter>(4);
    LogGuard = std::make_unique<cv::TLogWriterOverride>(Log);
    Port = StartTestStation(ProgramDir().string(), DbPath().string(), &Announcer, &Sink);
    if (Port == 0) FAIL() << "no free port";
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

  // The client id of the seat logged in as Name, 0 when none is.
  int ClientIdOf(const std::string& Name) {
    auto* c = static_cast<TComputer*>(ComputersByName->Find(Name));
    return c ? c->ClientId : 0;
  }

  // Moves the clock past the delayed close of a refused request.
  void PassCloseDelay() { Clock->Advance(1100); }

  // Two heartbeats from the logged-in Seat, each answered by the song list as
  // the next message: nothing else had been sent to it, it is still open, and
  // the data thread has handled everything queued before and swept its lists
  // at least once since the call began (a close owed by then has been made).
  bool NothingElseArrives(TSeatSocket& Seat) {
    for (int i = 0; i < 2; ++i) {
      if (!Seat.Send(cmdHeartbeat, "")) return false;
      auto m = Seat.Receive();
      if (!m || m->Command() != cmdSongs) return false;
    }
    return true;
  }

  bool LogHas(const std::string& Part, int Index = 1) {
    return nettest::WaitUntil([&] { return Log->Contains(Index, Part); });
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
