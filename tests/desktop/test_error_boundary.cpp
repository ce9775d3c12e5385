// Handlers connected through the error boundary never let an error reach the event loop: the
// error's own text is shown once, the handler's guards are released, and the loop goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/message_box.h"
#include "desktop/error_boundary.h"
#include "desktop/qt_message_box.h"
#include "desktop/translation.h"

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

// One handler's error box waits for the operator while another timer fails on every tick: the
// loop goes on (that timer keeps firing) but no box is stacked on the open one. Once it is
// closed, the next failure is shown again.
TEST(ErrorBoundary, AnErrorWhileTheBoxIsOpenAddsNoSecondBox) {
  TThrowingWindow window;
  int failures = 0;
  QTimer ticks;
  cv::GuardedConnect(&ticks, &QTimer::timeout, &window, [&] {
    ++failures;
    throw std::runtime_error("数据库文件已损坏");
  });
  std::vector<std::string> texts;
  cv::SetMessageBoxBackEnd([&](const std::string& Text, const std::string&, std::uint32_t) {
    texts.push_back(Text);
    // The operator reads the first box while the other timer fails three times.
    if (texts.size() == 1) {
      ticks.start(1);
      EXPECT_TRUE(QTest::qWaitFor([&] { return failures >= 3; }, 10000));
    }
    return cv::IDOK;
  });
  QTimer once;
  once.setSingleShot(true);
  cv::GuardedConnect(&once, &QTimer::timeout, &window, &TThrowingWindow::Fail);
  once.start(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() >= 2; }, 10000)) << "a failure after the box closed";
  ticks.stop();
  cv::SetMessageBoxBackEnd(nullptr);
  EXPECT_GE(failures, 3);
  EXPECT_EQ(texts, (std::vector<std::string>{"磁盘已满", "数据库文件已损坏"}));
}

// Every error the boundary stops leaves a line in the program's log, also the ones that arrive
// while its box is open and are shown by no box: two winners the database refused while the
// operator read the first box are two lines, not one box and silence.
TEST(ErrorBoundary, EveryErrorItStopsIsLoggedTheOnesNoBoxShowedToo) {
  auto log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride installed(log);
  std::vector<std::string> texts;
  int stoppedWhileOpen = 0;
  cv::SetMessageBoxBackEnd([&](const std::string& Text, const std::string&, std::uint32_t) {
    texts.push_back(Text);
    if (texts.size() == 1) {
      for (const char* e : {"database is locked\n(第二个)", "database is locked (第三个)"})
        if (!cv::Guarded([&] { throw std::runtime_error(e); })) ++stoppedWhileOpen;
    }
    return cv::IDOK;
  });
  EXPECT_FALSE(cv::Guarded([] { throw std::runtime_error("database is locked (第一个)"); }));
  EXPECT_FALSE(cv::Guarded([] { throw 7; }));
  EXPECT_TRUE(cv::Guarded([] {}));
  cv::SetMessageBoxBackEnd(nullptr);

  EXPECT_EQ(stoppedWhileOpen, 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"database is locked (第一个)", cv::UnknownErrorText}));
  const std::vector<std::string> lines = log->Lines(cv::logRequests);
  ASSERT_EQ(lines.size(), 4u) << "one line for each error stopped, none for the handler that ran through";
  auto has = [&](size_t I, const std::string& Fragment) { return lines[I].find(Fragment) != std::string::npos; };
  EXPECT_TRUE(has(0, "database is locked (第一个)") && !has(0, "未提示")) << lines[0];
  EXPECT_TRUE(has(1, "database is locked\\n(第二个)")) << lines[1] << ": the line break is written, not made";
  EXPECT_TRUE(has(1, "未提示")) << lines[1];
  EXPECT_TRUE(has(2, "database is locked (第三个)") && has(2, "未提示")) << lines[2];
  EXPECT_TRUE(has(3, cv::UnknownErrorText)) << lines[3];
}

// The real box of both programs speaks Chinese once the toolkit's translation is in: Yes and
// No read 是 and 否, OK reads 确定.
TEST(ErrorBoundary, TheRealBoxesButtonsReadChinese) {
  ASSERT_TRUE(cv::InstallChineseTranslation());
  EXPECT_TRUE(cv::InstallChineseTranslation()) << "a second call changes nothing";
  cv::InstallQtMessageBoxBackEnd();
  std::vector<QString> buttons;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    for (QAbstractButton* b : box->buttons()) buttons.push_back(b->text().remove(QLatin1Char('&')));
    box->done(QMessageBox::No);
  });
  poll.start(10);
  EXPECT_EQ(ShowMessageBox("确认吗？", cv::MB_YESNO | cv::MB_ICONQUESTION), cv::IDNO);
  const size_t question = buttons.size();
  cv::ShowErrorText("磁盘已满");
  poll.stop();
  cv::SetMessageBoxBackEnd(nullptr);
  ASSERT_EQ(question, 2u);
  ASSERT_EQ(buttons.size(), 3u);
  std::sort(buttons.begin(), buttons.begin() + 2);
  EXPECT_TRUE(buttons[0].startsWith(QStringLiteral("否")) && buttons[1].startsWith(QStringLiteral("是")))
      << buttons[0].toStdString() << " " << buttons[1].toStdString();
  EXPECT_EQ(buttons[2], QStringLiteral("确定"));
}

}  // namespace
