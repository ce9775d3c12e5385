// The two window frames, driven with mouse events offscreen and checked on grabbed pictures.
#include <gtest/gtest.h>

#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "controls/skin_pictures.h"
#include "controls/dialog_frame.h"
#include "controls/main_window_frame.h"
#include "tests/controls/widget_util.h"

namespace {

using cvtest::Pixel;
using cvtest::Solid;

// The available area of the primary screen; maximising a framed host must fill exactly this
// rectangle.
QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A host whose own paint handler leaves a mark, to show it runs after the frame.
class MarkedHost : public QWidget {
 protected:
  // Paints a 4x4 square of (0,200,0) at (150,100) over the frame's fill, so seeing it in a grab
  // shows that the host's paint came after the frame's.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(150, 100, 4, 4), QColor(0, 200, 0));
  }
};

// A framed host window, shown on demand and dropped with the picture overrides after each test.
class FramedHostTest : public ::testing::Test {
 protected:
  // Make calls this after the frame is attached; the test stops if the window never appears.
  void ShowHost() {
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    // Moves to where the pointer already is are dropped; start every test from one place.
    QTest::mouseMove(host.get(), QPoint(150, 150));
  }
  // The host owns the frame, so reset destroys both; clearing the overrides keeps a picture set in
  // one test from reaching the next.
  void TearDown() override {
    host.reset();
    cv::ClearPictureOverrides();
  }

  std::unique_ptr<QWidget> host;
};

class SkinFormTest : public FramedHostTest {
 protected:
  void Make(TFormMode mode, Qt::WindowStates state = Qt::WindowNoState) {
    host = std::make_unique<MarkedHost>();
    host->setGeometry(100, 100, 300, 200);
    // The state is set before the frame is built, so a host made maximised is already maximised
    // when the frame attaches.
    host->setWindowState(state);
    skin = new TXWSkinForm(host.get());
    skin->SetFormMode(mode);
    ShowHost();
  }

  TXWSkinForm* skin = nullptr;
};

TEST_F(SkinFormTest, RefusesAHostThatIsNotAWindow) {
  QWidget parent;
  auto* child = new QWidget(&parent);
  try {
    // A host that is not a top-level window makes the constructor throw std::invalid_argument with
    // this message; TXWSkinFormMain throws the same type for a null host.
    TXWSkinForm bad(child);
    FAIL() << "constructed on a child widget";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "只能用于TForm");
  }
  EXPECT_THROW(TXWSkinFormMain{nullptr}, std::invalid_argument);
}

TEST_F(SkinFormTest, BecomesFramelessAndSpansTheTop) {
  Make(fmTool);
  EXPECT_TRUE(host->windowFlags() & Qt::FramelessWindowHint);
  // In tool mode the bar is 24 pixels tall across the host's top and follows the host's width when
  // it is resized.
  EXPECT_EQ(skin->geometry(), QRect(0, 0, 300, 24));
  host->resize(400, 200);
  EXPECT_EQ(skin->width(), 400);
}

TEST_F(SkinFormTest, HoverShowsHintsPerBox) {
  Make(fmSizeable);
  // With the host 300 wide, x 250, 265 and 285 fall on the minimise, maximise and close boxes; at
  // x 100 no box is hot and the tip is empty.
  QTest::mouseMove(skin, QPoint(250, 10));
  EXPECT_EQ(skin->HotBox(), cv::TCaptionBox::Min);
  EXPECT_EQ(skin->toolTip(), QStringLiteral("最小化"));
  QTest::mouseMove(skin, QPoint(265, 10));
  EXPECT_EQ(skin->toolTip(), QStringLiteral("最大化"));
  QTest::mouseMove(skin, QPoint(285, 10));
  EXPECT_EQ(skin->toolTip(), QStringLiteral("关闭"));
  QTest::mouseMove(skin, QPoint(100, 10));
  EXPECT_EQ(skin->HotBox(), cv::TCaptionBox::None);
  EXPECT_TRUE(skin->toolTip().isEmpty());
}

TEST_F(SkinFormTest, ReleaseOverCloseBoxClosesTheHost) {
  Make(fmTool);
  // A right-button click on the close box closes the host too.
  QTest::mouseClick(skin, Qt::RightButton, Qt::NoModifier, QPoint(279, 20));
  EXPECT_FALSE(host->isVisible());
}

