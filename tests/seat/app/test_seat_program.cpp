// The seat program end to end against the real station: cvstationd on a free
// port, the seat program started as CVClient starts (offscreen, in this
// process, so the test can act as the customer), with CltCfg.dat naming the
// station. It logs in, fills its window, buys and requests a song that reach
// the station's database and queue, shows the answer, and logs in again by
// itself after the station restarts. The built CVClient keeps one copy per
// session and ends on SIGTERM.
#include <sqlite3.h>
#include <stdlib.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/message_box.h"
#include "controls/label_button.h"
#include "seat/app/seat_program.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_config.h"
#include "seat/core/seat_state.h"
#include "seat/windows/main_window.h"
#include "seat/windows/popup_notice.h"
#include "seat/windows/roll_label.h"
#include "seat/windows/service_menu.h"
#include "seat/windows/string_grid.h"
#include "tests/net/net_test_util.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/service/station_process.h"

namespace {

namespace fs = std::filesystem;
using svctest::TStationProcess;

constexpr int kWaitMs = 20000;

// Rows of a query on the station's database, fields joined by '|'.
std::vector<std::string> Query(const fs::path& Db, const std::string& Sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, Sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Counts the lists the window is told of, by kind.
class TListCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == static_cast<QEvent::Type>(WM_LISTARRIVED))
      ++Kinds[static_cast<size_t>(static_cast<cv::TWindowMessageEvent*>(E)->WParam)];
    return false;
  }
  std::array<int, 7> Kinds{};
};

class SeatProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Session.isValid() && SeatHome.isValid());
    // A session folder of its own: no other test's seat holds the one copy.
    setenv("XDG_RUNTIME_DIR", Session.path().toLocal8Bit().constData(), 1);
    StationHome = Station.Path() / "station";
    Port = nettest::FreePort();
  }
  void TearDown() override { cv::SetMessageBoxBackEnd(nullptr); }

  void WriteSeatConfig() {
    std::ofstream(SeatHome.path().toStdString() + "/CltCfg.dat", std::ios::binary)
        << cv::BuildClientConfig("127.0.0.1", static_cast<uint16_t>(Port));
  }

  cv::test::TTempProgramDir Station;
  fs::path StationHome;
  int Port = 0;
  QTemporaryDir Session, SeatHome;
};

