// Writes a picture of the gallery to the build folder, for a person to look at, and checks
// that Chinese captions have a font to render with.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QTest>

#include "tools/control_gallery/control_gallery.h"

namespace {

TEST(Gallery, ScreenshotWithChineseCaptions) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
      << "no font for Chinese text (fonts-wqy-microhei)";
  auto gallery = cv::CreateGallery();
  ASSERT_EQ(gallery->Windows.size(), 4u);
  for (auto& w : gallery->Windows) {
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  const QImage shot = cv::GrabGallery(*gallery);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), 820 + 340);
  const QString path = QStringLiteral(CV_BINARY_DIR "/controls-gallery.png");
  EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
}

}  // namespace
