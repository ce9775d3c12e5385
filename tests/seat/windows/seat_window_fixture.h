#pragma once
// Shared pieces of the seat window tests: a tray that can be there or not, a
// message box that records what it was asked to show, and a main window on a
// seat runtime of its own and a temporary program folder, whose requests are
// recorded instead of sent, with a clock moved by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "base/window_messages.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_runtime.h"
#include "seat/windows/main_window.h"
#include "seat/windows/string_grid.h"
#include "tests/seat/windows/fake_tray.h"

namespace seatwin {

// Records every message box; answers OK.
class TBoxRecorder {
 public:
  TBoxRecorder() {
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string&, std::uint32_t Flags) {
      Texts.push_back(Text);
      LastFlags = Flags;
      return cv::IDOK;
    });
  }
  ~TBoxRecorder() { cv::SetMessageBoxBackEnd(nullptr); }
  std::vector<std::string> Texts;
  std::uint32_t LastFlags = 0;
};

// A double click as the mouse hands it to a widget: press, release, the
// double click in place of the second press, release.
inline void DoubleClick(QWidget* W, QPoint P) {
  QTest::mousePress(W, Qt::LeftButton, {}, P);
  QTest::mouseRelease(W, Qt::LeftButton, {}, P);
  QTest::mouseDClick(W, Qt::LeftButton, {}, P);
  QTest::mouseRelease(W, Qt::LeftButton, {}, P);
}

struct TSent {
  uint16_t Cmd;
  std::string Text;
};

inline void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

class SeatWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Home = Dir.path().toStdString() + "/";
    // The seat as its program makes it, without the program: the runtime
    // (never connected here) and the window on its objects.
    Runtime.Create("A018", "127.0.0.1", 7788);
  }
  void TearDown() override {
    Runtime.Shutdown();
    Window.reset();
  }

  // The runtime's objects, with the requests recorded instead of sent, a
  // fake tray, recorded pages and scripted random numbers.
  TSeatWindowContext Context() {
    TSeatWindowContext c = TSeatWindowContext::FromRuntime(Runtime, Home);
    auto tray = std::make_unique<TFakeTray>();
    Tray = tray.get();
    c.Tray = std::move(tray);
    c.Send = [this](uint16_t Cmd, const std::string& Text) {
      Sent.push_back({Cmd, Text});
      return SendResult;
    };
    c.OpenUrl = [this](const std::string& Url) { Opened.push_back(Url); };
    c.Random = [this](int N) {
      const int v = Randoms.empty() ? 0 : Randoms.front();
      if (!Randoms.empty()) Randoms.erase(Randoms.begin());
      return v % N;
    };
    c.Connect = nullptr;
    return c;
  }
  // The window on the temporary folder, not connected; the seat is "A018".
  void MakeWindow() {
    Window.reset();
    Window = std::make_unique<TfrmMainClient>(Context());
  }

  void AddGood(const std::string& Name, const std::string& Price, const std::string& Category,
               const std::string& Promotion = "", const std::string& Barcode = "", const std::string& Unit = "瓶") {
    auto g = std::make_unique<TGood>();
    g->Name = Name;
    cv::TCurrency::FromText(Price, g->Price);
    g->Category = Category;
    g->Promotion = Promotion;
    g->Barcode = Barcode;
    g->Unit = Unit;
    std::lock_guard lk(Runtime.Goods());
    Runtime.Goods().Add(std::move(g));
  }
  // A song of the library (with its file) or of the queue (with its seat).
  static void AddSong(TMusicList& List, TMusic Song) {
    std::lock_guard lk(List);
    List.Add(std::make_unique<TMusic>(std::move(Song)));
  }
  void AddMusic(const std::string& Name, const std::string& Category, const std::string& File) {
    AddSong(Runtime.Musics(), TMusic{Name, Category, File, "", 0, ""});
  }
  void AddQueued(const std::string& Name, const std::string& Computer, const std::string& Category = "流行") {
    AddSong(Runtime.Songs(), TMusic{Name, Category, "", "", 0, Computer});
  }
  void AddService(int Type, const std::string& Text) {
    auto s = std::make_unique<TService>();
    s->CallType = Type;
    s->Text = Text;
    std::lock_guard lk(Runtime.Services());
    Runtime.Services().Add(std::move(s));
  }
  void SetOption(int Slot, const std::string& Value) {
    std::lock_guard lk(Runtime.Options());
    Runtime.Options().Put(Slot, Value);
  }
  void AddNotice(const std::string& Text) {
    std::lock_guard lk(Runtime.Notices());
    Runtime.Notices().Add(Text);
  }
  template <class TList>
  static void ClearList(TList& List) {
    std::lock_guard lk(List);
    List.Clear();
  }

  // Every song hour open, as a new café has it.
  void OpenAllHours() {
    for (int h = 0; h < 24; ++h) SetOption(10 + h, "1");
  }

  QTemporaryDir Dir;
  std::string Home;
  TSeatRuntime Runtime;
  std::unique_ptr<TfrmMainClient> Window;
  TFakeTray* Tray = nullptr;
  TBoxRecorder Boxes;
  std::vector<TSent> Sent;
  int SendResult = 1;
  std::vector<std::string> Opened;
  std::vector<int> Randoms;
  cv::TFakeClock Clock{0, {2026, 12, 14, 20, 5, 0, 0, 1}};
  cv::TClockOverride ClockGuard{Clock};
};

}  // namespace seatwin
