// A seat request's whole way through the station to the user-interface thread: seats on loopback
// buy, request songs and call for service at once; the real service takes them (engine workers,
// the data thread, the request handlers, the database) and posts each through the real message
// sink (TWindowMessageSink) to an object on the main thread's event loop, which hands each post
// to the main window's own handling of it (TakeArrivedRequests: the request texts taken under
// their lock, each read, the songs handed to the song queue), keeps the rows it gives for the
// lists, and makes the rows of the stored requests as the window does at start-up. QtCore
// alone, no widget, so that the run under ThreadSanitizer sees every hand-over on the way (the
// request texts, the song queue, the data module, the sink's posts into the event loop).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QtCore/qtestsupport_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/window_messages.h"
#include "desktop/window_message_sink.h"
#include "protocol/answers.h"
#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "station/db/database_work.h"
#include "station/service/seat_server.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"
#include "station/windows/main/request_rows.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"
#include "tests/station/service/station_fixture.h"
#include "tests/station/service/test_station.h"

namespace svctest {
namespace {

// The event loop the sink posts into; one for the whole program, as in the station.
class TCoreApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_svc_request_path";
    static char* argv[] = {name, nullptr};
    App_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override { App_.reset(); }

 private:
  std::unique_ptr<QCoreApplication> App_;
};
const auto* const kApp = ::testing::AddGlobalTestEnvironment(new TCoreApplication);

using TSeatRows = std::multiset<std::pair<std::string, std::string>>;  // (seat, what)

std::string Utf8(const QString& S) { return S.toStdString(); }

// What the window shows: the rows each arrival added, as (seat, goods / song / memo), the
// posts it took, and the shown columns of the purchase lines and calls the database holds.
struct TShown {
  TSeatRows Purchases, Songs, Calls;
  std::vector<TPost> Posts;
  std::vector<QStringList> ArrivedLines, ArrivedCalls;  // shown columns, in arrival order
  std::vector<QStringList> StoredLines, StoredCalls;    // shown columns, read back last
};

QStringList ShownColumns(const QStringList& Row, int Columns) { return Row.mid(0, Columns); }

// The main window's part in the path: WM_REQUESTARRIVED handled by the window's own handler, on
// the thread of the event loop; only the grids it would fill are left out.
class TRequestWindow final : public QObject {
 public:
  TShown Shown;

 protected:
  bool event(QEvent* E) override {
    if (E->type() != static_cast<QEvent::Type>(WM_REQUESTARRIVED)) return QObject::event(E);
    const auto& post = static_cast<const cv::TWindowMessageEvent&>(*E);
    Shown.Posts.push_back(TPost{post.Msg, post.WParam, post.LParam});
    RequestArrived();
    return true;
  }

 private:
  // The rows the window would append, then the stored requests as the lists load them at
  // start-up.
  void RequestArrived() {
    const cv::TArrivedRows rows = cv::TakeArrivedRequests(*RequestTexts, SongQueue, MAX_GOODS_LINES);
    for (const QStringList& row : rows.Purchases) {
      Shown.Purchases.insert({Utf8(row[cv::pcSeat]), Utf8(row[cv::pcGoods])});
      Shown.ArrivedLines.push_back(ShownColumns(row, cv::pcPaid));
    }
    for (const QStringList& row : rows.Songs) Shown.Songs.insert({Utf8(row[cv::sgSeat]), Utf8(row[cv::sgName])});
    for (const QStringList& row : rows.Calls) {
      Shown.Calls.insert({Utf8(row[cv::scSeat]), Utf8(row[cv::scMemo])});
      Shown.ArrivedCalls.push_back(ShownColumns(row, cv::scHandled));
    }
    Shown.StoredLines.clear();
    for (const auto& r : cv::ReadRecords(*StnDataModule,
                                         "Select F0, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11 from T1 order by F0"))
      Shown.StoredLines.push_back(ShownColumns(cv::PurchaseRowFromRecord(r), cv::pcPaid));
    Shown.StoredCalls.clear();
    for (const auto& r : cv::ReadRecords(*StnDataModule, "Select F0, F1, F2, F3, F4 from T5 where F5=0 order by F0"))
      Shown.StoredCalls.push_back(ShownColumns(cv::ServiceRowFromRecord(r), cv::scHandled));
  }
};

class RequestPathTest : public cv::test::TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    Exec(kStationSeedSql);
    // Voice prompts on, once each: the data thread hands them to the announcement sink too.
    Exec("UPDATE T12 SET F2='1' WHERE F0=36; UPDATE T12 SET F2='0' WHERE F0=37");
    ClockGuard = std::make_unique<cv::TClockOverride>(Clock);
    Port = StartTestStation(ProgramDir().string(), DbPath().string(), &Announcer, &Sink);
    ASSERT_NE(Port, 0) << "no free port";
  }
  void TearDown() override {
    // Nothing posts once the service has stopped; the window and its sink go after it.
    StopStationServer();
    ClockGuard.reset();
  }

  // Fixed at an open hour for songs; no idle time-out ever comes.
  cv::TFakeClock Clock;
  std::unique_ptr<cv::TClockOverride> ClockGuard;
  TRecordingAnnouncer Announcer;
  TRequestWindow Window;
  cv::TWindowMessageSink Sink{&Window};
  uint16_t Port = 0;
};

