/*
 * A flat button drawn over a plain label: paintEvent always draws the label caption first and
 * then, unless AutoSize is set, the gradient rows from GradientRows and a bordered caption placed
 * by LabelButtonCaptionPos. The mouse handlers share FPressed, FClicked, FHover and FCursorInside:
 * a left press sinks the widget by one pixel, and Unsink undoes that once, on a left release or
 * when the pointer leaves. Signals that user code handles may destroy the widget, so the handlers
 * check a QPointer after emitting them.
 */
#include "controls/label_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

#include "controls/skin_pictures.h"

namespace cv {

std::vector<TGradientRow> GradientRows(int height, uint32_t outColor, uint32_t inColor) {
  std::vector<TGradientRow> rows;
  // Heights below 5 give an empty list, and paintEvent skips the gradient for them too.
  if (height < 5) return rows;
  // Each i paints the mirrored rows i and height - i in one colour, so for height 10 the rows are
  // 2, 8, 3, 7, 4, 6, 5, 5. Row 5 is listed twice, and rows 0, 1 and 9 are never painted.
  for (int i = 2; i <= height / 2; ++i) {
    const float t = float(i) / float(height);
    uint32_t c = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const double in = double((inColor >> shift) & 0xFF);
      const double out = double((outColor >> shift) & 0xFF);
      // nearbyint rounds half to even in the default rounding mode.
      const double v = std::nearbyint(in * double(t) + out * (1.0 - double(t)));
      // Only the three low bytes are mixed, so the top byte of the result is always zero.
      c |= (uint32_t(v) & 0xFF) << shift;
    }
    rows.push_back({i, c});
    rows.push_back({height - i, c});
  }
  return rows;
}

QPoint LabelButtonCaptionPos(int width, int height, int textWidth, int textHeight,
                             TAlignment alignment, TTextLayout layout) {
  return QPoint(alignment == taCenter ? (width - textWidth) / 2 : 10,
                layout == tlCenter ? (height - textHeight) / 2 : 4);
}

}  // namespace cv

TLabelButton::TLabelButton(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TLabelButton::SetCaption(const QString& caption) {
  FCaption = caption;
  if (FAutoSize) FitToText();
  update();
}

void TLabelButton::SetAutoSize(bool v) {
  FAutoSize = v;
  if (FAutoSize) FitToText();
  update();
}

void TLabelButton::SetWordWrap(bool v) {
  FWordWrap = v;
  if (FAutoSize) FitToText();
  update();
}

// Without word wrap the widget shrinks or grows to exactly one line of the caption.
void TLabelButton::FitToText() {
  const QFontMetrics fm(font());
  if (FWordWrap) {
    // A wrapping label keeps its width and takes the height of its lines.
    resize(width(), fm.boundingRect(QRect(0, 0, width(), 0x7FFFFF), Qt::TextWordWrap, FCaption).height());
  } else {
    resize(fm.horizontalAdvance(FCaption), fm.height());
  }
}

namespace {

// The caption of a disabled control: the system's button-shadow grey, with a
// white copy one pixel down and right under the plain label's.
constexpr uint32_t kDisabledText = 0xA0A0A0;
constexpr uint32_t kDisabledHighlight = 0xFFFFFF;

}  // namespace

void TLabelButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  const QFontMetrics fm(font());
  const int tw = fm.horizontalAdvance(FCaption), th = fm.height();

  // The plain label underneath.
  if (!FTransparent) p.fillRect(rect(), cv::ColorFromTColor(FColor));
  const bool enabled = isEnabled();
  auto labelText = [&](QPoint offset, uint32_t color) {
    p.setPen(cv::ColorFromTColor(color));
    if (FWordWrap) {
      const Qt::Alignment across = FAlignment == taLeftJustify    ? Qt::AlignLeft
                                   : FAlignment == taRightJustify ? Qt::AlignRight
                                                                  : Qt::AlignHCenter;
      const Qt::Alignment down = FLayout == tlTop ? Qt::AlignTop : FLayout == tlBottom ? Qt::AlignBottom : Qt::AlignVCenter;
      p.drawText(rect().translated(offset), static_cast<int>(Qt::TextWordWrap | across | down), FCaption);
      return;
    }
    // The plain label's own placement, unlike LabelButtonCaptionPos, which uses fixed margins of
    // 10 and 4.
    const int lx = FAlignment == taLeftJustify ? 0 : FAlignment == taRightJustify ? w - tw : (w - tw) / 2;
    const int ly = FLayout == tlTop ? 0 : FLayout == tlBottom ? h - th : (h - th) / 2;
    p.drawText(QPoint(lx, ly + fm.ascent()) + offset, FCaption);
  };
  if (enabled) {
    labelText(QPoint(0, 0), FFontColor);
  } else {
    labelText(QPoint(1, 1), kDisabledHighlight);
    labelText(QPoint(0, 0), kDisabledText);
  }
  // With AutoSize only the plain label shows: no gradient, no border and no second caption.
  if (FAutoSize) return;

  const bool hot = Hot();
  if (FIsGradual && h >= 5) {
    // When the caption is centred both ways, the gradient is drawn straight over the label caption
    // without this background fill.
    if (!(FAlignment == taCenter && FLayout == tlCenter))
      p.fillRect(QRect(0, 0, w - 1, h - 1), cv::ColorFromTColor(FColor));
    for (const cv::TGradientRow& r :
         cv::GradientRows(h, hot ? FGradOutColorSel : FGradOutColor, hot ? FGradInColorSel : FGradInColor))
      p.fillRect(QRect(2, r.Row, w - 4, 1), cv::ColorFromTColor(r.Color));
  }
  if (FIsPaintBorder) {
    // The border mode draws the caption a second time, at the button position and over the
    // gradient.
    const QPoint at = cv::LabelButtonCaptionPos(w, h, tw, th, FAlignment, FLayout);
    p.setPen(cv::ColorFromTColor(enabled ? FFontColor : kDisabledText));
    p.drawText(QPoint(at.x(), at.y() + fm.ascent()), FCaption);
    p.setPen(cv::ColorFromTColor(hot ? FEnterBorderColor : FLeaveBorderColor));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRoundedRect(QRect(1, 1, w - 3, h - 3), 2, 2);
  }
}

