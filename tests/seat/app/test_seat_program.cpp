// The seat program end to end against the real station: cvstationd on a free
// port, the seat program started as CVClient starts (offscreen, in this
// process, so the test can act as the customer), with CltCfg.dat naming the
// station. It logs in, fills its window, buys (a double click on "删除"
// taking one line out of the cart), calls for staff and requests a song, all
// of which reach the station's database and queue, shows the answer, and
// logs in again by itself after the station restarts. The built CVClient
// keeps one copy per session and ends on SIGTERM; a second start before the
// station's lists have arrived leaves the window hidden.
#include <sqlite3.h>
#include <stdlib.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "base/message_box.h"
#include "controls/label_button.h"
#include "desktop/single_instance.h"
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
#include "tests/seat/fake_station.h"
#include "tests/station/service/station_process.h"
#include "tests/support/fake_x_display.h"
#include "tests/support/log_files.h"
#include "tests/support/xvfb_display.h"

namespace {

namespace fs = std::filesystem;
using svctest::TStationProcess;

constexpr int kWaitMs = nettest::kWaitBoundMs;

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

// Counts the lists the window is told of, by kind, and the losses of the
// station.
class TListCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == static_cast<QEvent::Type>(WM_LISTARRIVED))
      ++Kinds[static_cast<size_t>(static_cast<cv::TWindowMessageEvent*>(E)->WParam)];
    if (E->type() == static_cast<QEvent::Type>(WM_STATIONLOST)) ++Lost;
    return false;
  }
  std::array<int, 7> Kinds{};
  int Lost = 0;
};

// Starts cvstationd on Home listening on Port; a port that another program
// took meanwhile is given up for another free one (Pick is called again),
// as often as it takes.
std::unique_ptr<TStationProcess> StartStation(const fs::path& Home, int& Port, bool Init,
                                              const std::function<int()>& Pick) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    auto station = std::make_unique<TStationProcess>(Home, Port, Init);
    if (station->WaitForOutput("listening on port " + std::to_string(Port))) return station;
    if (station->Output.find("cannot listen") == std::string::npos) {
      ADD_FAILURE() << station->Output;
      return nullptr;
    }
    Port = Pick();
  }
  ADD_FAILURE() << "no port to listen on";
  return nullptr;
}

class SeatProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Session.isValid() && SeatHome.isValid());
    // A session folder of its own: no other test's seat holds the one copy.
    setenv("XDG_RUNTIME_DIR", Session.path().toLocal8Bit().constData(), 1);
    StationHome = Station.Path() / "station";
    Port = nettest::FreePort();
  }
  // The station on Port, or on another free port when Port was taken.
  std::unique_ptr<TStationProcess> Start(bool Init) {
    return StartStation(StationHome, Port, Init, [] { return nettest::FreePort(); });
  }
  // The station again on the port the seat knows (a bind that fails while
  // the old port is let go is tried again).
  std::unique_ptr<TStationProcess> Restart() {
    const int port = Port;
    return StartStation(StationHome, Port, false, [port] { return port; });
  }
  // Runs the seat program as CVClient runs it, on the seat's folder.
  bool StartProgram(cv::TSeatProgram& Program) {
    const std::string home = SeatHome.path().toStdString();
    char a0[] = "CVClient", a1[] = "--home";
    std::vector<char> a2(home.begin(), home.end());
    a2.push_back('\0');
    char* argv[] = {a0, a1, a2.data(), nullptr};
    return Program.Start(3, argv);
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
    std::unique_ptr<TStationProcess> init = Start(true);
    ASSERT_NE(init, nullptr);
    ASSERT_EQ(init->Terminate(), 0);
  }
  cv::test::ExecSql(StationHome / "cvDB.db",
                    "INSERT INTO T3(F1, F2, F3, F4, F5, F6) VALUES('6901', '可口可乐', '听', '3.5', '饮料类', '热销商品');"
                    "INSERT INTO T3(F1, F2, F3, F4, F5, F6) VALUES('', '泡面', '碗', '4', '副食类', '');"
                    "INSERT INTO T4(F1, F2, F3) VALUES('童年', '民谣', '/songs/民谣/童年.mp3');"
                    "INSERT INTO T6(F1) VALUES('本周六通宵八折');"
                    "INSERT INTO T7(F1, F2) VALUES(1, '请给我一杯水');");
  std::unique_ptr<TStationProcess> station = Start(false);
  ASSERT_NE(station, nullptr);

  WriteSeatConfig();
  cv::TSeatProgram program;
  ASSERT_TRUE(StartProgram(program));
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

  // A purchase reaches the station's open purchases; its answer pops up. The
  // customer changed his mind about the noodles: a double click on their
  // "删除" takes that one line out, not the cola after it too.
  w->SpeedButton4Click(1);
  w->XWSkinTab1TabChangeEvent(1);
  w->GrdGood->SetCurrent(0, 0);
  w->GrdGoodDblClick();
  w->XWSkinTab1TabChangeEvent(0);
  w->GrdGood->SetCurrent(0, 0);
  w->GrdGoodClick();
  w->LabelButton1Click();
  w->LabelButton1Click();
  ASSERT_EQ(w->GrdSale->RowCount(), 3);
  ASSERT_EQ(w->GrdSale->Cells(0, 1), "泡面");
  QWidget* cart = w->GrdSale->viewport();
  const QPoint word = w->GrdSale->CellRect(2, 1).center();
  QTest::mousePress(cart, Qt::LeftButton, {}, word);
  QTest::mouseRelease(cart, Qt::LeftButton, {}, word);
  QTest::mouseDClick(cart, Qt::LeftButton, {}, word);
  QTest::mouseRelease(cart, Qt::LeftButton, {}, word);
  ASSERT_EQ(w->GrdSale->RowCount(), 2);
  EXPECT_EQ(w->GrdSale->Cells(0, 1), "可口可乐");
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

  // A call for staff from the call-problem menu is stored as an open call.
  w->SpeedButton4Click(0);
  ASSERT_EQ(w->pmService->actions().size(), 1);
  w->pmService->actions()[0]->trigger();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(station->WaitForOutput(CltComputerName + " 呼叫服务员 请给我一杯水\n")) << station->Output;
  EXPECT_EQ(Query(StationHome / "cvDB.db", "SELECT F2, F3, F4, F5 FROM T5"),
            std::vector<std::string>{CltComputerName + "|1|请给我一杯水|0"});

  // A song request is taken into the station's queue (cvstationd prints
  // each request it queues as one line: seat, what); the seat sees the queue
  // with its next heartbeat.
  w->SpeedButton4Click(2);
  w->GrdSongList->SetCurrent(0, 1);
  w->GrdSongListDblClick();
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(station->WaitForOutput(CltComputerName + " 点歌 童年（民谣）\n")) << station->Output;

  // The station goes away and comes back: the window stays as it was once
  // it has been told of the loss, and the seat logs in again by itself (the
  // station sends its lists again). When the attempt comes, more than 5 s
  // after the loss, the fake-clock tests of the connection say; here only
  // that it comes.
  ASSERT_EQ(station->Terminate(), 0);
  station.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lists.Lost > 0; }, kWaitMs));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->GrdGood->Cells(0, 0), "可口可乐");
  const int before = lists.Kinds[lkCltOpts];
  station = Restart();
  ASSERT_NE(station, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lists.Kinds[lkCltOpts] > before; }, kWaitMs));
  EXPECT_EQ(station->Terminate(), 0);
}

