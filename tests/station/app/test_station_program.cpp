// The station program's start and end, run in the test's own process (and, for a second start,
// the real CVStation next to it): a database that does not open, an error that escapes the
// start-up, the closing question in Chinese, a second start that brings the first forward, and a
// stop signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "desktop/qt_message_box.h"
#include "desktop/single_instance.h"
#include "station/app/station_program.h"
#include "station/db/station_settings.h"
#include "station/service/station_service.h"
#include "station/windows/main/main_station_window.h"
#include "tests/net/net_test_util.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/service/station_process.h"
#include "tests/station/windows/common/screen_shots.h"
#include "tests/support/fake_x_display.h"
#include "tests/support/log_files.h"

namespace {

struct TBox {
  std::string Text;
  uint32_t Flags;
};

class StationProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A session folder of this test's own, so that parallel tests never meet as copies.
    Session = Home.Path() / "session";
    std::filesystem::create_directory(Session);
    chmod(Session.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", Session.c_str(), 1);
    setenv("CV_AUDIO_SINK", "fakesink", 1);
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string&, uint32_t Flags) {
      Boxes.push_back({Text, Flags});
      return cv::DefaultButtonOf(Flags);
    });
  }
  void TearDown() override { cv::SetMessageBoxBackEnd({}); }

  void MakeHome() {
    cv::test::MakeDatabase(Home.Path() / "cvDB.db");
    std::ofstream(Home.Path() / "StnCfg.txt") << nettest::FreePort() << "\n";
  }
  int Run() {
    std::string home = Home.Path().string();
    char a0[] = "CVStation", a1[] = "--home";
    char* argv[] = {a0, a1, home.data(), nullptr};
    return cv::RunStationProgram(3, argv);
  }
  static TfrmMainStation* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<TfrmMainStation*>(w)) return m;
    return nullptr;
  }
  // Makes the program folder and runs the station with Body as its first event on the running
  // window (a guard ends the loop with 99 after 60 s). The port MakeHome found free may be taken
  // by another process before the station binds it: a start that could not listen is ended and
  // made again, on another port, up to five times. Returns Run's result.
  int RunListening(const std::function<void(TfrmMainStation&)>& Body) {
    for (int attempt = 1;; ++attempt) {
      MakeHome();
      bool portTaken = false;
      QTimer::singleShot(0, [&] {
        TfrmMainStation* w = MainWindow();
        if (w == nullptr) {
          ADD_FAILURE() << "no main window";
          QCoreApplication::exit(1);
        } else if (!w->Listening() && attempt < 5) {
          portTaken = true;
          QCoreApplication::exit(0);
        } else {
          Body(*w);
        }
      });
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
      guard.start(60000);
      const int exitCode = Run();
      if (!portTaken) return exitCode;
      Boxes.clear();
      std::filesystem::remove_all(Home.Path() / "log");  // what the test reads is the next start's
    }
  }

  cv::test::TTempProgramDir Home;
  std::filesystem::path Session;
  std::vector<TBox> Boxes;
};

TEST_F(StationProgramTest, WithoutItsDatabaseTheStationSaysSoAndOpensNoWindow) {
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "软件环境已被破坏，请重新安装！");
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONINFORMATION);
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_EQ(StnDataModule, nullptr);
  cv::TSingleInstance next(QString::fromLatin1(cv::kStationGuid));
  EXPECT_TRUE(next.Claim()) << "nothing stays behind that stops the next start";
}

// The operator reads the program's own message; why the database did not open is in the log
// beside it, for whoever mends the installation.
TEST_F(StationProgramTest, ADatabaseThatDoesNotOpenLeavesItsCauseInTheLog) {
  std::ofstream(Home.Path() / "cvDB.db", std::ios::binary) << std::string(4096, 'x');
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "软件环境已被破坏，请重新安装！");
  const auto logged = cvtest::FindLogged(Home.Path() / "log", "软件环境已被破坏，请重新安装！");
  ASSERT_TRUE(logged) << "no line in " << Home.Path() / "log";
  const std::string& line = logged->Line;
  EXPECT_NE(line.find("not a database"), std::string::npos) << line;
  EXPECT_NE(line.find((Home.Path() / "cvDB.db").string()), std::string::npos) << line;
}

