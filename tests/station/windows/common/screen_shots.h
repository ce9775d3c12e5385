#pragma once
// The pictures the station windows' gui tests leave for a person to look at: each is saved as
// build/screens/<name>.png, and a picture of one flat colour (nothing drawn) fails the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#ifndef CV_BINARY_DIR
#error "CV_BINARY_DIR must name the build folder (cv_add_test defines it)"
#endif

namespace cvtest {

// A picture that is not one flat colour.
inline bool HasContent(const QImage& Image) {
  if (Image.isNull()) return false;
  const QRgb first = Image.pixel(0, 0);
  for (int y = 0; y < Image.height(); y += 3)
    for (int x = 0; x < Image.width(); x += 3)
      if (Image.pixel(x, y) != first) return true;
  return false;
}

inline void SaveScreen(const QImage& Image, const QString& Name) {
  QDir().mkpath(QStringLiteral(CV_BINARY_DIR "/screens"));
  EXPECT_TRUE(HasContent(Image)) << Name.toStdString();
  EXPECT_TRUE(Image.save(QStringLiteral(CV_BINARY_DIR "/screens/") + Name + QStringLiteral(".png"), "PNG"))
      << Name.toStdString();
}

}  // namespace cvtest