TEST_F(SeatProgram, TheBuiltProgramKeepsOneCopyAndEndsWithTheSession) {
  std::unique_ptr<TStationProcess> station = Start(true);
  ASSERT_NE(station, nullptr);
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

namespace {

// A second start of the program while the station has not sent its lists
// yet: the first copy is asked to come forward, and its window stays hidden
// rather than show itself empty; it shows once the lists are there.
// The seat keeps its log as the station does, in daily files under its program folder's log/:
// a station that sends more call problems than the seat keeps is named there, with what was kept.
TEST_F(SeatProgram, WhatItDropsFromAStationIsInItsOwnLogFolder) {
  seattest::TFakeStation station([](seattest::TFakeStation& S) {
    for (const auto& [cmd, text] : seattest::AllLists(3, CltMaxServices + 1)) S.Send(cmd, text);
  });
  ASSERT_GT(station.Port(), 0);
  Port = station.Port();
  WriteSeatConfig();
  const fs::path logs = fs::path(SeatHome.path().toStdString()) / "log";
  const std::string dropped = "有" + std::to_string(CltMaxServices + 1) + "行，只保留前" +
                              std::to_string(CltMaxServices) + "行";
  {
    cv::TSeatProgram program;
    ASSERT_TRUE(StartProgram(program));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.MainWindow()->isVisible(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cvtest::FindLogged(logs, dropped).has_value(); }, kWaitMs))
        << "no line in " << logs;
  }
  const auto logged = cvtest::FindLogged(logs, dropped);
  ASSERT_TRUE(logged);
  EXPECT_EQ(logged->File.rfind("requests-", 0), 0u) << logged->File;
}

TEST_F(SeatProgram, ASecondStartBeforeTheListsLeavesTheWindowHidden) {
  std::atomic<bool> loggedIn{false};
  seattest::TFakeStation station([&](seattest::TFakeStation&) { loggedIn = true; });
  ASSERT_GT(station.Port(), 0);
  Port = station.Port();
  WriteSeatConfig();
  cv::TSeatProgram program;
  ASSERT_TRUE(StartProgram(program));
  int asked = 0;
  QObject::connect(&program.Instance(), &cv::TSingleInstance::ActivateRequested, [&] { ++asked; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return loggedIn.load(); }, kWaitMs));

  const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                        "XDG_RUNTIME_DIR=" + Session.path().toStdString()};
  svctest::TChildProcess second(CV_PROGRAM_DIR "/CVClient", {"--home", SeatHome.path().toStdString()}, env);
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, kWaitMs)) << "the second start asks the first";
  EXPECT_EQ(second.WaitExit(kWaitMs), 0);
  TfrmMainClient* w = program.MainWindow();
  EXPECT_FALSE(w->isVisible()) << "no empty window before the lists";

  for (const auto& [cmd, text] : seattest::AllLists(3)) ASSERT_TRUE(station.Send(cmd, text));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->isVisible(); }, kWaitMs));
  EXPECT_EQ(w->GrdGood->Cells(0, 0), "可口可乐0");
}

}  // namespace

