/*
 * Draws a button as its picture above its caption, centred as one block, sinking one pixel while
 * pressed and signalling pointer entry and exit. THoverFrame listens to those signals for each
 * button passed to Watch, moves behind the hovered button and shows a highlight picture there,
 * then hides when the pointer leaves.
 */
#include "station/windows/common/picture_button.h"

#include <QPainter>

#include <algorithm>

TPNGButton::TPNGButton(QWidget* Parent) : QAbstractButton(Parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  resize(60, 59);
}

void TPNGButton::SetPicture(const QImage& Picture) {
  FPicture = Picture;
  update();
}

void TPNGButton::SetCaption(const QString& Caption) {
  setText(Caption);
  // Never narrower than 60; otherwise the caption's width plus 3 pixels on each side; the height
  // is kept.
  resize(std::max(60, fontMetrics().horizontalAdvance(Caption) + 6), height());
}

void TPNGButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics fm(font());
  const int textHeight = fm.height();
  // Picture and caption as one block, centred; pressed buttons sink by one pixel.
  const int gap = 2;
  const int blockHeight = (FPicture.isNull() ? 0 : FPicture.height() + gap) + textHeight;
  const int shift = isDown() ? 1 : 0;
  // E.g. height 59, a 32-pixel picture and 16-pixel text: block 50, y = 4, or 5 pressed.
  int y = std::max(0, (height() - blockHeight) / 2) + shift;
  if (!FPicture.isNull()) {
    // A disabled button's picture fades, so that it does not look clickable.
    if (!isEnabled()) p.setOpacity(0.35);
    p.drawImage(QPoint((width() - FPicture.width()) / 2 + shift, y), FPicture);
    // Reset so that the caption is drawn at full opacity.
    p.setOpacity(1.0);
    y += FPicture.height() + gap;
  }
  p.setPen(isEnabled() ? QColor(0, 0, 0) : QColor(128, 128, 128));
  p.drawText(QRect(shift, y, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
}

void TPNGButton::enterEvent(QEnterEvent* Event) {
  QAbstractButton::enterEvent(Event);
  emit MouseEntered();
}

void TPNGButton::leaveEvent(QEvent* Event) {
  QAbstractButton::leaveEvent(Event);
  emit MouseLeft();
}

THoverFrame::THoverFrame(const QImage& Picture, QWidget* Parent) : QWidget(Parent), FPicture(Picture) {
  // Lets the pointer reach the button beneath, so the button's own enter and leave events keep
  // arriving.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setVisible(false);
  resize(51, 48);
}

void THoverFrame::MouseEnter(QWidget* Button) {
  if (Button == nullptr) return;
  // Already placed for this button when it shares the button's parent and stands 2 pixels left of
  // it; then it is only shown.
  const bool standsOnIt = parentWidget() == Button->parentWidget() && x() == Button->x() - 2;
  if (!standsOnIt) {
    setParent(Button->parentWidget());
    // Beneath its siblings, so the button paints over the frame.
    lower();
    setGeometry(Button->geometry().adjusted(-2, -2, 2, 2));
  }
  show();
}

void THoverFrame::MouseLeave(QWidget*) { hide(); }

void THoverFrame::Watch(TPNGButton* Button) {
  connect(Button, &TPNGButton::MouseEntered, this, [this, Button] { MouseEnter(Button); });
  connect(Button, &TPNGButton::MouseLeft, this, [this, Button] { MouseLeave(Button); });
}

void THoverFrame::paintEvent(QPaintEvent*) {
  if (FPicture.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect(), FPicture);
}
