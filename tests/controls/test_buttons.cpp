// The gradient label button: hot and pressed states from mouse events, and its pixels.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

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

// Hot follows CursorInside and Hover while the button is enabled, and moving the pointer away
// clears both; once disabled, neither a QTest move nor a raw move event makes it hot.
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
  // The raw event reaches the button directly as a second route in, besides the QTest move just
  // before it.
  cvtest::SendMouse(button, QEvent::MouseMove, QPoint(12, 12), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(button->Hot());
}

TEST_F(LabelButtonTest, BorderTakesTheHotColour) {
  // Pixel reads back 0xRRGGBB, so the colour in the trailing comment appears with its bytes
  // reversed; (40,1) lies on the top border row, which changes from the plain colour to the hot
  // colour on hover.
  EXPECT_EQ(Pixel(cvtest::Grab(button), 40, 1), 0xCECEFFu);  // $FFCECE
  QTest::mouseMove(button, QPoint(10, 10));
  // On failure the streamed values show which of CursorInside and Hover was missing.
  ASSERT_TRUE(button->Hot()) << button->CursorInside() << button->Hover();
  EXPECT_EQ(Pixel(cvtest::Grab(button), 40, 1), 0x7979FFu);  // $FF7979
  // (1,12) lies on the left border, so the hot colour reaches the sides as well as the top.
  EXPECT_EQ(Pixel(cvtest::Grab(button), 1, 12), 0x7979FFu);
}

TEST_F(LabelButtonTest, PressSinksAndAReleaseInsideClicksOnce) {
  QSignalSpy clicks(button, &TLabelButton::OnClick);
  QSignalSpy ups(button, &TLabelButton::OnMouseUp);
  QTest::mouseMove(button, QPoint(10, 10));
  // A press moves the whole widget one pixel right and down, from (50,40) to (51,41).
  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(button->Pressed());
  EXPECT_EQ(button->pos(), QPoint(51, 41));
  // (9,9) is in the moved button's coordinates and still inside it, so this counts as a click;
  // OnClick and OnMouseUp each fire once and the button goes back to (50,40).
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(ups.count(), 1);
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(button->pos(), QPoint(50, 40));
}