TEST_F(SkinFormTest, DraggingTheBarMovesTheWindowAndDoesNotClose) {
  Make(fmTool);
  const QPoint start = host->pos();
  QSignalSpy ups(skin, &cv::TSkinFrameBar::OnMouseUp);
  // The press is at (100,10) and the move goes to (140,30), so the host shifts by (40,20); because
  // the bar moves with the window, (110,15) is (10,5) from the press point, which brings the total
  // to (50,25).
  QTest::mousePress(skin, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  cvtest::MoveHeld(skin, QPoint(140, 30));
  EXPECT_EQ(host->pos(), start + QPoint(40, 20));
  cvtest::MoveHeld(skin, QPoint(110, 15));  // the bar moved with the window
  EXPECT_EQ(host->pos(), start + QPoint(50, 25));
  // The release that ends the move lands on the close box: it belongs to the move.
  QTest::mouseRelease(skin, Qt::LeftButton, Qt::NoModifier, QPoint(285, 10));
  EXPECT_TRUE(host->isVisible());
  // No OnMouseUp is emitted for that release either.
  EXPECT_EQ(ups.count(), 0);
  // The next click on the close box closes as usual.
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(285, 10));
  EXPECT_FALSE(host->isVisible());
}

TEST_F(SkinFormTest, PressOnABoxThenReleaseWithoutMovingStillActs) {
  Make(fmTool);
  QTest::mousePress(skin, Qt::LeftButton, Qt::NoModifier, QPoint(285, 10));
  // A one-pixel move while the button is held stays on the box and starts no window move, so the
  // release still closes the host.
  cvtest::MoveHeld(skin, QPoint(286, 11));  // still on the box: no move
  QTest::mouseRelease(skin, Qt::LeftButton, Qt::NoModifier, QPoint(286, 11));
  EXPECT_FALSE(host->isVisible());
}

TEST_F(SkinFormTest, MaximiseBoxTogglesWorkAreaAndBack) {
  Make(fmSizeable);
  const QRect before = host->geometry();
  // Once maximised, the host is as wide as the work area, so the box is found again 30 pixels from
  // the right edge, and its tip now offers to restore.
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(265, 10));
  EXPECT_TRUE(skin->Maximized());
  EXPECT_EQ(host->geometry(), WorkArea());
  const int w = host->width();
  QTest::mouseMove(skin, QPoint(w - 30, 10));
  EXPECT_EQ(skin->toolTip(), QStringLiteral("恢复"));
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(w - 30, 10));
  EXPECT_FALSE(skin->Maximized());
  // Restore brings back exactly the geometry held before maximising.
  EXPECT_EQ(host->geometry(), before);
}

TEST_F(SkinFormTest, MinimiseBoxMinimisesEveryWindow) {
  Make(fmSizeable);
  QWidget other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(250, 10));
  EXPECT_TRUE(host->isMinimized());
  // The other top-level window is minimised as well, not only the host.
  EXPECT_TRUE(other.isMinimized());
}

TEST_F(SkinFormTest, DoubleClickMaximisesOnlyWhenSizeable) {
  Make(fmDialog);
  QSignalSpy dbl(skin, &cv::TSkinFrameBar::OnDblClick);
  const QRect before = host->geometry();
  // In dialog mode a double click on the bar still emits OnDblClick but leaves the geometry alone;
  // after switching to sizeable at runtime, the same double click maximises to the work area.
  QTest::mouseDClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  EXPECT_EQ(dbl.count(), 1);
  EXPECT_EQ(host->geometry(), before);
  EXPECT_FALSE(skin->Maximized());

  skin->SetFormMode(fmSizeable);
  QTest::mouseDClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  EXPECT_EQ(dbl.count(), 2);
  EXPECT_TRUE(skin->Maximized());
  EXPECT_EQ(host->geometry(), WorkArea());
}

TEST_F(SkinFormTest, HostCreatedMaximisedIsMarkedAndNormal) {
  // For a host created maximised, the frame reports Maximized with RestoreBounds equal to the work
  // area, while the host's own window state is no longer maximised.
  Make(fmSizeable, Qt::WindowMaximized);
  EXPECT_TRUE(skin->Maximized());
  EXPECT_EQ(skin->RestoreBounds(), WorkArea());
  EXPECT_FALSE(host->windowState() & Qt::WindowMaximized);
}

