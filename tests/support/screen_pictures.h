#pragma once
// The pictures the widget tests take of a window: grabbed once its pending layout and painting
// are done, checked (screen_checks.h), and written to build/screens/<name>.png for a person to
// look at. Inline: cv_add_test gives each test the build folder as CV_BINARY_DIR.
//
// Main (GUI) thread only.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include "tests/support/screen_checks.h"

#ifndef CV_BINARY_DIR
#error "CV_BINARY_DIR must name the build folder (cv_add_test defines it)"
#endif

namespace cvtest {

// Grabs Window (a window, or a part of one such as a toolbar band) and checks that it shows
// everything whole, its listed captions among it; returns the picture. Every picture's test
// lists the captions its window must show.
inline QImage CheckedPicture(QWidget& Window, const TScreenCheck& Check) {
  EXPECT_FALSE(Check.Captions.empty()) << Window.objectName().toStdString() << ": no captions listed";
  QApplication::processEvents();
  const QImage picture = Window.grab().toImage();
  EXPECT_TRUE(ShowsEverythingWhole(Window, picture, Check)) << Window.objectName().toStdString();
  return picture;
}

// Writes Picture to build/screens/<Name>.png.
inline void WriteScreen(const QImage& Picture, const QString& Name) {
  QDir().mkpath(QStringLiteral(CV_BINARY_DIR "/screens"));
  EXPECT_TRUE(Picture.save(QStringLiteral(CV_BINARY_DIR "/screens/") + Name + QStringLiteral(".png"), "PNG"))
      << Name.toStdString();
}

}  // namespace cvtest
