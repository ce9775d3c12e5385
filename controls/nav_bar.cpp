/*
 * A titled panel: the constructor loads the title strip picture, SetPictureFile loads a small icon
 * and makes its white pixels transparent, and paintEvent lays out the icon and caption through
 * NavTitleLayout inside a strip as tall as the title picture, or 20 when there is none.
 */
#include "controls/nav_bar.h"

#include <QFileInfo>
#include <QPainter>

namespace cv {

TNavTitleLayout NavTitleLayout(int pw, int ph, int th) {
  // Without a picture the caption starts at x 5.
  if (ph <= 0) return {TRect{}, 5};
  // Example: a 16 by 16 picture in a 20-pixel strip gets top 2, the rect 2,2 to 18,18, and a
  // caption starting at 20.
  const int top = (th - ph) / 2;
  return {TRect{2, top, pw + 2, top + ph}, pw + 4};
}

}  // namespace cv

TXWNavBar::TXWNavBar(QWidget* parent) : QWidget(parent) {
  resize(100, 80);
  FTitleBitmap = cv::LoadPicture("N");
  setMinimumHeight(FTitleBitmap.isNull() ? 20 : FTitleBitmap.height());
}

void TXWNavBar::SetCaption(const QString& caption) {
  FCaption = caption;
  update();
}

void TXWNavBar::SetPictureFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return;
  QImage image(path);
  if (image.isNull()) return;
  FPictureFile = path;
  image = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb white = qRgb(255, 255, 255);
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (white & 0xFFFFFF)) line[x] = qRgba(255, 255, 255, 0);
  }
  FPicture = image;
}

void TXWNavBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  const int th = FTitleBitmap.isNull() ? 20 : FTitleBitmap.height();
  p.fillRect(rect(), cv::ColorFromTColor(FColor));
  cv::CopyRect(p, {0, 0, w, th}, FTitleBitmap, {0, 0, FTitleBitmap.width(), FTitleBitmap.height()});
  const cv::TNavTitleLayout l = cv::NavTitleLayout(FPicture.width(), FPicture.height(), th);
  // The icon is drawn only when one is loaded.
  if (FPicture.height() > 0) p.drawImage(l.Picture.ToQRect().topLeft(), FPicture);
  p.setFont(font());
  p.setPen(cv::ColorFromTColor(FFontColor));
  p.drawText(QRect(l.CaptionLeft, 0, w - l.CaptionLeft, th), Qt::AlignLeft | Qt::AlignVCenter,
             FCaption);
  if (FBorderStyle == bsSingle) {
    p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, w - 1, h - 2));
  }
}
