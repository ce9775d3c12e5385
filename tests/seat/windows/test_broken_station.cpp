// The seat against a broken or hostile station (a fake one on loopback): a
// list of 100,000 rows in every list, so 100,000 call problems too, and a
// burst of 2,000 answers. The seat keeps each list within its cap, shows ten
// call problems, a few pop-ups, the whole song library, and its window keeps
// answering throughout: it never stands still for 2 s. The figures (stalls,
// memory) are bench/seat's.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <string>

#include "base/message_box.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_runtime.h"
#include "seat/windows/main_window.h"
#include "seat/windows/popup_notice.h"
#include "seat/windows/service_menu.h"
#include "seat/windows/string_grid.h"
#include "tests/seat/fake_station.h"
#include "tests/seat/windows/fake_tray.h"

namespace {

constexpr int kRows = CltMaxMusics + 2;  // beyond every cap
constexpr int kAnswers = 2000;
constexpr int kWaitMs = 120000;

// The longest time the event loop did not turn, from a 10 ms timer, less the time the thread
// was ready but waited for a processor: on a machine busy with other tests (or slowed by a
// sanitizer's other threads) that wait is the machine's, while the window's own work and any
// wait of its own (a lock, a blocking call) count whole. Where the system does not give a
// thread's wait for a processor, the gap counts whole.
class TLoopWatch {
 public:
  TLoopWatch() {
    QObject::connect(&Timer_, &QTimer::timeout, [this] {
      const qint64 gap = Since_.restart(), queued = QueuedMs();
      Longest_ = std::max(Longest_, gap - (queued - Queued_));
      LongestWall_ = std::max(LongestWall_, gap);
      Queued_ = queued;
      ++Turns_;
    });
    Since_.start();
    Queued_ = QueuedMs();
    Timer_.start(10);
  }
  qint64 LongestMs() const { return Longest_; }
  qint64 LongestWallMs() const { return LongestWall_; }
  int Turns() const { return Turns_; }

 private:
  // The calling thread's time spent ready to run but waiting for a processor, in ms (the second
  // figure of its schedstat); 0 where it cannot be read.
  static qint64 QueuedMs() {
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long running = 0, waiting = 0;
    if (!(in >> running >> waiting)) return 0;
    return static_cast<qint64>(waiting / 1000000);
  }

  QTimer Timer_;
  QElapsedTimer Since_;
  qint64 Queued_ = 0;
  qint64 Longest_ = 0, LongestWall_ = 0;
  int Turns_ = 0;
};

int Count(auto& List) {
  std::lock_guard lk(List);
  return List.Count();
}

class BrokenStation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Home.isValid());
    ASSERT_GT(Station.Port(), 0);
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string&, std::uint32_t) {
      Boxes.push_back(Text);
      return cv::IDOK;
    });
    Popups.Install();
    Runtime.Create("A018", "127.0.0.1", static_cast<uint16_t>(Station.Port()));
    TSeatWindowContext c = TSeatWindowContext::FromRuntime(Runtime, Home.path().toStdString());
    c.Tray = std::make_unique<seatwin::TFakeTray>();
    Window = std::make_unique<TfrmMainClient>(std::move(c));
  }
  void TearDown() override {
    Runtime.Shutdown();
    Window.reset();
    cv::SetMessageBoxBackEnd(nullptr);
  }

  // What a station that has lost its mind sends when the seat logs in.
  seattest::TFakeStation Station{[](seattest::TFakeStation& S) {
    for (const auto& [cmd, text] : seattest::AllLists(kRows)) S.Send(cmd, text);
    for (int i = 0; i < kAnswers; ++i) S.Answer(cmdCallService, "[[Inf]]\r\nsMsg=呼叫成功" + std::to_string(i) + "\r\n");
  }};
  QTemporaryDir Home;
  std::vector<std::string> Boxes;
  cv::TPopupNotices Popups;
  TSeatRuntime Runtime;
  std::unique_ptr<TfrmMainClient> Window;
};

TEST_F(BrokenStation, TheSeatStaysBoundedAndKeepsAnswering) {
  TLoopWatch loop;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->isVisible(); }, kWaitMs)) << "the window shows with the lists";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Station.ScriptDone(); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QList<TPopupNotice*> open = Popups.Open();
        return !open.isEmpty() && open.back()->BodyLabel->text().endsWith(QString::number(kAnswers - 1));
      },
      kWaitMs))
      << "the last answer shows";

  // Every list within its cap.
  EXPECT_EQ(Count(Runtime.Notices()), CltMaxNotices);
  EXPECT_EQ(Count(Runtime.Musics()), CltMaxMusics);
  EXPECT_EQ(Count(Runtime.Goods()), CltMaxGoods);
  EXPECT_EQ(Count(Runtime.Services()), CltMaxServices);
  EXPECT_EQ(Count(Runtime.Songs()), CltMaxSongs);
  // The window within what a customer can use.
  EXPECT_EQ(Window->pmService->actions().size(), 10);
  EXPECT_LE(Popups.Open().size(), cv::TPopupNotices::MaxOpen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->GrdSongList->RowCount() == CltMaxMusics + 1; }, kWaitMs))
      << "the whole song library, filled a slice at a time";
  EXPECT_EQ(Window->GrdSongList->Cells(0, CltMaxMusics), QString("一起走过的日子%1").arg(CltMaxMusics - 1));
  Window->SpeedButton1Click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Window->pmService->isVisible(); }, kWaitMs)) << "the menu opens";
  Window->pmService->close();
  // The event loop turned all along: no freeze. A bound for a freeze, not a speed: the window
  // stands still for about a tenth of a second at the most, under ASan on a busy machine for up
  // to a second (the goal of 250 ms is the benchmark's, bench/seat).
  EXPECT_GT(loop.Turns(), 0);
  EXPECT_LT(loop.LongestMs(), 2000) << "the window stood still; on the wall clock " << loop.LongestWallMs() << " ms";
  // And the seat still works: a call reaches the station.
  Window->AskServiceClick(0);
  EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& r : Station.Received())
          if (r.Command == cmdCallService && r.Text.find("sMemo=请给我一杯开水0\r\n") != std::string::npos) return true;
        return false;
      },
      kWaitMs));
}

}  // namespace
