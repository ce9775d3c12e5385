#pragma once
// Helpers of the widget tests: mouse events with an explicit button state (a move with the left
// button held, which Qt Test cannot send to a widget directly), typing as a keyboard and an input
// method deliver it, and pixels of grabbed images.

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace cvtest {

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline void MoveHeld(QWidget* w, QPoint local) {
  SendMouse(w, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton);
}

// Types Text into Box at its cursor: letters and digits as keys, other characters (Chinese) as
// an input method commits them, one at a time.
inline void TypeText(QWidget* Box, const QString& Text) {
  for (const QChar c : Text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(Box, char(c.unicode()));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QApplication::sendEvent(Box, &commit);
    }
  }
}

inline QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

inline QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

inline QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace cvtest