namespace {

// On a machine without a desktop the seat ends at once with a line that says
// so, instead of the toolkit's abort.
TEST(SeatWithoutDisplay, EndsWithAMessageThatNamesTheMissingDisplay) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::string exe = CV_PROGRAM_DIR "/CVClient";
  // stderr joins stdout, which the test reads.
  svctest::TChildProcess seat("/bin/sh", {"-c", "exec \"$0\" --home \"$1\" 2>&1", exe, home.path().toStdString()},
                              {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
  ASSERT_GT(seat.Pid, 0);
  EXPECT_EQ(seat.WaitExit(kWaitMs), 1);
  EXPECT_NE(seat.Output.find("no display"), std::string::npos) << seat.Output;
  EXPECT_NE(seat.Output.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << seat.Output;
}

// A seat set up on a machine without a desktop: "--station IP[:PORT]" writes CltCfg.dat without
// any display and ends; an address or a port the address dialog would refuse is refused, and the
// file stays as it was.
TEST(SeatStationOption, WritesTheAddressFileWithoutADisplay) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::string dir = home.path().toStdString(), file = dir + "/CltCfg.dat";
  const auto run = [&](const std::vector<std::string>& Args, std::string& Output) {
    svctest::TChildOptions options;
    options.JoinStderr = true;
    std::vector<std::string> args = {"--home", dir};
    args.insert(args.end(), Args.begin(), Args.end());
    svctest::TChildProcess seat(CV_PROGRAM_DIR "/CVClient", args,
                                {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=", "CV_HOME="}, options);
    const int status = seat.WaitExit(kWaitMs);
    Output = seat.Output;
    return status;
  };
  const auto stored = [&] {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string ip;
    uint16_t port = 0;
    return cv::ParseClientConfig(bytes, ip, port) ? ip + ":" + std::to_string(port) : std::string("none");
  };
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    std::string Output;  // a part of it
    std::string Stored;
  };
  for (const TCase& c : {
           TCase{{"--station", "127.0.0.1:8000"}, 0, file + " now names the station 127.0.0.1:8000", "127.0.0.1:8000"},
           TCase{{"--station", "127.0.0.1:80"}, 1, "CVClient: --station 127.0.0.1:80: the port", "127.0.0.1:8000"},
           TCase{{"--station", "192.168.1.300"}, 1, "is not an IPv4 address", "127.0.0.1:8000"},
           TCase{{"--station"}, 1, "is not an IPv4 address", "127.0.0.1:8000"},
           TCase{{"--station=10.0.0.5"}, 0, file + " now names the station 10.0.0.5:7788", "10.0.0.5:7788"},
       }) {
    SCOPED_TRACE(c.Args.back());
    std::string output;
    EXPECT_EQ(run(c.Args, output), c.Status) << output;
    EXPECT_NE(output.find(c.Output), std::string::npos) << output;
    EXPECT_EQ(stored(), c.Stored);
  }
}

// A seat that cannot ask for its station's address (offscreen: no one would see the question)
// ends with status 1 and says why and how to give the address, on its terminal and in its log,
// whether its CltCfg.dat is missing or holds no address it can use.
TEST(SeatWithoutAddress, OffscreenItSaysHowToGiveTheAddressAndEnds) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "missing");
    QTemporaryDir home, session;
    ASSERT_TRUE(home.isValid() && session.isValid());
    const std::string dir = home.path().toStdString(), file = dir + "/CltCfg.dat";
    if (damaged) std::ofstream(file, std::ios::binary) << "not an address file";
    svctest::TChildOptions options;
    options.JoinStderr = true;
    svctest::TChildProcess seat(CV_PROGRAM_DIR "/CVClient", {"--home", dir},
                                {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + session.path().toStdString()}, options);
    ASSERT_GT(seat.Pid, 0);
    EXPECT_EQ(seat.WaitExit(kWaitMs), 1) << seat.Output;
    EXPECT_NE(seat.Output.find("CVClient: no station address: " + file +
                               (damaged ? " holds no address the seat can use" : " is missing")),
              std::string::npos)
        << seat.Output;
    const std::string how = "CVClient --home " + dir + " --station IP[:PORT]";
    EXPECT_NE(seat.Output.find(how), std::string::npos) << seat.Output;
    const auto logged = cvtest::FindLogged(fs::path(dir) / "log", "没有工作站地址");
    ASSERT_TRUE(logged) << "no line in " << dir << "/log";
    EXPECT_NE(logged->Line.find(how), std::string::npos) << logged->Line;
    EXPECT_EQ(fs::exists(file), damaged) << "the file is left as it was";
  }
}