TEST_F(SeatProgram, LogsInBuysRequestsASongAndComesBackAfterAStationRestart) {
  // The station with a catalogue, songs, a notice and a call problem.
  {
    TStationProcess init(StationHome, Port, true);
    ASSERT_TRUE(init.WaitForOutput("listening on port")) << init.Output;
    ASSERT_EQ(init.Terminate(), 0);
  }
  cv::test::ExecSql(StationHome / "cvDB.db",
                    "INSERT INTO T3(F1, F2, F3, F4, F5, F6) VALUES('6901', '可口可乐', '听', '3.5', '饮料类', '热销商品');"
                    "INSERT INTO T3(F1, F2, F3, F4, F5, F6) VALUES('', '泡面', '碗', '4', '副食类', '');"
                    "INSERT INTO T4(F1, F2, F3) VALUES('童年', '民谣', '/songs/民谣/童年.mp3');"
                    "INSERT INTO T6(F1) VALUES('本周六通宵八折');"
                    "INSERT INTO T7(F1, F2) VALUES(1, '请给我一杯水');");
  auto station = std::make_unique<TStationProcess>(StationHome, Port, false);
  ASSERT_TRUE(station->WaitForOutput("listening on port " + std::to_string(Port))) << station->Output;

  WriteSeatConfig();
  cv::TSeatProgram program;
  const std::string home = SeatHome.path().toStdString();
  char a0[] = "CVClient", a1[] = "--home";
  std::vector<char> a2(home.begin(), home.end());
  a2.push_back('\0');
  char* argv[] = {a0, a1, a2.data(), nullptr};
  ASSERT_TRUE(program.Start(3, argv));
  std::vector<std::string> boxes;
  cv::SetMessageBoxBackEnd([&](const std::string& Text, const std::string&, std::uint32_t) {
    boxes.push_back(Text);
    return cv::IDOK;
  });
  TfrmMainClient* w = program.MainWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isVisible()) << "hidden until the lists arrive";
  TListCounter lists;
  w->installEventFilter(&lists);

  // Logged in: the window shows itself with the station's lists.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->isVisible(); }, kWaitMs));
  EXPECT_EQ(w->GrdGood->Cells(0, 0), "可口可乐");
  EXPECT_EQ(w->GrdSongList->Cells(0, 1), "童年");
  EXPECT_EQ(w->RollLabel1->Lines()[0], "本周六通宵八折");
  ASSERT_EQ(w->pmService->actions().size(), 1);
  EXPECT_EQ(TServiceMenu::Caption(w->pmService->actions()[0]), "请给我一杯水");

  // A purchase reaches the station's open purchases; its answer pops up.
  w->SpeedButton4Click(1);
  w->GrdGood->SetCurrent(0, 0);
  w->GrdGoodClick();
  w->LabelButton1Click();
  w->LabelButton1Click();
  w->Edit1->setText("10");
  w->LabelButton2Click();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(station->WaitForOutput(CltComputerName + " 购买 可口可乐×2，应付7 实付10")) << station->Output;
  const std::vector<std::string> bought =
      Query(StationHome / "cvDB.db", "SELECT F2, F5, F6, F8 FROM T1");
  ASSERT_EQ(bought.size(), 1u);
  EXPECT_EQ(bought[0], "可口可乐|2|7|" + CltComputerName);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (TPopupNotice* n : program.Popups().Open())
          if (n->BodyLabel->text().contains(QStringLiteral("可口可乐"))) return true;
        return false;
      },
      kWaitMs));

  // A song request is taken into the station's queue (cvstationd prints
  // each request it queues as one line: seat, what); the seat sees the queue
  // with its next heartbeat.
  w->SpeedButton4Click(2);
  w->GrdSongList->SetCurrent(0, 1);
  w->GrdSongListDblClick();
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(station->WaitForOutput(CltComputerName + " 点歌 童年（民谣）\n")) << station->Output;

  // The station goes away and comes back: the window stays as it was, and
  // the seat logs in again (the station sends its lists again) within 6 s
  // of the station listening.
  ASSERT_EQ(station->Terminate(), 0);
  station.reset();
  QTest::qWait(100);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->GrdGood->Cells(0, 0), "可口可乐");
  const int before = lists.Kinds[lkCltOpts];
  station = std::make_unique<TStationProcess>(StationHome, Port, false);
  ASSERT_TRUE(station->WaitForOutput("listening on port " + std::to_string(Port))) << station->Output;
  const auto listening = std::chrono::steady_clock::now();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lists.Kinds[lkCltOpts] > before; }, kWaitMs));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - listening).count();
  EXPECT_LT(ms, 6000);
  EXPECT_EQ(station->Terminate(), 0);
}

TEST_F(SeatProgram, TheBuiltProgramKeepsOneCopyAndEndsWithTheSession) {
  TStationProcess station(StationHome, Port, true);
  ASSERT_TRUE(station.WaitForOutput("listening on port")) << station.Output;
  WriteSeatConfig();
  const std::string exe = CV_PROGRAM_DIR "/CVClient";
  const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                        "XDG_RUNTIME_DIR=" + Session.path().toStdString()};
  svctest::TChildProcess first(exe, {"--home", SeatHome.path().toStdString()}, env);
  ASSERT_GT(first.Pid, 0);
  // The first copy claims the session once its socket listens.
  const std::string socket = Session.path().toStdString() + "/" + cv::SeatProgramGuid;
  ASSERT_TRUE(nettest::WaitUntil([&] { return fs::exists(socket); }, kWaitMs));
  svctest::TChildProcess second(exe, {"--home", SeatHome.path().toStdString()}, env);
  EXPECT_EQ(second.WaitExit(kWaitMs), 0) << "a second start asks the first to come forward and ends";
  EXPECT_EQ(kill(first.Pid, 0), 0) << "the first still runs";
  EXPECT_EQ(first.Terminate(kWaitMs), 0) << "SIGTERM ends the session cleanly";
}

}  // namespace
