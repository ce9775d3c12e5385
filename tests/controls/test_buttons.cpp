// The gradient label button: hot and pressed states from mouse events, and its pixels.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "controls/label_button.h"
#include "tests/controls/widget_util.h"

namespace {

using cvtest::Pixel;

class LabelButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(300, 200);
    button = new TLabelButton(window.get());
    button->setGeometry(50, 40, 80, 24);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Moves to where the pointer already is are dropped; start every test from a corner.
    QTest::mouseMove(window.get(), QPoint(299, 199));
  }
  std::unique_ptr<QWidget> window;
  TLabelButton* button = nullptr;
};

TEST_F(LabelButtonTest, HotOnlyAfterAMoveOverAnEnabledButton) {
  EXPECT_FALSE(button->Hot());
  QTest::mouseMove(button, QPoint(10, 10));
  EXPECT_TRUE(button->CursorInside());
  EXPECT_TRUE(button->Hover());
  EXPECT_TRUE(button->Hot());
  QTest::mouseMove(window.get(), QPoint(250, 150));
  EXPECT_FALSE(button->Hot());
  EXPECT_FALSE(button->Hover());

  button->setEnabled(false);
  QTest::mouseMove(button, QPoint(10, 10));
  cvtest::SendMouse(button, QEvent::MouseMove, QPoint(12, 12), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(button->Hot());
}

TEST_F(LabelButtonTest, BorderTakesTheHotColour) {
  EXPECT_EQ(Pixel(cvtest::Grab(button), 40, 1), 0xCECEFFu);  // $FFCECE
  QTest::mouseMove(button, QPoint(10, 10));
  ASSERT_TRUE(button->Hot()) << button->CursorInside() << button->Hover();
  EXPECT_EQ(Pixel(cvtest::Grab(button), 40, 1), 0x7979FFu);  // $FF7979
  EXPECT_EQ(Pixel(cvtest::Grab(button), 1, 12), 0x7979FFu);
}

TEST_F(LabelButtonTest, PressSinksAndAReleaseInsideClicksOnce) {
  QSignalSpy clicks(button, &TLabelButton::OnClick);
  QSignalSpy ups(button, &TLabelButton::OnMouseUp);
  QTest::mouseMove(button, QPoint(10, 10));
  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(button->Pressed());
  EXPECT_EQ(button->pos(), QPoint(51, 41));
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(ups.count(), 1);
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(button->pos(), QPoint(50, 40));
}

TEST_F(LabelButtonTest, RightButtonNeitherSinksNorClicks) {
  QSignalSpy clicks(button, &TLabelButton::OnClick);
  QTest::mouseClick(button, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(button->pos(), QPoint(50, 40));
}

TEST_F(LabelButtonTest, DraggingOffAndReleasingOutsideDoesNotClick) {
  QSignalSpy clicks(button, &TLabelButton::OnClick);
  QTest::mouseMove(button, QPoint(10, 10));
  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  ASSERT_EQ(button->pos(), QPoint(51, 41));
  cvtest::MoveHeld(button, QPoint(-30, -30));
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(button->pos(), QPoint(50, 40));
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(button->pos(), QPoint(50, 40));
  EXPECT_FALSE(button->Hot());
}

TEST_F(LabelButtonTest, GradientRowsAndUntouchedEdges) {
  button->SetIsPaintBorder(false);
  button->SetColor(0x102030);
  button->SetGradOutColor(0x0000FF);
  button->SetGradInColor(0xFF0000);
  button->resize(80, 20);
  const QImage img = cvtest::Grab(button);
  // t = 2/20 in single precision lies just above 0.1: red 229.4999.. -> 229, blue 25.5000.. -> 26
  EXPECT_EQ(Pixel(img, 40, 2), 0xE5001Au);
  EXPECT_EQ(Pixel(img, 40, 18), 0xE5001Au);
  EXPECT_EQ(Pixel(img, 2, 2), 0xE5001Au);
  EXPECT_EQ(Pixel(img, 77, 2), 0xE5001Au);
  for (QPoint p : {QPoint(40, 0), QPoint(40, 1), QPoint(40, 19), QPoint(1, 10), QPoint(78, 10)})
    EXPECT_EQ(Pixel(img, p.x(), p.y()), 0x302010u) << p.x() << "," << p.y();
}

TEST_F(LabelButtonTest, NoGradientBelowFivePixels) {
  button->SetIsPaintBorder(false);
  button->SetColor(0x102030);
  button->resize(80, 4);
  EXPECT_EQ(Pixel(cvtest::Grab(button), 40, 2), 0x302010u);
  button->resize(80, 5);
  EXPECT_NE(Pixel(cvtest::Grab(button), 40, 2), 0x302010u);
  EXPECT_NE(Pixel(cvtest::Grab(button), 40, 3), 0x302010u);
  button->SetAutoSize(true);
  button->SetCaption(QString());
  EXPECT_EQ(button->width(), 0);
}

}  // namespace