// Qt delivers the second press of a double click as a double-click event.
// The button answers one OnClick (the first click) and one OnDblClick (the
// second press), sinks for both presses and is back in place after each release.
TEST_F(LabelButtonTest, DoubleClickGivesOneClickAndOneDblClick) {
  std::vector<std::string> events;
  QObject::connect(button, &TLabelButton::OnClick, [&] { events.push_back("click"); });
  QObject::connect(button, &TLabelButton::OnDblClick, [&] { events.push_back("dblclick"); });
  QObject::connect(button, &TLabelButton::OnMouseDown, [&](Qt::MouseButton, QPoint) { events.push_back("down"); });
  QObject::connect(button, &TLabelButton::OnMouseUp, [&](Qt::MouseButton, QPoint) { events.push_back("up"); });
  const QPoint at(10, 10);
  // Raw events fix the exact order: press, release, double-click, release.
  cvtest::SendMouse(button, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  cvtest::SendMouse(button, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  cvtest::SendMouse(button, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(button->Pressed());
  EXPECT_EQ(button->pos(), QPoint(51, 41));
  cvtest::SendMouse(button, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  // The double-click event yields "dblclick" before its own "down", and no second "click".
  EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "up", "dblclick", "down", "up"}));
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(button->pos(), QPoint(50, 40));

  // The next single click is a click again.
  events.clear();
  // The button does not stay in a double-click state: the next click again gives down, click and
  // up.
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "up"}));

  // A right double click is neither.
  events.clear();
  // Right-button presses still report down and up, but never click, never dblclick and never sink
  // the button.
  cvtest::SendMouse(button, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  cvtest::SendMouse(button, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  cvtest::SendMouse(button, QEvent::MouseButtonDblClick, at, Qt::RightButton, Qt::RightButton);
  cvtest::SendMouse(button, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down", "up"}));
  EXPECT_EQ(button->pos(), QPoint(50, 40));
}

// Pixels darker than any part of the greyed caption (black text and its edges).
int DarkPixels(const QImage& img) {
  // Counts pixels whose three channels are all below 0x70, which is below the 0xA0A0A0 grey of a
  // disabled caption, so any count above zero means black text is still drawn.
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qRed(img.pixel(x, y)) < 0x70 && qGreen(img.pixel(x, y)) < 0x70 && qBlue(img.pixel(x, y)) < 0x70) ++n;
  return n;
}

TEST_F(LabelButtonTest, ADisabledButtonDrawsItsCaptionGreyed) {
  button->SetCaption(QStringLiteral("请送货过来"));
  button->resize(100, 28);
  EXPECT_GT(DarkPixels(cvtest::Grab(button)), 20) << "the enabled caption is black";
  button->setEnabled(false);
  const QImage img = cvtest::Grab(button);
  EXPECT_EQ(DarkPixels(img), 0);
  // Both loops stop as soon as one pixel equals 0xA0A0A0 exactly.
  bool grey = false;
  for (int y = 0; y < img.height() && !grey; ++y)
    for (int x = 0; x < img.width() && !grey; ++x) grey = cvtest::Pixel(img, x, y) == 0xA0A0A0u;
  EXPECT_TRUE(grey) << "no pixel of the greyed caption";
}

// Rows of the image that hold a dark pixel.
int InkedRows(const QImage& img) {
  int rows = 0;
  for (int y = 0; y < img.height(); ++y) {
    bool ink = false;
    // A row counts as inked once any pixel has a gray value below 0x70; the inner loop stops at
    // the first such pixel.
    for (int x = 0; x < img.width() && !ink; ++x) ink = qGray(img.pixel(x, y)) < 0x70;
    rows += ink ? 1 : 0;
  }
  return rows;
}

TEST_F(LabelButtonTest, WordWrapBreaksThePlainLabelsCaption) {
  // The plain label, without the button's own drawing over it.
  button->SetIsGradual(false);
  button->SetIsPaintBorder(false);
  button->SetLayout(tlTop);
  button->SetCaption(QStringLiteral("加入 购物车 请送货 过来"));
  const QFontMetrics fm(button->font());
  // The width fits "购物车 " but not the whole caption, so the text has to break; four line heights
  // leave room for more than one line to show.
  button->resize(fm.horizontalAdvance(QStringLiteral("购物车 ")), 4 * fm.height());
  const int oneLine = InkedRows(cvtest::Grab(button));
  ASSERT_GT(oneLine, 0);
  EXPECT_LE(oneLine, fm.height());
  button->SetWordWrap(true);
  EXPECT_TRUE(button->WordWrap());
  // Without wrap the ink covers no more rows than one line's height; with wrap it must cover more.
  EXPECT_GT(InkedRows(cvtest::Grab(button)), fm.height()) << "the caption stays on one line";

  // AutoSize keeps a wrapping label's width and takes its lines' height.
  const int width = button->width();
  // With wrap on, AutoSize keeps the width measured above and grows the height to at least two
  // lines; turning wrap off shrinks the height to exactly one line.
  button->SetAutoSize(true);
  EXPECT_EQ(button->width(), width);
  EXPECT_GE(button->height(), 2 * fm.height());
  button->SetWordWrap(false);
  EXPECT_EQ(button->height(), fm.height());
}

TEST_F(LabelButtonTest, RightButtonNeitherSinksNorClicks) {
  QSignalSpy clicks(button, &TLabelButton::OnClick);
  // A right click emits no OnClick and leaves the button at (50,40).
  QTest::mouseClick(button, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(button->pos(), QPoint(50, 40));
}

TEST_F(LabelButtonTest, DraggingOffAndReleasingOutsideDoesNotClick) {
  QSignalSpy clicks(button, &TLabelButton::OnClick);
  QTest::mouseMove(button, QPoint(10, 10));
  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  ASSERT_EQ(button->pos(), QPoint(51, 41));
  // MoveHeld drags with the button held down to (-30,-30), outside the button; leaving clears the
  // pressed state and puts the button back before the release.
  cvtest::MoveHeld(button, QPoint(-30, -30));
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(button->pos(), QPoint(50, 40));
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(button->pos(), QPoint(50, 40));
  // The release outside gives no click, and because the pointer ended outside, the button is not
  // hot.
  EXPECT_FALSE(button->Hot());
}

TEST_F(LabelButtonTest, GradientRowsAndUntouchedEdges) {
  button->SetIsPaintBorder(false);
  // Grabs show SetColor's bytes reversed, so 0x102030 reads as 0x302010; by the same order the
  // 0x0000FF outer colour shows as red and the 0xFF0000 inner colour shows as blue.
  button->SetColor(0x102030);
  button->SetGradOutColor(0x0000FF);
  button->SetGradInColor(0xFF0000);
  button->resize(80, 20);
  const QImage img = cvtest::Grab(button);
  // t = 2/20 in single precision lies just above 0.1: red 229.4999.. -> 229, blue 25.5000.. -> 26
  EXPECT_EQ(Pixel(img, 40, 2), 0xE5001Au);
  // Rows 2 and 18 match, as do columns 2 and 77, so the gradient runs the same way from both edges
  // toward the middle.
  EXPECT_EQ(Pixel(img, 40, 18), 0xE5001Au);
  EXPECT_EQ(Pixel(img, 2, 2), 0xE5001Au);
  EXPECT_EQ(Pixel(img, 77, 2), 0xE5001Au);
  // Rows 0, 1 and 19 and columns 1 and 78 keep the plain colour, outside the gradient.
  for (QPoint p : {QPoint(40, 0), QPoint(40, 1), QPoint(40, 19), QPoint(1, 10), QPoint(78, 10)})
    EXPECT_EQ(Pixel(img, p.x(), p.y()), 0x302010u) << p.x() << "," << p.y();
}

TEST_F(LabelButtonTest, NoGradientBelowFivePixels) {
  button->SetIsPaintBorder(false);
  button->SetColor(0x102030);
  // At height 4 the middle row keeps the plain colour; at height 5, rows 2 and 3 already differ,
  // so 5 is the smallest height that gets a gradient.
  button->resize(80, 4);
  EXPECT_EQ(Pixel(cvtest::Grab(button), 40, 2), 0x302010u);
  button->resize(80, 5);
  EXPECT_NE(Pixel(cvtest::Grab(button), 40, 2), 0x302010u);
  EXPECT_NE(Pixel(cvtest::Grab(button), 40, 3), 0x302010u);
  // With AutoSize on and an empty caption, the button shrinks to zero width.
  button->SetAutoSize(true);
  button->SetCaption(QString());
  EXPECT_EQ(button->width(), 0);
}

}  // namespace
