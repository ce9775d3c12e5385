// The seat window's skin: where it is read from, the values of CltSkin.ini as
// Windows tools write them, the frame it paints and the drag strip.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "seat/windows/client_skin.h"
#include "tests/seat/windows/seat_window_fixture.h"

namespace seatwin {
namespace {

class Skin : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder. Folder ends with "/", the form that NormaliseSkinPath
  // returns.
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Folder = Dir.path().toStdString() + "/";
  }
  void WritePicture(int W, int H) {
    // The picture is one solid colour, so any pixel painted from it reads (10, 20, 30).
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(img.save(QString::fromStdString(Folder + "CltSkin.bmp"), "BMP"));
  }
  // The frame the skin paints on a host of that size.
  static QImage Painted(const TXWCltSkinForm& Form, QSize Size) {
    // The image is not filled first, so the tests read only points that PaintFrame covers.
    QImage shot(Size, QImage::Format_RGB32);
    QPainter p(&shot);
    Form.PaintFrame(p);
    return shot;
  }
  QTemporaryDir Dir;
  std::string Folder;
};

TEST_F(Skin, ThePathIsTrimmedAndEndsWithASeparator) {
  EXPECT_EQ(cv::NormaliseSkinPath("  /opt/skin  "), "/opt/skin/");
  EXPECT_EQ(cv::NormaliseSkinPath("/opt/skin/"), "/opt/skin/");
  EXPECT_EQ(cv::NormaliseSkinPath("   "), "");
}

TEST_F(Skin, WithoutAPictureTheBuiltInSkinAndItsDefaults) {
  const cv::TCltSkin s = cv::LoadCltSkin(Folder);
  EXPECT_FALSE(s.FromFolder);
  EXPECT_EQ(s.Skin.size(), QSize(200, 150));
  EXPECT_EQ(s.Chamfer, 4);
  EXPECT_EQ(s.Height, 48);
  EXPECT_EQ(s.LeftWidth, 115);
  EXPECT_EQ(s.TopHeight, 90);
  EXPECT_EQ(s.BottomHeight, 35);
  EXPECT_EQ(s.RightWidth, 55);
  // 15132390 is 0xE6E6E6, grey 230 in each channel, the colour the narrow-picture test expects.
  EXPECT_EQ(s.FormColor, 15132390u);
}

TEST_F(Skin, APictureWithoutAnIniUsesEveryDefault) {
  WritePicture(300, 200);
  const cv::TCltSkin s = cv::LoadCltSkin(Folder);
  EXPECT_TRUE(s.FromFolder);
  EXPECT_EQ(s.Skin.size(), QSize(300, 200));
  EXPECT_EQ(s.LeftWidth, 115);
  EXPECT_EQ(s.FormColor, 15132390u);
}

TEST_F(Skin, IniKeysAreReadWithoutRegardToCaseAndTheColourIsBGR) {
  WritePicture(300, 200);
  // The section name ends in a space, and keys come in mixed case with spaces around "=". The key
  // "ltwidht" is read as written and sets LeftWidth. LtHeight sets TopHeight, lbheight sets
  // BottomHeight and RTWIDTH sets RightWidth.
  WriteFile(Folder + "CltSkin.ini",
            "[skin] \r\nCHAMFER=0\r\nheight = 40\r\nltwidht=20\r\nLtHeight=30\r\nlbheight=10\r\nRTWIDTH=25\r\n"
            "ColorForm=$00FF8000\r\n");
  const cv::TCltSkin s = cv::LoadCltSkin(Folder);
  EXPECT_EQ(s.Chamfer, 0);
  EXPECT_EQ(s.Height, 40);
  EXPECT_EQ(s.LeftWidth, 20);
  EXPECT_EQ(s.TopHeight, 30);
  EXPECT_EQ(s.BottomHeight, 10);
  EXPECT_EQ(s.RightWidth, 25);
  // The ini's $00BBGGRR value 00FF8000 is kept as 0xFF8000, so its low byte is red.
  EXPECT_EQ(s.FormColor, 0xFF8000u);

  QWidget host;
  host.resize(400, 300);
  TXWCltSkinForm form(&host);
  // A path with spaces around it and no trailing separator is normalised to Folder.
  form.SetSkinPath(" " + Folder.substr(0, Folder.size() - 1) + " ");
  EXPECT_EQ(form.SkinPath(), Folder);
  EXPECT_EQ(form.height(), 40);
  // The strip takes its height from the ini, and its width is the host's 400 less 2.
  EXPECT_EQ(form.width(), 398);
  const QImage shot = Painted(form, host.size());
  EXPECT_EQ(shot.pixel(200, 150) & 0xFFFFFF, qRgb(0, 128, 255) & 0xFFFFFF) << "$00BBGGRR: blue 255, green 128, red 0";
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF) << "the picture's corner";
}

TEST_F(Skin, ANarrowPictureTilesNothing) {
  // Left 115 plus right 55 leaves no column of a 150-wide picture for the top tile. The top middle
  // therefore shows only the default form colour.
  WritePicture(150, 150);  // 150 < 115 + 55 + 1
  QWidget host;
  host.resize(699, 440);
  TXWCltSkinForm form(&host);
  form.SetSkinPath(Folder);
  const QImage shot = Painted(form, host.size());
  EXPECT_EQ(shot.pixel(300, 5) & 0xFFFFFF, qRgb(230, 230, 230) & 0xFFFFFF) << "no top tile";
}

TEST_F(Skin, TheStripDragsOnlyWhileTheButtonIsHeld) {
  QWidget host;
  host.resize(400, 300);
  TXWCltSkinForm form(&host);
  host.move(100, 100);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  const QPoint start = host.pos();
  // (50, 20) lies inside the strip, whose default height is 48.
  QTest::mouseMove(&form, QPoint(50, 20));
  EXPECT_EQ(host.pos(), start) << "a move without a button does nothing";
  QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(50, 20));
  // Offscreen there is no window manager to take the move over: it goes by hand.
  QMouseEvent held(QEvent::MouseMove, QPointF(80, 30), form.mapToGlobal(QPointF(80, 30)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&form, &held);
  // The host moves by the pointer's offset from the press: (80, 30) minus (50, 20) is (30, 10).
  EXPECT_EQ(host.pos(), start + QPoint(30, 10));
  QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(80, 30));
  QMouseEvent free(QEvent::MouseMove, QPointF(120, 60), form.mapToGlobal(QPointF(120, 60)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &free);
  EXPECT_EQ(host.pos(), start + QPoint(30, 10)) << "released: the window stays";
}

}  // namespace
}  // namespace seatwin
