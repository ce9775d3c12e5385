// A seat request's whole way through the station, with a window of its own: seats on loopback
// buy, request songs and call for service at once; the real service takes them (engine
// workers, the data thread, the request handlers, the database) and posts each through a
// message sink to a "window" thread, which does with them what the main window does with its
// posted events: it takes the request texts under their lock, hands the songs to the song
// queue and reads the database. No widget is involved, so the run under ThreadSanitizer sees
// every hand-over on the way (the request texts, the song queue, the data module, the sink).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/message_sink.h"
#include "base/window_messages.h"
#include "protocol/answers.h"
#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "station/db/data_module.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"
#include "tests/station/service/station_fixture.h"
#include "tests/station/service/test_station.h"

namespace svctest {
namespace {

// What the window shows: one row per purchase line, song and call, as (seat, what).
struct TShown {
  std::multiset<std::pair<std::string, std::string>> Purchases, Songs, Calls;
  std::vector<TPost> Posts;
  // The purchase lines and calls the window read back from the database on its last arrival.
  size_t StoredLines = 0, StoredCalls = 0;
};

// Hands a song to the queue as the window does; the queue owns it from then on.
template <class TQueue>
void QueueSong(TQueue& Queue, TMusic Song) {
  Queue.Add(std::make_unique<TMusic>(std::move(Song)));
}

// The window: a thread with a queue of posted messages, as the user-interface thread has. The
// sink's Post only queues (it never blocks on the window's work); the thread handles each
// WM_REQUESTARRIVED as TfrmMainStation::WMRequestArrived does.
class TWindowThread {
 public:
  class TSink final : public cv::IMessageSink {
   public:
    explicit TSink(TWindowThread& Window) : Window_(Window) {}
    bool Post(uint32_t Msg, intptr_t W, intptr_t L) override { return Window_.Queue(TPost{Msg, W, L}); }

   private:
    TWindowThread& Window_;
  };

  TWindowThread() : Thread_([this] { Run(); }) {}
  ~TWindowThread() { Stop(); }

  cv::IMessageSink* Sink() { return &Sink_; }

  // Ends the thread; posts after it fail, as they do to a closed window.
  void Stop() {
    {
      std::lock_guard lk(Mutex_);
      Closed_ = true;
    }
    Changed_.notify_all();
    if (Thread_.joinable()) Thread_.join();
  }

  // Waits up to 30 s until Done holds for what is shown; returns what is shown then.
  template <class TPred>
  TShown WaitShown(TPred Done) {
    std::unique_lock lk(Mutex_);
    Changed_.wait_for(lk, std::chrono::seconds(30), [&] { return Done(Shown_); });
    return Shown_;
  }

 private:
  bool Queue(const TPost& Post) {
    {
      std::lock_guard lk(Mutex_);
      if (Closed_) return false;
      Posted_.push_back(Post);
    }
    Changed_.notify_all();
    return true;
  }

  void Run() {
    for (;;) {
      TPost post;
      {
        std::unique_lock lk(Mutex_);
        Changed_.wait(lk, [&] { return Closed_ || !Posted_.empty(); });
        if (Closed_) return;
        post = Posted_.front();
        Posted_.pop_front();
      }
      if (post.Msg == WM_REQUESTARRIVED) RequestArrived(post);
    }
  }

