// A seat against the station service in the same process, over 127.0.0.1:
// login and lists, a catalogue split into parts, the three requests with
// their pop-ups and rows, and the loss and return of the station.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/station/db/db_fixture.h"
#include "tests/station/service/test_station.h"
#include "tests/seat/core/seat_test_util.h"
#include "base/clock.h"
#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "protocol/packet.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_runtime.h"
#include "seat/core/seat_state.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"
#include "station/audio/sound_chain.h"
#include "base/log.h"
#include "base/message_box.h"
#include "protocol/string_list.h"
#include "station/db/chinese_collation.h"

using namespace seattest;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Longest wait for the seat and the station to get somewhere over loopback.
constexpr int kWaitMs = nettest::kWaitBoundMs;

class TDropAnnouncer final : public cv::IAnnouncementSink {
 public:
  void AddAnnouncement(TAudioChain) override {}
};

bool HasPost(TRecordingSink& Sink, const TPost& P) {
  for (const TPost& p : Sink.Snapshot())
    if (p == P) return true;
  return false;
}

class SeatStation : public cv::test::TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    Exec(svctest::kStationSeedSql);
    cv::SetApplicationTitle(CltAppTitle);
  }

  void TearDown() override {
    StopSeat();
    StopStationServer();
  }

  // Starts the station on Port (a free one when 0).
  void StartStation(uint16_t P = 0) {
    Port = svctest::StartTestStation(ProgramDir().string(), DbPath().string(), &Announcer, &StationSink, P);
    if (Port == 0) FAIL() << "the station could not listen";
  }

  // The seat as its program sets it up: the runtime with a fixed seat name
  // instead of this machine's, the station as target (reconnect after 1 s
  // here instead of 5 s), the thread started.
  void StartSeat() {
    Runtime.Create("A018", "127.0.0.1", Port);
    ASSERT_TRUE(Runtime.Connect(Seat, 1, 25));
  }
  void StopSeat() { Runtime.Shutdown(); }
  bool WaitForLists() {
    return nettest::WaitUntil([&] { return HasPost(Seat, {WM_LISTARRIVED, 0, 6}); }, kWaitMs);
  }

  // The seat's song request as its window sends it; what SendCommand returns.
  static int RequestSong(const std::string& Name, const std::string& File, const std::string& Type) {
    TIniFile32 ini;
    ini.WriteString(cv::secInf, cv::keyCom, "A018");
    ini.WriteString(cv::secInf, cv::keySongName, Name);
    ini.WriteString(cv::secInf, cv::keySongFile, File);
    ini.WriteString(cv::secInf, cv::keySongType, Type);
    return SendCommand(cmdRequestSong, ini.GetText());
  }

  Rows Query(const std::string& Sql) { return cv::test::QueryRows(DbPath(), Sql); }
  // The same on a connection that knows the station's Chinese order.
  Rows QueryInChineseOrder(const std::string& Sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_TRUE(cv::RegisterChineseCollation(db));
    Rows rows = cv::test::QueryRows(db, Sql);
    sqlite3_close(db);
    return rows;
  }

  Rows SeatMusics() {
    Rows r;
    std::lock_guard lk(*CltMusics);
    for (int i = 0; i < CltMusics->Count(); ++i) {
      const TMusic* m = CltMusics->Get(i);
      r.push_back({m->Name, m->Category, m->FileName});
    }
    return r;
  }

  std::vector<TPopup> WaitForPopups(TPopupRecorder& Popups, size_t N) {
    nettest::WaitUntil([&] { return Popups.Snapshot().size() >= N; }, kWaitMs);
    return Popups.Snapshot();
  }

  TDropAnnouncer Announcer;
  TRecordingSink StationSink;
  TRecordingSink Seat;
  uint16_t Port = 0;
  // After the sink it posts to, so that it goes first.
  TSeatRuntime Runtime;
};

