// The answer pop-up: called from the connection thread, shows plain text,
// never takes the keyboard focus and closes itself.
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
  void SetUp() override { cv::InstallPopupNotice(); }
  void TearDown() override {
    cv::SetPopupForm(nullptr);
    cv::ClosePopupNotices();
  }
  static void Call(const std::string& Title, const std::string& Body, int Ms) {
    PopupForm(Title.c_str(), nullptr, Body.c_str(), static_cast<int>(Title.size()), 0, static_cast<int>(Body.size()),
              Ms);
  }
};

TEST_F(Popup, ShowsTheStationsTextFromAnotherThreadAsPlainText) {
  std::thread t([] { Call("Corvane客户端", "\r\n<b>可乐</b> x 2\r\n已收到您的订单！\r\n", 60000); });
  t.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return cv::OpenPopupNotices().size() == 1; }, 5000));
  TPopupNotice* n = cv::OpenPopupNotices()[0];
  EXPECT_EQ(n->TitleLabel->text(), "Corvane客户端");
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return cv::OpenPopupNotices().size() == 1; }, 5000));
  TPopupNotice* n = cv::OpenPopupNotices()[0];
  EXPECT_TRUE(n->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(n->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), &game);
  EXPECT_EQ(QApplication::activeWindow(), &game);
}

TEST_F(Popup, ClosesItselfAfterItsTimeAndStacksTheNewerAbove) {
  Call("Corvane客户端", "第一条", 60000);
  Call("Corvane客户端", "第二条", 60000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cv::OpenPopupNotices().size() == 2; }, 5000));
  QList<TPopupNotice*> open = cv::OpenPopupNotices();
  EXPECT_LT(open[1]->geometry().bottom(), open[0]->geometry().top()) << "the newer one stands above";
  Call("Corvane客户端", "很快关闭", 500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cv::OpenPopupNotices().size() == 3; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return cv::OpenPopupNotices().size() == 2; }, 5000));
}

}  // namespace