TEST_F(StationProgramTest, AnErrorThatEscapesTheStartUpStopsTheServiceAndIsShown) {
  MakeHome();
  cv::test::ExecSql(Home.Path() / "cvDB.db", "DROP TABLE T12;");
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("T12"), std::string::npos) << Boxes[0].Text;
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONERROR);
  EXPECT_EQ(StnServer, nullptr);
  EXPECT_EQ(StnDataModule, nullptr);
  EXPECT_EQ(MainWindow(), nullptr);
}

// The station's closing question on the real message box: its buttons read 是 and 否 (the
// toolkit's own Chinese texts, loaded by the program), and 否 keeps the station running.
TEST_F(StationProgramTest, TheClosingQuestionsButtonsReadChinese) {
  MakeHome();
  cv::InstallQtMessageBoxBackEnd();
  QString question, yes, no;
  bool stillOpen = false;
  QTimer::singleShot(0, [&] {
    TfrmMainStation* w = MainWindow();
    ASSERT_NE(w, nullptr);
    // The box is looked for from its own loop, then answered with 否.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      poll.stop();
      question = box->text();
      yes = box->button(QMessageBox::Yes)->text().remove(QLatin1Char('&'));
      no = box->button(QMessageBox::No)->text().remove(QLatin1Char('&'));
      cvtest::SaveScreen(*box, QStringLiteral("station_closing_question"),
                         cvtest::StationCheck({"关闭工作站会导致顾客无法购买商品、点播歌曲、呼叫服务，请确认是否继续关闭工作站？",
                                               "是(&Y)", "否(&N)"}));
      box->button(QMessageBox::No)->click();
    });
    poll.start(10);
    w->close();
    stillOpen = w->isVisible();
    QCoreApplication::exit(0);
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(60000);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(question, "关闭工作站会导致顾客无法购买商品、点播歌曲、呼叫服务，请确认是否继续关闭工作站？");
  EXPECT_TRUE(yes.startsWith(QStringLiteral("是")) && !yes.contains(QStringLiteral("Yes"))) << yes.toStdString();
  EXPECT_TRUE(no.startsWith(QStringLiteral("否")) && !no.contains(QStringLiteral("No"))) << no.toStdString();
  EXPECT_TRUE(stillOpen) << "否 keeps the station running";
}