TEST_F(SeatStation, LogsInAndHoldsTheListsOfTheDatabase) {
  StartStation();
  StartSeat();
  ASSERT_TRUE(WaitForLists());
  EXPECT_EQ(Seat.Snapshot().front(), (TPost{WM_LISTARRIVED, 0, 6})) << "nothing is announced before the set";

  {
    Rows want = Query("SELECT F1 FROM T6 ORDER BY F0 DESC LIMIT 10");
    std::lock_guard lk(*CltNotices);
    ASSERT_EQ(static_cast<size_t>(CltNotices->Count()), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(CltNotices->Get(static_cast<int>(i)), want[i][0]);
  }
  EXPECT_EQ(SeatMusics(), QueryInChineseOrder("SELECT F1, F2, F3 FROM T4 ORDER BY F2 COLLATE PINYIN, F1 COLLATE PINYIN"));
  {
    Rows want = QueryInChineseOrder("SELECT F1, F2, F3, F4, F5, F6 FROM T3 WHERE F7 = 0 ORDER BY F5 COLLATE PINYIN, F2 COLLATE PINYIN");
    std::lock_guard lk(*CltGoods);
    ASSERT_EQ(static_cast<size_t>(CltGoods->Count()), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const TGood* g = CltGoods->Get(static_cast<int>(i));
      cv::TCurrency price;
      ASSERT_TRUE(cv::TCurrency::FromText(want[i][3], price));
      EXPECT_EQ((std::vector<std::string>{g->Barcode, g->Name, g->Unit, g->Category, g->Promotion}),
                (std::vector<std::string>{want[i][0], want[i][1], want[i][2], want[i][4], want[i][5]}));
      EXPECT_EQ(g->Price, price);
    }
  }
  {
    Rows want = Query("SELECT F1, F2 FROM T7 ORDER BY F0 LIMIT 10");
    std::lock_guard lk(*CltServices);
    ASSERT_EQ(static_cast<size_t>(CltServices->Count()), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(std::to_string(CltServices->Get(static_cast<int>(i))->CallType), want[i][0]);
      EXPECT_EQ(CltServices->Get(static_cast<int>(i))->Text, want[i][1]);
    }
  }
  {
    Rows want = Query("SELECT F2 FROM T12 WHERE F1 = 0 ORDER BY F0");
    ASSERT_EQ(want.size(), 41u);
    std::lock_guard lk(*CltOptions);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(CltOptions->Get(static_cast<int>(i)), want[i][0]) << i;
    EXPECT_EQ(CltOptions->Get(41), "");
  }
  {
    std::lock_guard lk(*CltSongs);
    EXPECT_EQ(CltSongs->Count(), 0);
  }
  {
    std::lock_guard lk(*CltAdUrls);
    EXPECT_EQ(CltAdUrls->Count(), 0);
  }
  // The station knows the seat by the name it logged in with.
  EXPECT_NE(ComputersByName->Find("A018"), nullptr);
}

TEST_F(SeatStation, CatalogueLongerThanOnePartIsJoined) {
  std::string sql = "INSERT INTO T4(F1, F2, F3) VALUES";
  for (int i = 0; i < 800; ++i)
    sql += fmt::format("{}('歌曲名称 第{:04}首', '华语流行', '/music/华语流行/歌曲名称 第{:04}首.mp3')", i ? "," : "", i, i);
  Exec(sql);
  StartStation();
  StartSeat();
  ASSERT_TRUE(WaitForLists());
  Rows want = QueryInChineseOrder("SELECT F1, F2, F3 FROM T4 ORDER BY F2 COLLATE PINYIN, F1 COLLATE PINYIN");
  ASSERT_EQ(want.size(), 802u);
  std::vector<std::string> rows;
  for (const auto& r : want) rows.push_back(cv::JoinCommaText(r));
  ASSERT_GT(cv::Utf8ToGbk(cv::BuildListText(cv::secMusics, rows)).size(), 30720u) << "more than one part on the wire";
  EXPECT_EQ(SeatMusics(), want);
}

// A café's song library of long paths, one song more than a seat keeps: its
// text is longer than the bound a message had before (16 MiB on the wire).
// The seat gets every song it keeps, in the station's order; the station
// leaves out the one beyond and says so once; the seat drops nothing.
TEST_F(SeatStation, ALibraryPastTheOldMessageBoundReachesTheSeatCutAtItsCapWithOneLogLine) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(2);
  cv::TLogWriterOverride logOverride(log);
  constexpr int kSongs = CltMaxMusics + 1;
  // Names that sort as their numbers: one category, the same words around
  // zero-padded digits.
  Exec(fmt::format(
      "DELETE FROM T4;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {})"
      " INSERT INTO T4(F1, F2, F3) SELECT printf('歌曲第%06d首', i), '华语流行',"
      " printf('/home/cafe/歌曲库/华语流行/一张名字很长很长的精选专辑第二版/现场录音与录音室版本合辑/二零二四年整理收藏的高品质无损音乐合集/歌曲第%06d首.mp3', i)"
      " FROM n;",
      kSongs - 1));
  StartStation();
  ASSERT_GT(StnServer->PackedLists[1].TotalLen, 16u << 20) << "the library is past the old bound";
  StartSeat();
  // A long list under the sanitizers takes its time: a generous bound.
  ASSERT_TRUE(nettest::WaitUntil([&] { return HasPost(Seat, {WM_LISTARRIVED, 0, 6}); }, 4 * kWaitMs));
  {
    const std::string folder =
        "/home/cafe/歌曲库/华语流行/一张名字很长很长的精选专辑第二版/现场录音与录音室版本合辑/二零二四年整理收藏的高品质无损音乐合集/";
    std::lock_guard lk(*CltMusics);
    ASSERT_EQ(CltMusics->Count(), CltMaxMusics);
    for (int i = 0; i < CltMaxMusics; ++i) {
      char number[8];
      std::snprintf(number, sizeof number, "%06d", i);
      const std::string name = std::string("歌曲第") + number + "首";
      const TMusic* m = CltMusics->Get(i);
      ASSERT_EQ(m->Name, name) << i;
      ASSERT_EQ(m->Category, "华语流行") << i;
      ASSERT_EQ(m->FileName, folder + name + ".mp3") << i;
    }
  }
  EXPECT_EQ(log->Count(cv::logRequests, {"歌曲库有"}), 1u);
  EXPECT_EQ(log->Count(cv::logRequests, {fmt::format("歌曲库有{}行，超出机器可接收的上限（{}行，{}字节），只发送前{}行", kSongs,
                                                     CltMaxMusics, cv::MAX_MESSAGE, CltMaxMusics)}),
            1u);
  EXPECT_EQ(log->Count(cv::logRequests, {"只保留"}), 0u) << "the seat dropped nothing";
  EXPECT_EQ(log->Count(cv::logRequests, {"超出上限"}), 0u);
}

