#pragma once
// A flat button drawn from two pictures: its normal look and the look while
// the pointer is over it. The seat window's close and minimise buttons.
//
// User-interface thread only. A child widget owned by its parent.

#include <QAbstractButton>
#include <QImage>

class TPictureButton : public QAbstractButton {
  Q_OBJECT

 public:
  TPictureButton(const QImage& Picture, const QImage& HotPicture, QWidget* Parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QImage FPicture, FHotPicture;
  bool FHot = false;
};