// The station runs; a second start ends at once with status 0 and brings the first window
// forward; a stop signal then ends the first one cleanly, without a question.
TEST_F(StationProgramTest, ASecondStartBringsTheFirstForwardAndAStopSignalEndsIt) {
  int secondExit = -1;
  bool restored = false;
  const int exitCode = RunListening([&](TfrmMainStation& w) {
    EXPECT_EQ(w.windowTitle(), "CorvaneVessamo工作站");
    EXPECT_TRUE(w.Listening());
    w.showMinimized();
    QProcess second;
    second.setProgram(QStringLiteral(CV_PROGRAM_DIR "/CVStation"));
    second.setArguments({QStringLiteral("--home"), QString::fromStdString(Home.Path().string())});
    second.start();
    // The first answers the second from this event loop, so wait here while processing events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    secondExit = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    restored = QTest::qWaitFor([&] { return !w.isMinimized(); }, 10000);
    ::raise(SIGTERM);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(secondExit, 0);
  EXPECT_TRUE(restored);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(StnServer, nullptr) << "the service stopped after the loop";
  EXPECT_EQ(MainWindow(), nullptr);
  // Its log files, written to the end: the engine's last line is in.
  const auto engineLog = Home.Path() / "log" / ("engine-" + cv::FormatDate(cv::Now()) + ".log");
  EXPECT_TRUE(cvtest::FindLogged(engineLog, "TIocpWatchThread结束了")) << engineLog;
}

// Where the seats must connect is in the engine's log, the first place to look when none can.
TEST_F(StationProgramTest, ItsLogSaysOnWhichPortItListens) {
  uint16_t port = 0;
  EXPECT_EQ(RunListening([&](TfrmMainStation& w) {
              port = w.Config().Port;
              QCoreApplication::exit(0);
            }),
            0);
  ASSERT_NE(port, 0);
  const auto logged = cvtest::FindLogged(Home.Path() / "log", "TNetServer启动成功，在端口" + std::to_string(port) + "上监听");
  ASSERT_TRUE(logged) << "no line in " << Home.Path() / "log";
  EXPECT_EQ(logged->File.rfind("engine-", 0), 0u) << logged->File;
}

// The built station with a display that is named but does not answer, that half answers (one
// byte of its reply, then nothing) or that is no X server (another service greets): it ends with
// status 1 and a line that names the display and why, as without any, within the check's wait,
// instead of the toolkit's abort or a hang.
TEST(StationWithoutDisplay, EndsWithAMessageThatNamesADisplayItCannotUse) {
  cv::test::TTempProgramDir home;
  const std::string closed = cvtest::ClosedDisplay();
  cvtest::TFakeXDisplay stalls(cvtest::TFakeXDisplay::TMode::StallsAfterOneByte, false);
  cvtest::TFakeXDisplay greets(cvtest::TFakeXDisplay::TMode::Greets, true);
  ASSERT_FALSE(closed.empty() || stalls.Name().empty() || greets.Name().empty());
  for (const auto& [display, why] :
       {std::pair{closed, std::string("does not answer")},
        std::pair{stalls.Name(), std::string("does not answer: its reply stopped after 1 of 8 bytes")},
        std::pair{greets.Name(), std::string("is not an X server: its reply begins \"SSH-2.0-")}}) {
    SCOPED_TRACE(display);
    svctest::TChildOptions options;
    options.JoinStderr = true;
    svctest::TChildProcess station(CV_PROGRAM_DIR "/CVStation", {"--home", home.Path().string()},
                                   {"QT_QPA_PLATFORM=", "DISPLAY=" + display, "WAYLAND_DISPLAY="}, options);
    ASSERT_GT(station.Pid, 0);
    EXPECT_EQ(station.WaitExit(), 1) << station.Output;
    EXPECT_NE(station.Output.find("CVStation: the display \"" + display + "\" (DISPLAY) " + why), std::string::npos)
        << station.Output;
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "log")) << "it ends before it starts anything";
  }
}

// The built station on a writable database in a program folder it cannot write: it starts, but
// no order or call could be stored (the database cannot make its journal there), and it says so
// on its terminal and in its log at once.
TEST(StationProgramFolder, OneThatCannotBeWrittenIsNamedOnTheTerminalAndInTheLog) {
  cv::test::TTempProgramDir tmp;
  const std::filesystem::path home = tmp.Path() / "x", session = tmp.Path() / "session";
  std::filesystem::create_directory(home);
  cv::test::MakeDatabase(home / "cvDB.db");
  std::ofstream(home / "StnCfg.txt") << nettest::FreePort() << "\n";
  const svctest::TChildOptions options = [] {
    svctest::TChildOptions o = svctest::Unprivileged();
    o.JoinStderr = true;
    return o;
  }();
  // The program's own session folder, as its user's.
  std::filesystem::create_directory(session);
  if (options.Uid >= 0) {
    ASSERT_EQ(chown(session.c_str(), uid_t(options.Uid), gid_t(options.Gid)), 0);
  }
  chmod(session.c_str(), 0700);
  svctest::TReadOnlyProgramFolder readOnly(home);
  svctest::TChildProcess station(CV_PROGRAM_DIR "/CVStation", {"--home", home.string()},
                                 {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + session.string(),
                                  "CV_AUDIO_SINK=fakesink"},
                                 options);
  ASSERT_GT(station.Pid, 0);
  const std::string said = "CVStation: 程序目录" + home.string() + "不能写入（Permission denied）：购买和呼叫无法存入数据库\n";
  EXPECT_TRUE(station.WaitForOutput(said)) << station.Output;
  std::optional<cvtest::TLoggedLine> logged;
  EXPECT_TRUE(nettest::WaitUntil([&] {
    logged = cvtest::FindLogged(home / "log", "程序目录" + home.string() + "不能写入");
    return logged.has_value();
  })) << "no line in " << home / "log";
  if (logged) {
    EXPECT_EQ(logged->File.rfind("requests-", 0), 0u) << logged->File;
  }
}

}  // namespace