void TLabelButton::mouseMoveEvent(QMouseEvent* e) {
  const bool inside = rect().contains(e->position().toPoint());
  if (!inside) {
    // Dragged off with the button held: the pointer has left even if no leave event comes
    // until the release.
    if (FCursorInside) PointerLeft();
    return;
  }
  // Only the first move after entering changes the look; later moves need no repaint.
  const bool changed = !FHover || !FCursorInside;
  FHover = true;
  if (!FCursorInside) {
    FCursorInside = true;
    emit OnMouseEnter();
  }
  if (changed) repaint();
}

void TLabelButton::Press(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    FPressed = true;
    move(x() + 1, y() + 1);
  }
  emit OnMouseDown(e->button(), e->position().toPoint());
}

void TLabelButton::mousePressEvent(QMouseEvent* e) {
  FClicked = e->button() == Qt::LeftButton;
  Press(e);
}

// The second press of a double click: the double click is told first, and
// its release is no click of its own.
void TLabelButton::mouseDoubleClickEvent(QMouseEvent* e) {
  FClicked = false;
  // A slot connected to OnDblClick may delete the button, so Press runs only if the widget still
  // exists.
  QPointer<TLabelButton> self(this);
  if (e->button() == Qt::LeftButton) emit OnDblClick();
  if (self) Press(e);
}

void TLabelButton::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  QPointer<TLabelButton> self(this);
  // Only a left press that was not the second press of a double click can become a click, and the
  // release must also fall inside the widget.
  const bool clicked = FClicked && e->button() == Qt::LeftButton;
  if (e->button() == Qt::LeftButton) FClicked = false;
  if (clicked && rect().contains(pos)) emit OnClick();
  // OnClick handlers may destroy the button, so nothing below may touch it then.
  if (!self) return;
  if (e->button() == Qt::LeftButton) Unsink();
  emit OnMouseUp(e->button(), pos);
}

void TLabelButton::enterEvent(QEnterEvent*) {
  // A move may already have marked the pointer inside, and this guard stops OnMouseEnter from
  // firing twice. FHover stays false here, so Hot turns on only at the first move.
  if (FCursorInside) return;
  FCursorInside = true;
  emit OnMouseEnter();
  repaint();
}

void TLabelButton::leaveEvent(QEvent*) {
  if (FCursorInside) PointerLeft();
}

void TLabelButton::Unsink() {
  if (!FPressed) return;
  FPressed = false;
  move(x() - 1, y() - 1);
}

// Leaving also lifts a sunk button, so a press dragged off does not stay sunk until its release.
void TLabelButton::PointerLeft() {
  emit OnMouseLeave();
  Unsink();
  FHover = false;
  FCursorInside = false;
  repaint();
}
