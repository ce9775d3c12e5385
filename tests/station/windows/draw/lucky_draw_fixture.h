#pragma once
// The lucky draw on its own: a temporary program folder with a fresh database, a fake clock that
// the test steps 25 ms at a time, a seeded generator, recorded message boxes (answered by a
// script, never shown), seats "online" in a list of the test's own, the main window's two
// volumes as plain numbers, fake players, and member files chosen by the test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/lock_guard.h"
#include "base/locked_maps.h"
#include "base/message_box.h"
#include "controls/dialog_frame.h"
#include "controls/label_button.h"
#include "protocol/records.h"
#include "station/db/data_module.h"
#include "station/windows/common/clock_timer.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/draw/lucky_draw_window.h"
#include "tests/controls/widget_util.h"
#include "tests/station/audio/fake_graph.h"
#include "tests/station/db/db_fixture.h"

inline void PrintTo(const QString& S, std::ostream* Os) { *Os << S.toStdString(); }

namespace drawtest {

struct TBox {
  std::string Text;
  uint32_t Flags = 0;
};

class TLuckyDrawTest : public cv::test::TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    Clock = std::make_unique<cv::TFakeClock>(1000000, cv::TLocalTime{2026, 12, 14, 20, 0, 0, 0, 1});
    ClockGuard = std::make_unique<cv::TClockOverride>(*Clock);
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string&, uint32_t Flags) {
      Boxes.push_back({Text, Flags & ~cv::MB_TOPMOST});
      if (OnBox) OnBox(Boxes.back());
      return cv::DefaultButtonOf(Flags);
    });
    ASSERT_TRUE(Module.Open(DbPath().string()));
    // The prize list the café keeps beside the station; a test without it removes it.
    std::ofstream(ProgramDir() / "奖品.txt", std::ios::binary) << "网费50元\r\n";
  }

  void TearDown() override {
    Window.reset();
    {
      cv::TLockGuard lock(Seats);
      Seats.List.Clear();
    }
    cv::SetMessageBoxBackEnd({});
    ClockGuard.reset();
  }

  // A seat logged in at Time ("hh:mm").
  void Online(const std::string& Name, const std::string& Time) {
    auto& c = Computers.emplace_back(std::make_unique<TComputer>());
    c->Name = Name;
    c->LoginTime = Time;
    Seats.Add(Name, c.get());
  }

  // Opens the window (shown, not modal) with what the test has set up.
  void Open(uint64_t Seed = 20261214) {
    Window = std::make_unique<TfrmLuckDraw>(nullptr, Context(Seed));
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }

  // What the window works with: the test's database, seats, volumes, players and member files.
  TLuckDrawContext Context(uint64_t Seed = 20261214) {
    TLuckDrawContext c;
    c.DataModule = &Module;
    c.Computers = &Seats;
    c.SpeakFullSeatName = SpeakFull;
    c.ProgramDir = ProgramDir().string();
    c.Volumes.SongVolume = [this] { return SongVolume; };
    c.Volumes.SetSongVolume = [this](int V) { SongVolume = V, VolumeLog.push_back("song " + std::to_string(V)); };
    c.Volumes.AnnounceVolume = [this] { return AnnounceVolume; };
    c.Volumes.SetAnnounceVolume = [this](int V) {
      AnnounceVolume = V, VolumeLog.push_back("announce " + std::to_string(V));
    };
    Voice = Tune = nullptr;
    c.MakeGraph = [this]() -> std::unique_ptr<cv::IFilterGraph> {
      auto g = std::make_unique<cv::test::TFakeGraph>();
      (Voice == nullptr ? Voice : Tune) = g.get();
      return g;
    };
    c.Random = cv::SeededRandom(Seed);
    c.ChooseMemberFile = [this](QWidget*) { return MemberFile; };
    return c;
  }

  // ---- what the operator does ----
  static void Click(QWidget* W) { QTest::mouseClick(W, Qt::LeftButton); }
  void LoadCandidates() { Click(Window->LabelButton1); }
  void ChooseCards() { Click(Window->RadioButton2); }
  void ChooseManual() { Click(Window->RadioButton4); }
  void SetAward(const char* Award) { Window->ComboBox1->setCurrentText(QString::fromUtf8(Award)); }
  // Replaces the text of an editable box by typing: letters and digits as keys, Chinese
  // characters as the input method commits them, one at a time.
  static void Type(QComboBox* Box, const char* Text) {
    QLineEdit* e = Box->lineEdit();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    cvtest::TypeText(e, QString::fromUtf8(Text));
  }
  void TypeCount(const char* Count) { Type(Window->ComboBox2, Count); }
  void TypePrize(const char* Prize) { Type(Window->ComboBox3, Prize); }
  void Start() { Click(Window->PNGStart); }
  void Stop() { Click(Window->PNGStop); }
  // Lets N ticks of 25 ms pass on the clock.
  void Roll(int N) {
    for (int i = 0; i < N; ++i) {
      Clock->Advance(TfrmLuckDraw::RollIntervalMs);
      Window->Timer1->Poll();
    }
  }

  // A member file of the given bytes in the program folder, chosen at the next load.
  void WriteMemberFile(const std::string& Bytes) {
    MemberFile = (ProgramDir() / "会员.txt").string();
    std::ofstream(MemberFile, std::ios::binary | std::ios::trunc) << Bytes;
  }

  // ---- what the operator sees, what is stored ----
  static std::vector<std::string> Column(TListGrid* Grid, int Col) {
    std::vector<std::string> v;
    for (int r = Grid->FixedRows(); r < Grid->RowCount(); ++r)
      if (Grid->Occupied(r)) v.push_back(Grid->Cells(Col, r).toStdString());
    return v;
  }
  std::vector<std::vector<std::string>> Winners() {
    return cv::test::QueryRows(DbPath(), "SELECT F1, F2, F3, F4, F5 FROM T14 ORDER BY rowid");
  }
  std::string SoundPath(const std::string& File) const { return (ProgramDir() / "其它播音" / File).string(); }
  std::vector<std::string> SoundPaths(const std::vector<std::string>& Files) const {
    std::vector<std::string> v;
    for (const std::string& f : Files) v.push_back(SoundPath(f));
    return v;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> v;
    for (const TBox& b : Boxes) v.push_back(b.Text);
    return v;
  }
  bool SettingsEnabled() const {
    for (QWidget* w : std::initializer_list<QWidget*>{Window->RadioButton1, Window->RadioButton2, Window->ComboBox1,
                                                      Window->ComboBox2, Window->ComboBox3, Window->RadioButton3,
                                                      Window->RadioButton4, Window->PNGStart})
      if (!w->isEnabled()) return false;
    return true;
  }
  bool SettingsDisabled() const {
    for (QWidget* w : std::initializer_list<QWidget*>{Window->RadioButton1, Window->RadioButton2, Window->ComboBox1,
                                                      Window->ComboBox2, Window->ComboBox3, Window->RadioButton3,
                                                      Window->RadioButton4, Window->PNGStart})
      if (w->isEnabled()) return false;
    return true;
  }

  std::unique_ptr<cv::TFakeClock> Clock;
  std::unique_ptr<cv::TClockOverride> ClockGuard;
  TBaseDataModule Module;
  TStrHashList Seats;
  std::vector<std::unique_ptr<TComputer>> Computers;
  bool SpeakFull = false;
  int SongVolume = 60;
  int AnnounceVolume = 80;
  std::vector<std::string> VolumeLog;
  cv::test::TFakeGraph* Voice = nullptr;  // FilterGraph
  cv::test::TFakeGraph* Tune = nullptr;   // FilterGraph1
  std::string MemberFile;
  std::vector<TBox> Boxes;
  std::function<void(const TBox&)> OnBox;
  std::unique_ptr<TfrmLuckDraw> Window;
};

}  // namespace drawtest