// What one seat got back for its own three requests.
struct TAnswers {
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

template <class T>
std::multiset<T> Bag(const std::vector<T>& V) {
  return std::multiset<T>(V.begin(), V.end());
}

TEST_F(RequestPathTest, PurchasesSongsAndCallsOfManySeatsReachTheWindowAndTheDatabase) {
  constexpr int kSeats = 8;
  std::vector<TAnswers> answers(kSeats);
  std::atomic<int> seatsDone{0};
  std::vector<std::thread> seats;
  for (int s = 0; s < kSeats; ++s) {
    seats.emplace_back([&, s] {
      const std::string name = fmt::format("A{:03}", s + 1);
      TSeatSocket seat(Port);
      if (seat.Ok() && seat.Send(cmdLogin, LoginText(name))) {
        bool in = true;
        for (int i = 0; i < 7 && in; ++i) in = seat.Receive().has_value();
        answers[s].LoggedIn = in;
        if (in) {
          // The three requests at once, and a heartbeat that reads the song queue on the data
          // thread while the window fills it.
          seat.Send(cmdBuyGoods, BuyText(name, kLines));
          seat.Send(cmdRequestSong, SongText(name, "月亮代表我的心", kSongFile, "流行"));
          seat.Send(cmdCallService, CallText(name, cv::ctWaiter, "加水"));
          seat.Send(cmdHeartbeat, "");
          // Song lists (the broadcasts and the heartbeat's) come between the answers.
          while (answers[s].ByCommand.size() < 3) {
            auto m = seat.Receive();
            if (!m) break;
            if (m->Command() != cmdSongs) answers[s].ByCommand.emplace(m->Command(), *m);
          }
        }
      }
      ++seatsDone;
    });
  }
  // The main thread is the window's: its event loop turns while the seats work.
  const bool complete = QTest::qWaitFor(
      [&] {
        const TShown& s = Window.Shown;
        return seatsDone == kSeats && s.Posts.size() >= 3 * kSeats && s.Purchases.size() >= kLines.size() * kSeats &&
               s.Songs.size() >= kSeats && s.Calls.size() >= kSeats;
      },
      30000);
  for (std::thread& t : seats) t.join();
  ASSERT_TRUE(complete) << Window.Shown.Posts.size() << " posts";
  const TShown& shown = Window.Shown;

  // Every seat was answered that its requests were taken and stored.
  std::vector<cv::TGoodsLine> goods;
  for (const std::string& l : kLines) goods.push_back(cv::TGoodsLine::FromCommaText(l));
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
  TSeatRows purchases, songs, calls;
  for (int s = 0; s < kSeats; ++s) {
    const std::string name = fmt::format("A{:03}", s + 1);
    for (const cv::TGoodsLine& g : goods) purchases.insert({name, g.Name});
    songs.insert({name, "月亮代表我的心"});
    calls.insert({name, "加水"});
  }
  EXPECT_EQ(shown.Purchases, purchases);
  EXPECT_EQ(shown.Songs, songs);
  EXPECT_EQ(shown.Calls, calls);
  // The database holds every line and call, and its rows read as the arrivals did (after a
  // restart the operator sees the same rows).
  EXPECT_EQ(Bag(shown.StoredLines), Bag(shown.ArrivedLines));
  EXPECT_EQ(Bag(shown.StoredCalls), Bag(shown.ArrivedCalls));
  EXPECT_EQ(shown.StoredLines.size(), kLines.size() * kSeats);

  // The song queue holds each seat's song once, as the window handed it over.
  TSeatRows queued;
  {
    std::lock_guard lk(*SongQueue);
    for (int i = 0; i < SongQueue->Count(); ++i) {
      const TMusic* m = SongQueue->Get(i);
      queued.insert({m->Computer, m->Name});
    }
  }
  EXPECT_EQ(queued, songs);
  // One voice prompt for each purchase and each call.
  EXPECT_TRUE(nettest::WaitUntil([&] { return Announcer.Get().size() == size_t{2 * kSeats}; }))
      << Announcer.Get().size();
}

}  // namespace
}  // namespace svctest
