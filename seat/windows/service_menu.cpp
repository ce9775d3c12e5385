/*
 * A QMenu whose items all share one size and are painted by hand. A proxy style owned by the menu
 * answers the item-size query with ItemSize and sets the menu's frame and margins to zero, so the
 * item bands fill the menu. AddItem keeps the raw caption in a property, gives Qt an escaped copy
 * and widens Widest_; a font change measures every caption again. paintEvent draws each item at
 * actionGeometry, on its band of MenuBitmap or on a flat colour.
 */
#include "seat/windows/service_menu.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include "desktop/error_boundary.h"

namespace {

constexpr int kItemHeight = 24;
constexpr const char* kCaption = "cvCaption";

class TServiceMenuStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QSize sizeFromContents(ContentsType Type, const QStyleOption* Opt, const QSize& Size,
                         const QWidget* W) const override {
    if (Type == CT_MenuItem)
      if (const auto* m = qobject_cast<const TServiceMenu*>(W)) return m->ItemSize();
    return QProxyStyle::sizeFromContents(Type, Opt, Size, W);
  }
  int pixelMetric(PixelMetric M, const QStyleOption* Opt, const QWidget* W) const override {
    switch (M) {
      case PM_MenuPanelWidth:
      case PM_MenuHMargin:
      case PM_MenuVMargin:
      case PM_MenuDesktopFrameWidth:
        return 0;
      default:
        return QProxyStyle::pixelMetric(M, Opt, W);
    }
  }
};

}  // namespace

namespace cv {
QString EscapeAmpersands(const QString& Text) {
  QString t = Text;
  // Qt shows "&&" as one literal "&", so "R&D" is shown as typed rather than underlining the D.
  t.replace(QChar('&'), QStringLiteral("&&"));
  return t;
}
}  // namespace cv

TServiceMenu::TServiceMenu(QWidget* Parent) : QMenu(Parent) {
  auto* style = new TServiceMenuStyle();
  style->setParent(this);
  setStyle(style);
}

QAction* TServiceMenu::AddItem(const QString& Caption, int Tag) {
  // addAction makes the menu the item's parent: ClearItems frees it.
  QAction* a = addAction(cv::EscapeAmpersands(Caption));
  a->setData(Tag);
  // The action's own text holds the doubled ampersands; measuring and painting read this raw
  // caption instead.
  a->setProperty(kCaption, Caption);
  // Widening only: a wider caption raises Widest_, and a narrower one leaves it as it is.
  Widest_ = std::max(Widest_, QFontMetrics(font()).horizontalAdvance(Caption));
  return a;
}

void TServiceMenu::ClearItems() {
  clear();
  Widest_ = 0;
}

QString TServiceMenu::Caption(const QAction* Item) { return Item->property(kCaption).toString(); }

QSize TServiceMenu::ItemSize() const { return QSize(Widest_ + 24, kItemHeight); }

void TServiceMenu::MeasureAll() {
  const QFontMetrics fm(font());
  Widest_ = 0;
  for (const QAction* a : actions()) Widest_ = std::max(Widest_, fm.horizontalAdvance(Caption(a)));
}

void TServiceMenu::changeEvent(QEvent* E) {
  // Captions are measured in the menu's font, so a new font makes every stored width stale.
  if (E->type() == QEvent::FontChange) cv::Guarded([&] { MeasureAll(); });
  QMenu::changeEvent(E);
}

void TServiceMenu::paintEvent(QPaintEvent*) {
  cv::Guarded([&] {
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 240));
    p.setFont(font());
    const QFontMetrics fm(font());
    for (QAction* a : actions()) {
      const QRect r = actionGeometry(a);
      const bool selected = a == activeAction();
      // The picture must hold two bands of kItemHeight rows, normal on top and selected below; a
      // shorter picture falls back to flat colours.
      if (!MenuBitmap.isNull() && MenuBitmap.height() >= 2 * kItemHeight)
        p.drawImage(r, MenuBitmap, QRect(0, selected ? kItemHeight : 0, MenuBitmap.width(), kItemHeight));
      else
        p.fillRect(r, selected ? QColor(42, 96, 172) : QColor(248, 248, 248));
      p.setPen(selected ? Qt::white : Qt::black);
      // The baseline is at ascent below r.top() + 6, which puts the caption's top 6 pixels into
      // the band.
      p.drawText(QPoint(r.left() + 15, r.top() + 6 + fm.ascent()), Caption(a));
    }
  });
}