  // Takes every waiting request text at once (under the list's lock, nothing else held),
  // queues the songs, then reads the stored requests as the window's lists load them.
  void RequestArrived(const TPost& Post) {
    std::vector<std::string> taken;
    {
      std::lock_guard lk(*RequestTexts);
      taken.swap(RequestTexts->Items);
    }
    TShown add;
    add.Posts.push_back(Post);
    std::vector<TMusic> songs;
    for (const std::string& text : taken) {
      TIniFile32 ini;
      SetIniText(text.data(), static_cast<int>(text.size()), ini);
      const std::string seat = ini.ReadString(cv::secInf, cv::keyCom, "");
      switch (ini.ReadInteger(cv::secInf, "Cmd", 0)) {
        case cmdBuyGoods:
          for (int i = 0; i < ini.ReadInteger(cv::secInf, cv::keyNum, 0); ++i)
            add.Purchases.insert({seat, cv::TGoodsLine::FromCommaText(ini.ReadString(cv::secGoods, std::to_string(i), "")).Name});
          break;
        case cmdRequestSong: {
          TMusic m;
          m.Name = ini.ReadString(cv::secInf, cv::keySongName, "");
          m.Category = ini.ReadString(cv::secInf, cv::keySongType, "");
          m.FileName = ini.ReadString(cv::secInf, cv::keySongFile, "");
          m.RequestTime = ini.ReadString(cv::secInf, "dtNow", "");
          m.Computer = seat;
          add.Songs.insert({seat, m.Name});
          songs.push_back(std::move(m));
          break;
        }
        case cmdCallService:
          add.Calls.insert({seat, ini.ReadString(cv::secInf, cv::keyMemo, "")});
          break;
        default:
          break;
      }
    }
    if (!songs.empty()) {
      std::lock_guard lk(*SongQueue);
      for (TMusic& m : songs) QueueSong(*SongQueue, std::move(m));
    }
    size_t lines = 0, calls = 0;
    {
      std::lock_guard lk(*StnDataModule);
      cv::TSqlQuery& q = StnDataModule->Query;
      ResetQuery(q);
      q.SetSQL("Select F2, F8 from T1 order by F0");
      q.Open();
      for (q.First(); !q.Eof(); q.Next()) ++lines;
      ResetQuery(q);
      q.SetSQL("Select F2, F4 from T5 where F5=0 order by F0");
      q.Open();
      for (q.First(); !q.Eof(); q.Next()) ++calls;
      q.Close();
    }
    {
      std::lock_guard lk(Mutex_);
      Shown_.Purchases.merge(add.Purchases);
      Shown_.Songs.merge(add.Songs);
      Shown_.Calls.merge(add.Calls);
      Shown_.Posts.push_back(Post);
      Shown_.StoredLines = lines;
      Shown_.StoredCalls = calls;
    }
    Changed_.notify_all();
  }

  TSink Sink_{*this};
  std::mutex Mutex_;
  std::condition_variable Changed_;
  std::deque<TPost> Posted_;
  bool Closed_ = false;
  TShown Shown_;
  std::thread Thread_;  // last: starts once the members above exist
};

class RequestPathTest : public cv::test::TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    Exec(kStationSeedSql);
    // Voice prompts on, once each: the data thread hands them to the announcement sink too.
    Exec("UPDATE T12 SET F2='1' WHERE F0=36; UPDATE T12 SET F2='0' WHERE F0=37");
    ClockGuard = std::make_unique<cv::TClockOverride>(Clock);
    Window = std::make_unique<TWindowThread>();
    Port = StartTestStation(ProgramDir().string(), DbPath().string(), &Announcer, Window->Sink());
    ASSERT_NE(Port, 0) << "no free port";
  }
  void TearDown() override {
    // The window goes before the lists it uses; its sink refuses the posts that come after.
    Window->Stop();
    StopStationServer();
    Window.reset();
    ClockGuard.reset();
  }

  // Fixed at an open hour for songs; no idle time-out ever comes.
  cv::TFakeClock Clock;
  std::unique_ptr<cv::TClockOverride> ClockGuard;
  TRecordingAnnouncer Announcer;
  std::unique_ptr<TWindowThread> Window;
  uint16_t Port = 0;
};

// What one seat got back for its own three requests.
struct TAnswers {
  int ClientId = 0;
  std::map<uint16_t, TMessage> ByCommand;
  bool LoggedIn = false;
};

std::string BuyText(const std::string& Seat, const std::vector<std::string>& Lines) {
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, Seat);
  ini.WriteInteger(cv::secInf, cv::keyNum, static_cast<int>(Lines.size()));
  ini.WriteString(cv::secInf, cv::keyCheckMny, "7.5");
  ini.WriteString(cv::secInf, cv::keyCheckMnyReal, "10");
  for (size_t i = 0; i < Lines.size(); ++i) ini.WriteString(cv::secGoods, std::to_string(i), Lines[i]);
  return ini.GetText();
}

const std::vector<std::string> kLines = {"6901,可乐,瓶,3,1,3,饮料,", ",泡面,桶,4.5,1,4.5,食品,买一送一"};