TEST_F(SeatStation, PurchaseShowsTheAnswerAndStoresTheRow) {
  StartStation();
  StartSeat();
  ASSERT_TRUE(WaitForLists());
  TPopupRecorder popups;
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, "A018");
  ini.WriteInteger(cv::secInf, cv::keyNum, 1);
  ini.WriteString(cv::secInf, cv::keyCheckMny, "6");
  ini.WriteString(cv::secInf, cv::keyCheckMnyReal, "10");
  ini.WriteString(cv::secGoods, "0", cv::JoinCommaText({"6901", "可乐", "瓶", "3", "2", "6", "饮料", ""}));
  ASSERT_GT(SendCommand(cmdBuyGoods, ini.GetText()), 0);
  auto calls = WaitForPopups(popups, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Title, "Corvane客户端");
  EXPECT_EQ(calls[0].Body,
            "已收到您点购的商品： 共1个\r\n"
            "  数量  品名\r\n"
            "     2  可乐\r\n"
            "\r\n"
            "请稍等，工作人员稍后就送到您位置上！\r\n");
  EXPECT_EQ(calls[0].TimeMs, 3000);
  Rows rows = Query("SELECT F1, F2, F3, F4, F5, F6, F7, F8, F9, F11 FROM T1");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"6901", "可乐", "瓶", "3", "2", "6", "饮料", "A018", "",
                                               "应付6 实付10 找零4"}));
}