// On a display the seat asks for the address in its dialog, as ever, and says on its terminal
// how the address could be given instead (under xvfb-run no one sees the dialog).
TEST(SeatWithoutAddress, OnADisplayTheDialogAsks) {
  QTemporaryDir home, session, auth;
  ASSERT_TRUE(home.isValid() && session.isValid() && auth.isValid());
  const std::string authority = auth.path().toStdString() + "/authority";
  ASSERT_TRUE(cvtest::WriteAuthorityFile(authority, {{65535, "", "", "MIT-MAGIC-COOKIE-1", "0123456789abcdef"}}));
  cvtest::TXvfb server(authority);
  ASSERT_FALSE(server.Name().empty()) << server.Output();
  svctest::TChildOptions options;
  options.JoinStderr = true;
  svctest::TChildProcess seat(CV_PROGRAM_DIR "/CVClient", {"--home", home.path().toStdString()},
                              {"QT_QPA_PLATFORM=", "DISPLAY=" + server.Name(), "WAYLAND_DISPLAY=",
                               "XAUTHORITY=" + authority, "XDG_RUNTIME_DIR=" + session.path().toStdString()},
                              options);
  ASSERT_GT(seat.Pid, 0);
  ASSERT_TRUE(seat.WaitForOutput("asking for it in a window", kWaitMs)) << seat.Output;
  EXPECT_NE(seat.Output.find("--station IP[:PORT]"), std::string::npos) << seat.Output;
  EXPECT_EQ(kill(seat.Pid, 0), 0) << "the dialog waits for an answer";
}

// A display that is named but does not answer, one that half answers (one byte of its reply,
// then nothing), one that is no X server (another service's banner) and an X server that refuses
// the seat (it wants a cookie the user does not have) end the seat the same way, with status 1
// and a line that names the display and why, within the check's wait, instead of a hang or the
// toolkit's abort.
TEST(SeatWithoutDisplay, EndsWithAMessageThatNamesADisplayItCannotUse) {
  QTemporaryDir home, auth;
  ASSERT_TRUE(home.isValid() && auth.isValid());
  const std::string serverAuthority = auth.path().toStdString() + "/server",
                    noCookie = auth.path().toStdString() + "/client";
  ASSERT_TRUE(cvtest::WriteAuthorityFile(serverAuthority, {{65535, "", "", "MIT-MAGIC-COOKIE-1", "0123456789abcdef"}}));
  ASSERT_TRUE(cvtest::WriteAuthorityFile(noCookie, {}));
  const std::string closed = cvtest::ClosedDisplay();
  cvtest::TFakeXDisplay stalls(cvtest::TFakeXDisplay::TMode::StallsAfterOneByte, true);
  cvtest::TFakeXDisplay greets(cvtest::TFakeXDisplay::TMode::Greets, false);
  cvtest::TXvfb refuses(serverAuthority);
  ASSERT_FALSE(closed.empty() || stalls.Name().empty() || greets.Name().empty());
  ASSERT_FALSE(refuses.Name().empty()) << refuses.Output();
  struct TCase {
    std::string Display, Why;
  };
  for (const TCase& c : {TCase{closed, "does not answer"},
                         TCase{stalls.Name(), "does not answer: its reply stopped after 1 of 8 bytes"},
                         TCase{greets.Name(), "is not an X server: its reply begins \"SSH-2.0-"},
                         TCase{refuses.Name(), "refuses this program: \"Authorization required"}}) {
    SCOPED_TRACE(c.Display);
    svctest::TChildOptions options;
    options.JoinStderr = true;
    svctest::TChildProcess seat(
        CV_PROGRAM_DIR "/CVClient", {"--home", home.path().toStdString()},
        {"QT_QPA_PLATFORM=", "DISPLAY=" + c.Display, "WAYLAND_DISPLAY=", "XAUTHORITY=" + noCookie}, options);
    ASSERT_GT(seat.Pid, 0);
    EXPECT_EQ(seat.WaitExit(kWaitMs), 1) << seat.Output;
    EXPECT_NE(seat.Output.find("CVClient: the display \"" + c.Display + "\" (DISPLAY) " + c.Why), std::string::npos)
        << seat.Output;
  }
}

}  // namespace