TEST_F(RequestPathTest, PurchasesSongsAndCallsOfManySeatsReachTheWindowAndTheDatabase) {
  constexpr int kSeats = 8;
  std::vector<TAnswers> answers(kSeats);
  std::vector<std::thread> seats;
  for (int s = 0; s < kSeats; ++s) {
    seats.emplace_back([&, s] {
      const std::string name = fmt::format("A{:03}", s + 1);
      TSeatSocket seat(Port);
      if (!seat.Ok() || !seat.Send(cmdLogin, LoginText(name))) return;
      for (int i = 0; i < 7; ++i)
        if (!seat.Receive()) return;
      answers[s].LoggedIn = true;
      // The three requests at once, and a heartbeat that reads the song queue on the data thread
      // while the window fills it.
      seat.Send(cmdBuyGoods, BuyText(name, kLines));
      seat.Send(cmdRequestSong, SongText(name, "月亮代表我的心", kSongFile, "流行"));
      seat.Send(cmdCallService, CallText(name, cv::ctWaiter, "加水"));
      seat.Send(cmdHeartbeat, "");
      // Song lists (the broadcasts and the heartbeat's) come between the answers.
      while (answers[s].ByCommand.size() < 3) {
        auto m = seat.Receive();
        if (!m) return;
        if (m->Command() != cmdSongs) answers[s].ByCommand.emplace(m->Command(), *m);
      }
    });
  }
  for (std::thread& t : seats) t.join();

  const TShown shown = Window->WaitShown([&](const TShown& s) {
    return s.Posts.size() >= 3 * kSeats && s.Purchases.size() >= kLines.size() * kSeats &&
           s.Songs.size() >= kSeats && s.Calls.size() >= kSeats;
  });

  // Every seat was answered that its requests were taken and stored.
  std::vector<cv::TGoodsLine> goods;
  for (const std::string& l : kLines) goods.push_back(cv::TGoodsLine::FromCommaText(l));
  std::map<std::string, int> seatOfClient;
  for (int s = 0; s < kSeats; ++s) {
    SCOPED_TRACE(s);
    ASSERT_TRUE(answers[s].LoggedIn);
    ASSERT_EQ(answers[s].ByCommand.size(), 3u);
    EXPECT_EQ(answers[s].ByCommand[cmdBuyGoods].Text, cv::BuildBuyAnswer(goods, true, ""));
    EXPECT_EQ(answers[s].ByCommand[cmdRequestSong].Text, cv::BuildSongAnswer("月亮代表我的心", "流行"));
    EXPECT_EQ(answers[s].ByCommand[cmdCallService].Text, cv::BuildCallAnswer(true, ""));
    for (const auto& [cmd, m] : answers[s].ByCommand) EXPECT_EQ(m.RetCode(), 0) << cmd;
  }

  // One post per request, each naming its kind and a seat's connection.
  ASSERT_EQ(shown.Posts.size(), static_cast<size_t>(3 * kSeats));
  std::map<intptr_t, std::set<intptr_t>> clientsByKind;
  for (const TPost& p : shown.Posts) {
    EXPECT_EQ(p.Msg, WM_REQUESTARRIVED);
    clientsByKind[p.WParam].insert(p.LParam);
  }
  for (intptr_t kind : {rkPurchase, rkSong, rkServiceCall}) EXPECT_EQ(clientsByKind[kind].size(), size_t{kSeats}) << kind;

  // The rows on the window: every seat's two lines, its song and its call.
  TShown want;
  for (int s = 0; s < kSeats; ++s) {
    const std::string name = fmt::format("A{:03}", s + 1);
    for (const cv::TGoodsLine& g : goods) want.Purchases.insert({name, g.Name});
    want.Songs.insert({name, "月亮代表我的心"});
    want.Calls.insert({name, "加水"});
  }
  EXPECT_EQ(shown.Purchases, want.Purchases);
  EXPECT_EQ(shown.Songs, want.Songs);
  EXPECT_EQ(shown.Calls, want.Calls);
  // What the window read back once the last request was shown: every line and call stored.
  EXPECT_EQ(shown.StoredLines, kLines.size() * kSeats);
  EXPECT_EQ(shown.StoredCalls, size_t{kSeats});

  // The song queue holds each seat's song once, as the window handed it over.
  std::multiset<std::pair<std::string, std::string>> queued;
  {
    std::lock_guard lk(*SongQueue);
    for (int i = 0; i < SongQueue->Count(); ++i) {
      const auto* m = static_cast<const TMusic*>(SongQueue->Get(i));
      queued.insert({m->Computer, m->Name});
    }
  }
  EXPECT_EQ(queued, want.Songs);
  // One voice prompt for each purchase and each call.
  EXPECT_TRUE(nettest::WaitUntil([&] { return Announcer.Get().size() == size_t{2 * kSeats}; }))
      << Announcer.Get().size();
}

}  // namespace
}  // namespace svctest
