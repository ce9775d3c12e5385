/*
 * Paints a panel header: the background picture stretched over the whole bar, or a flat colour
 * without one, then the bold caption at the left and the grey note at the right, each in its own
 * rectangle.
 */
#include "seat/windows/header_bar.h"

#include <QPainter>

#include "desktop/error_boundary.h"

THeaderBar::THeaderBar(QWidget* Parent, const QString& Caption, const QString& Note, const QImage& Back)
    : QWidget(Parent), Caption_(Caption), Note_(Note), Back_(Back) {}

QFont THeaderBar::CaptionFont() const {
  QFont f = font();
  f.setBold(true);
  return f;
}

void THeaderBar::paintEvent(QPaintEvent*) {
  cv::Guarded([&] {
    QPainter p(this);
    if (Back_.isNull())
      p.fillRect(rect(), QColor(214, 220, 230));
    else
      p.drawImage(rect(), Back_);
    p.setPen(QColor(40, 40, 40));
    p.setFont(CaptionFont());
    p.drawText(CaptionRect(), kCaptionAlign, Caption_);
    p.setFont(font());
    p.setPen(QColor(110, 110, 110));
    p.drawText(NoteRect(), kNoteAlign, Note_);
  });
}
