/*
 * A button drawn from pictures. Entering sets FHot and leaving clears it, each with a repaint. The
 * paint event stretches the hot picture over the widget while FHot is set and that picture is not
 * null, and the normal picture otherwise.
 */
#include "seat/windows/picture_button.h"

#include <QPainter>

#include "desktop/error_boundary.h"

TPictureButton::TPictureButton(const QImage& Picture, const QImage& HotPicture, QWidget* Parent)
    : QAbstractButton(Parent), FPicture(Picture), FHotPicture(HotPicture) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  // Starts at the normal picture's size; if the parent resizes the button, drawImage scales the
  // picture to rect().
  resize(FPicture.size());
}

void TPictureButton::paintEvent(QPaintEvent*) {
  cv::Guarded([&] {
    QPainter p(this);
    p.drawImage(rect(), FHot && !FHotPicture.isNull() ? FHotPicture : FPicture);
  });
}

void TPictureButton::enterEvent(QEnterEvent*) {
  FHot = true;
  update();
}

void TPictureButton::leaveEvent(QEvent*) {
  FHot = false;
  update();
}