TEST_F(SkinFormTest, NoSizingCursorWhileCornerSizeIsZero) {
  Make(fmSizeable);
  // The host's bottom-right pixel does not get the diagonal sizing cursor here.
  QTest::mouseMove(host.get(), QPoint(299, 199));
  EXPECT_NE(host->cursor().shape(), Qt::SizeFDiagCursor);
}

// A frame picture painted in regions whose colours tell which slice reached which pixel.
QImage RegionFrame(int l, int t, int bt, int r) {
  // The picture is 121x101, where l, t, bt and r are the widths of the left, top, bottom and right
  // slices; each region gets its own colour.
  QImage img(121, 101, QImage::Format_RGB32);
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 121; ++x) {
      const bool left = x < l, right = x >= 121 - r, top = y < t, bottom = y >= 101 - bt;
      QRgb c = 0x000000;
      if (top && left) c = 0x00FFFF;             // top-left corner
      else if (top && right) c = 0xFF00FF;       // top-right corner
      else if (bottom && left) c = 0x800000;     // bottom-left corner
      else if (bottom && right) c = 0x000080;    // bottom-right corner
      else if (left) c = 0xFF0000;               // left edge
      else if (right) c = 0x0000FF;              // right edge
      else if (top) c = x == l ? 0x80FF80 : 0x00FF00;  // top tile, first column marked
      else if (bottom) c = 0xFFFF00;             // bottom tile
      // Alpha is forced to 0xFF so every colour stays opaque.
      img.setPixel(x, y, c | 0xFF000000);
    }
  return img;
}