TEST_F(SeatStation, SongRequestInAnOpenHour) {
  StartStation();
  StartSeat();
  ASSERT_TRUE(WaitForLists());
  TPopupRecorder popups;
  ASSERT_GT(RequestSong("月亮代表我的心", "/music/流行/月亮代表我的心.mp3", "流行"), 0);
  auto calls = WaitForPopups(popups, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Body,
            "\r\n"
            "  已收到您点播的歌曲：\r\n"
            "\r\n"
            "    歌曲：月亮代表我的心\r\n"
            "\r\n"
            "    类别：流行\r\n"
            "\r\n"
            "  将按点播先后顺序播放，请注意收听！\r\n");
  std::lock_guard lk(*RequestTexts);
  ASSERT_EQ(RequestTexts->Count(), 1);
  EXPECT_NE(RequestTexts->Get(0).find("sName=月亮代表我的心"), std::string::npos);
}

TEST_F(SeatStation, SongRequestInAClosedHourListsTheOpenHours) {
  // Only the hour twelve hours away is open: the current hour is closed
  // whenever the test runs.
  const int open = (cv::Now().Hour + 12) % 24;
  Exec(fmt::format("UPDATE T12 SET F2 = '0' WHERE F0 BETWEEN 11 AND 34; UPDATE T12 SET F2 = '1' WHERE F0 = {};",
                   11 + open));
  StartStation();
  StartSeat();
  ASSERT_TRUE(WaitForLists());
  TPopupRecorder popups;
  ASSERT_GT(RequestSong("Yesterday", "/music/Oldies/Yesterday.mp3", "Oldies"), 0);
  auto calls = WaitForPopups(popups, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Body, "本网吧在时段未开放点歌，开发时段如下：" + std::to_string(open) + "点\r\n");
  std::lock_guard lk(*RequestTexts);
  EXPECT_EQ(RequestTexts->Count(), 0);
}

TEST_F(SeatStation, ServiceCallShowsTheAnswerAndStoresTheRow) {
  StartStation();
  StartSeat();
  ASSERT_TRUE(WaitForLists());
  TPopupRecorder popups;
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, "A018");
  ini.WriteInteger(cv::secInf, cv::keyCallType, 1);
  ini.WriteString(cv::secInf, cv::keyMemo, "加水");
  ASSERT_GT(SendCommand(cmdCallService, ini.GetText()), 0);
  auto calls = WaitForPopups(popups, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Body, "已收到，马上就有工作人员过来为您服务！\r\n");
  Rows rows = Query("SELECT F2, F3, F4, F5 FROM T5");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"A018", "1", "加水", "0"}));
}

TEST_F(SeatStation, StationLossIsPostedAndTheSeatLogsInAgain) {
  StartStation();
  StartSeat();
  ASSERT_TRUE(WaitForLists());
  const uint16_t port = Port;
  StopStationServer();
  const TPost lost{WM_STATIONLOST, static_cast<intptr_t>(inet_addr("127.0.0.1")), port};
  ASSERT_TRUE(nettest::WaitUntil([&] { return HasPost(Seat, lost); }, kWaitMs));
  EXPECT_EQ(SendCommand(cmdCallService, "[[Inf]]\r\n"), 0) << "no station: nothing sent";
  Seat.Take();

  StartStation(port);
  // Reconnect after more than 1 s, then the whole login sequence again; the
  // set was complete before, so each list is announced by its own kind.
  ASSERT_TRUE(nettest::WaitUntil([&] { return HasPost(Seat, {WM_LISTARRIVED, 6, 1}); }, kWaitMs));
  EXPECT_TRUE(HasPost(Seat, {WM_LISTARRIVED, 1, 0})) << "the same notices: unchanged";
  EXPECT_TRUE(HasPost(Seat, {WM_LISTARRIVED, 5, 1}));
  EXPECT_NE(ComputersByName->Find("A018"), nullptr);
}

}  // namespace
