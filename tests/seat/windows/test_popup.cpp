// The answer pop-ups: called from the connection thread, show plain text,
// never take the keyboard focus, close themselves, and stay a few however
// many answers arrive.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <thread>

#include "seat/core/seat_state.h"
#include "seat/windows/popup_notice.h"

namespace {

class Popup : public ::testing::Test {
 protected:
  void SetUp() override { Popups.Install(); }
  // Lengths are passed in bytes of the UTF-8 text, not in characters.
  static void Call(const std::string& Title, const std::string& Body, int Ms) {
    PopupForm(Title.c_str(), nullptr, Body.c_str(), static_cast<int>(Title.size()), 0, static_cast<int>(Body.size()),
              Ms);
  }
  // Pop-ups asked for from any thread appear only once the event loop runs, so the count is
  // polled.
  bool WaitForOpen(int N) {
    return QTest::qWaitFor([&] { return Popups.Open().size() == N; }, 10000);
  }
  cv::TPopupNotices Popups;
};

TEST_F(Popup, ShowsTheStationsTextFromAnotherThreadAsPlainText) {
  // The thread is joined before the wait, so the pop-up is built later on the GUI thread rather
  // than by the calling thread.
  std::thread t([] { Call("Corvane客户端", "\r\n<b>可乐</b> x 2\r\n已收到您的订单！\r\n", 60000); });
  t.join();
  ASSERT_TRUE(WaitForOpen(1));
  TPopupNotice* n = Popups.Open()[0];
  EXPECT_TRUE(n->isVisible());
  EXPECT_EQ(n->TitleLabel->text(), "Corvane客户端");
  // Line ends become \n, the blank lines at both ends are trimmed and the markup shows exactly as
  // sent.
  EXPECT_EQ(n->BodyLabel->text(), "<b>可乐</b> x 2\n已收到您的订单！");
  EXPECT_EQ(n->BodyLabel->textFormat(), Qt::PlainText);
}

TEST_F(Popup, LeavesTheFocusWhereItWas) {
  QLineEdit game;
  game.show();
  game.activateWindow();
  game.setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&game));
  Call("Corvane客户端", "呼叫成功", 60000);
  ASSERT_TRUE(WaitForOpen(1));
  TPopupNotice* n = Popups.Open()[0];
  EXPECT_TRUE(n->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(n->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), &game);
  EXPECT_EQ(QApplication::activeWindow(), &game);
}

TEST_F(Popup, ClosesItselfAfterItsTimeAndStacksTheNewerAbove) {
  Call("Corvane客户端", "第一条", 60000);
  Call("Corvane客户端", "第二条", 60000);
  ASSERT_TRUE(WaitForOpen(2));
  QList<TPopupNotice*> open = Popups.Open();
  EXPECT_LT(open[1]->geometry().bottom(), open[0]->geometry().top()) << "the newer one stands above";
  // A 500 ms pop-up opens as the third, then closes by itself, leaving the two older ones in their
  // order.
  Call("Corvane客户端", "很快关闭", 500);
  ASSERT_TRUE(WaitForOpen(3));
  ASSERT_TRUE(WaitForOpen(2));
  EXPECT_EQ(Popups.Open()[1]->BodyLabel->text(), "第二条");
}

TEST_F(Popup, ABurstOfAnswersKeepsAFewOpenAndTheNewest) {
  // As a broken station would send them: faster than anyone can read.
  std::thread t([] {
    // 2,000 calls arrive at once, and only the newest few survive.
    for (int i = 0; i < 2000; ++i) Call("Corvane客户端", "呼叫成功" + std::to_string(i), 60000);
  });
  t.join();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !Popups.Open().isEmpty() && Popups.Open().back()->BodyLabel->text() == "呼叫成功1999"; }, 10000));
  const QList<TPopupNotice*> open = Popups.Open();
  ASSERT_EQ(open.size(), cv::TPopupNotices::MaxOpen);
  for (int i = 0; i < open.size(); ++i)
    EXPECT_EQ(open[i]->BodyLabel->text(), "呼叫成功" + QString::number(1996 + i)) << "the oldest went first";
  // One more, shown at once beside the others, closes the oldest.
  Popups.Show("Corvane客户端", "再来一条", 60000);
  // A direct Show on the GUI thread appears at once and pushes out 呼叫成功1996.
  ASSERT_EQ(Popups.Open().size(), cv::TPopupNotices::MaxOpen);
  EXPECT_EQ(Popups.Open().front()->BodyLabel->text(), "呼叫成功1997");
  EXPECT_EQ(Popups.Open().back()->BodyLabel->text(), "再来一条");
}

TEST_F(Popup, NothingShowsOnceTheNoticesAreGone) {
  auto popups = std::make_unique<cv::TPopupNotices>();
  popups->Install();
  popups.reset();
  // Once the notices object is gone, PopupForm returns 0 instead of showing anything.
  EXPECT_EQ(PopupForm("t", nullptr, "b", 1, 0, 1, 3000), 0) << "no host left to show it";
}

}  // namespace
