#pragma once
// The station's main window on a real station service: a temporary program folder with a fresh
// database (seeded by the test before Open), a fake clock, recorded message boxes (answered by
// a script, never shown), recorded web pages, the service started without sound, and the window
// listening on a free port written into StnCfg.txt. A raw-socket seat speaks to it over
// loopback.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "controls/page_strips.h"
#include "controls/skin_pictures.h"
#include "station/db/station_settings.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/main/main_station_window.h"
#include "tests/net/net_test_util.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"
#include "tests/station/service/station_fixture.h"
#include "tests/station/windows/common/grid_clicks.h"

inline void PrintTo(const QString& S, std::ostream* Os) { *Os << S.toStdString(); }

namespace mwtest {

struct TBox {
  std::string Text, Caption;
  uint32_t Flags = 0;
};

// Time of every test: 2026-12-14 09:30:15.042, tick one million.
inline cv::TLocalTime TestNow() { return {2026, 12, 14, 9, 30, 15, 42, 1}; }

class TMainWindowTest : public cv::test::TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    Clock = std::make_unique<cv::TFakeClock>(1000000, TestNow());
    ClockGuard = std::make_unique<cv::TClockOverride>(*Clock);
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string& Caption, uint32_t Flags) {
      Boxes.push_back({Text, Caption, Flags});
      return Answer ? Answer(Boxes.back()) : cv::DefaultButtonOf(Flags);
    });
  }

  void TearDown() override {
    // The service first: its data thread posts to the window's sink.
    StopStationServer();
    Window.reset();
    cv::SetMessageBoxBackEnd({});
    cv::ClearPictureOverrides();
    ClockGuard.reset();
  }

  // StnCfg.txt's lines after the port.
  void WriteConfig(uint16_t Port, const std::vector<std::string>& More = {}) {
    std::ofstream f(ProgramDir() / "StnCfg.txt", std::ios::binary | std::ios::trunc);
    f << Port << "\r\n";
    for (const std::string& l : More) f << l << "\r\n";
  }

  // Opens the database and starts the station service, without sound unless AudioSink names
  // one; the server is started by the window.
  void StartService() {
    CreateDataModule();
    ASSERT_TRUE(StnDataModule->Open(DbPath().string()));
    TStationStartOptions o;
    o.ProgramDir = ProgramDir().string();
    o.CreateAudio = !AudioSink.empty();
    o.AudioSink = AudioSink;
    o.Announcer = &Announcer;
    o.WorkerCount = 2;
    StartStationServer(o);
  }

  // Starts the service and the window (shown) on a free port; the test's rows are in place.
  void Open(const std::vector<std::string>& MoreConfig = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      StartService();
      Port = static_cast<uint16_t>(nettest::FreePort());
      WriteConfig(Port, MoreConfig);
      TMainStationContext c = TMainStationContext::FromStation(ProgramDir().string());
      c.OpenWebPage = [this](const std::string& URL) { OpenedPages.push_back(URL); };
      if (Adjust) Adjust(c);
      Window = std::make_unique<TfrmMainStation>(c);
      if (Window->Listening()) break;
      StopStationServer();
      Window.reset();
      Boxes.clear();
    }
    ASSERT_TRUE(Window) << "no free port";
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }

  // A seat logged in over loopback.
  std::unique_ptr<svctest::TSeatSocket> Seat(const std::string& Name) {
    auto s = std::make_unique<svctest::TSeatSocket>(Port);
    EXPECT_TRUE(s->Ok());
    EXPECT_TRUE(s->Send(cmdLogin, svctest::LoginText(Name)));
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(s->Receive()) << "login message " << i;
    return s;
  }

  // Hands texts to the window as the service's data thread does, without the post.
  void Queue(const std::vector<std::string>& Texts) {
    std::lock_guard lock(*RequestTexts);
    for (const std::string& t : Texts) RequestTexts->Add(t);
  }

  std::vector<std::vector<std::string>> Rows(const std::string& Sql) { return cv::test::QueryRows(DbPath(), Sql, "<null>"); }

  // What a click and a double click deliver to a grid.
  static void Click(TListGrid* Grid, QPoint At) { wintest::Click(Grid, At); }
  static void DoubleClick(TListGrid* Grid, QPoint At) { wintest::DoubleClick(Grid, At); }
  static QPoint Word(TListGrid* Grid, int Col, int Row) { return wintest::Word(Grid, Col, Row); }
  static std::vector<std::string> Values(TListGrid* Grid, int Row) { return wintest::Values(Grid, Row); }
  std::string Caption(int Tab) const { return Window->XWSkinTab1->GetTabCaption(Tab).toStdString(); }

  uint16_t Port = 0;
  std::unique_ptr<cv::TFakeClock> Clock;
  std::unique_ptr<cv::TClockOverride> ClockGuard;
  std::vector<TBox> Boxes;
  std::function<int(const TBox&)> Answer;
  std::vector<std::string> OpenedPages;
  // Changes the window's context before the window is made (a test's own sound output).
  std::function<void(TMainStationContext&)> Adjust;
  // The GStreamer sink of the service's sound output (StnAudio); empty: no sound output.
  std::string AudioSink;
  svctest::TRecordingAnnouncer Announcer;
  std::unique_ptr<TfrmMainStation> Window;
};

}  // namespace mwtest
