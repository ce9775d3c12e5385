// Handlers connected through the error boundary never let an error reach the event loop: the
// error's own text is shown once, the handler's guards are released, and the loop goes on.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "desktop/error_boundary.h"

namespace {

struct TBoxes {
  TBoxes() {
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string&, std::uint32_t Flags) {
      Texts.push_back(Text);
      LastFlags = Flags;
      return cv::IDOK;
    });
  }
  ~TBoxes() { cv::SetMessageBoxBackEnd(nullptr); }
  std::vector<std::string> Texts;
  std::uint32_t LastFlags = 0;
};

class TThrowingWindow : public QWidget {
 public:
  void Fail() { throw std::runtime_error("磁盘已满"); }
  void Count(bool) { ++Clicks; }
  int Clicks = 0;
};

TEST(ErrorBoundary, GuardedShowsTheErrorsOwnTextOnceAndReportsIt) {
  TBoxes boxes;
  std::mutex held;
  EXPECT_FALSE(cv::Guarded([&] {
    std::lock_guard<std::mutex> lock(held);
    throw std::runtime_error("数据库已锁定");
  }));
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], "数据库已锁定");
  EXPECT_TRUE(boxes.LastFlags & cv::MB_ICONERROR);
  EXPECT_TRUE(held.try_lock()) << "the guard taken inside the handler was released";
  held.unlock();

  EXPECT_FALSE(cv::Guarded([] { throw 42; }));
  ASSERT_EQ(boxes.Texts.size(), 2u);
  EXPECT_EQ(boxes.Texts[1], cv::UnknownErrorText);

  EXPECT_TRUE(cv::Guarded([] {}));
  EXPECT_EQ(boxes.Texts.size(), 2u);
}

TEST(ErrorBoundary, ATimerWhoseSlotThrowsKeepsTheLoopRunning) {
  TBoxes boxes;
  TThrowingWindow window;
  QTimer timer;
  timer.setSingleShot(true);
  cv::GuardedConnect(&timer, &QTimer::timeout, &window, &TThrowingWindow::Fail);
  timer.start(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Texts.empty(); }, 30000));
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"磁盘已满"});

  // The loop still delivers events after the error.
  bool later = false;
  QTimer::singleShot(0, &window, [&] { later = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 30000));
  EXPECT_EQ(boxes.Texts.size(), 1u);
}

TEST(ErrorBoundary, SlotsMayTakeFewerArgumentsThanTheSignal) {
  TBoxes boxes;
  TThrowingWindow window;
  QPushButton button(&window);
  cv::GuardedConnect(&button, &QPushButton::clicked, &window, &TThrowingWindow::Count);
  int lambdaCalls = 0;
  cv::GuardedConnect(&button, &QPushButton::clicked, &window, [&] {
    ++lambdaCalls;
    throw std::runtime_error("按钮出错");
  });
  button.click();
  button.click();
  EXPECT_EQ(window.Clicks, 2);
  EXPECT_EQ(lambdaCalls, 2);
  EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"按钮出错", "按钮出错"}));
}

}  // namespace