TEST_F(SkinFormTest, FramePixelsFollowTheSlices) {
  // With slices 28, 32, 55 and 21 on a 300x200 host, the left edge covers x 0..27, the right edge
  // starts at 300-21=279, the bottom at 200-55=145, and the top ends at row 31; the inside is
  // filled 0xC9C9C9.
  cv::SetPictureOverride("xwTool", RegionFrame(28, 32, 55, 21));
  Make(fmTool);
  const QImage img = cvtest::Grab(host.get());
  ASSERT_EQ(img.size(), QSize(300, 200));
  // The top tile is 121-28-21 = 72 wide, so its repeats start at x 28, 100, 172 and 244, where the
  // marked first column appears; x 101 lies inside a tile.
  struct Case {
    int x, y;
    QRgb want;
  } cases[] = {
      {0, 32, 0xFF0000},   {27, 144, 0xFF0000},  {28, 100, 0xC9C9C9}, {278, 100, 0xC9C9C9},
      {279, 32, 0x0000FF}, {299, 144, 0x0000FF}, {150, 31, 0x00FF00}, {150, 32, 0xC9C9C9},
      {150, 144, 0xC9C9C9}, {150, 145, 0xFFFF00}, {150, 199, 0xFFFF00},
      {28, 31, 0x80FF80},  {100, 31, 0x80FF80},  {101, 31, 0x00FF00}, {172, 31, 0x80FF80},
      {244, 31, 0x80FF80}, {0, 0, 0x00FFFF},     {27, 31, 0x00FFFF},  {279, 0, 0xFF00FF},
      {299, 31, 0xFF00FF}, {0, 145, 0x800000},   {27, 199, 0x800000}, {279, 145, 0x000080},
      {299, 199, 0x000080},
      {151, 101, 0x00C800},  // the host's own paint ran after the frame
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(img, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(SkinFormTest, HoverPictureSitsOnePixelUpAndLeftOfTheBox) {
  // A black frame lets the orange 18x16 hover picture stand out; before any hover, (278,5) is
  // black.
  cv::SetPictureOverride("xwTool", Solid(121, 101, 0x000000));
  cv::SetPictureOverride("Ext1", Solid(18, 16, 0xFF8000));
  Make(fmTool);
  EXPECT_EQ(Pixel(cvtest::Grab(host.get()), 278, 5), 0x000000u);
  QTest::mouseMove(skin, QPoint(285, 10));
  const QImage img = cvtest::Grab(host.get());
  // Hovering the close box draws the picture from (278,5) to (295,20); the pixels just left of,
  // right of and below it stay black.
  EXPECT_EQ(Pixel(img, 278, 5), 0xFF8000u);
  EXPECT_EQ(Pixel(img, 295, 20), 0xFF8000u);
  EXPECT_EQ(Pixel(img, 277, 5), 0x000000u);
  EXPECT_EQ(Pixel(img, 296, 20), 0x000000u);
  EXPECT_EQ(Pixel(img, 278, 21), 0x000000u);
}

// ---- main window frame ----

class SkinMainTest : public FramedHostTest {
 protected:
  void Make(Qt::WindowStates state = Qt::WindowNoState) {
    host = std::make_unique<QWidget>();
    host->setGeometry(50, 50, 400, 300);
    host->setWindowState(state);
    host->setWindowTitle(QStringLiteral("网吧前台"));
    skin = new TXWSkinFormMain(host.get());
    ShowHost();
  }
  TXWSkinFormMain* skin = nullptr;
};

TEST_F(SkinMainTest, MaximiseBoxOnANormalWindowDoesNothing) {
  Make();
  // The main frame's bar is 28 pixels tall.
  EXPECT_EQ(skin->height(), 28);
  QSignalSpy ups(skin, &cv::TSkinFrameBar::OnMouseUp);
  // At x 370 on a 400-wide host the maximise box is hot; on a normal window, clicking it changes
  // nothing and emits no OnMouseUp.
  QTest::mouseMove(skin, QPoint(370, 10));
  EXPECT_EQ(skin->HotBox(), cv::TCaptionBox::Max);
  EXPECT_EQ(skin->toolTip(), QStringLiteral("最大化"));
  const QRect before = host->geometry();
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(370, 10));
  EXPECT_EQ(host->geometry(), before);
  EXPECT_EQ(ups.count(), 0);
  // Elsewhere the release is reported.
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  EXPECT_EQ(ups.count(), 1);
}

TEST_F(SkinMainTest, CreatedMaximisedRestoresOnceAndNeverMaximisesAgain) {
  Make(Qt::WindowMaximized);
  ASSERT_TRUE(skin->Maximized());
  QTest::mouseMove(skin, QPoint(host->width() - 30, 10));
  EXPECT_EQ(skin->toolTip(), QStringLiteral("恢复"));
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(host->width() - 30, 10));
  EXPECT_FALSE(skin->Maximized());
  // Because RestoreBounds was the work area, restoring leaves the host there; a later double click
  // emits OnDblClick but does not maximise again.
  EXPECT_EQ(host->geometry(), WorkArea());
  QSignalSpy dbl(skin, &cv::TSkinFrameBar::OnDblClick);
  QTest::mouseDClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  EXPECT_EQ(dbl.count(), 1);
  EXPECT_FALSE(skin->Maximized());
}

TEST_F(SkinMainTest, CloseBoxClosesAndMainFillIsDark) {
  cv::SetPictureOverride("xwSkinFormMain", Solid(121, 101, 0x000000));
  Make();
  const QImage img = cvtest::Grab(host.get());
  // With a black frame picture, the host's middle shows the main fill 0x707070.
  EXPECT_EQ(Pixel(img, 200, 150), 0x707070u);
  // (390,19) is on the main frame's close box.
  QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(390, 19));
  EXPECT_FALSE(host->isVisible());
}

// Horizontal middle of the caption's pixels in the bar.
double CaptionMiddle(const QImage& img, QRgb colour) {
  // lo and hi start beyond any column, so -1 is returned when no pixel of that colour appears in
  // rows 0..27, the bar's 28 rows.
  int lo = img.width(), hi = -1;
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Pixel(img, x, y) == colour) lo = std::min(lo, x), hi = std::max(hi, x);
  return hi < 0 ? -1 : (lo + hi) / 2.0;
}

TEST_F(SkinMainTest, CaptionStaysCentredWhateverTheWidth) {
  cv::SetPictureOverride("xwSkinFormMain", Solid(121, 101, 0x000000));
  Make();
  // At widths 400 and 640, the middle of the 0xE2E2E2 caption pixels must lie within 3 pixels of
  // w/2.
  for (int w : {400, 640}) {
    host->resize(w, 300);
    const double mid = CaptionMiddle(cvtest::Grab(host.get()), 0xE2E2E2);
    EXPECT_NEAR(mid, w / 2.0, 3.0) << w;
  }
}

}  // namespace
