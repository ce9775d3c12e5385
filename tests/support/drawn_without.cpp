#include "tests/support/drawn_without.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace cvtest {

namespace {

// Hands each operation of the painter that draws the window to a painter on Out, as it comes,
// but for those left out while the chosen widget paints. The window's painter clips to the part
// being painted (the system clip, in device pixels) and to its own clips (in its coordinates
// when set): both are kept here in device pixels and given to Out together.
class TCopyEngine final : public QPaintEngine {
 public:
  TCopyEngine(QImage& Out, TLeftOut LeftOut) : QPaintEngine(QPaintEngine::AllFeatures), Out_(Out), LeftOut_(LeftOut) {}

  bool InWidget = false;  // the chosen widget paints now

  bool begin(QPaintDevice*) override {
    if (!P_.begin(&Out_)) return false;
    System_ = systemClip();
    Clip_.reset();
    ClipOn_ = false;
    ApplyClip();
    return true;
  }
  bool end() override { return P_.end(); }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& S) override {
    const DirtyFlags f = S.state();
    // The transform first: a clip comes with the transform it was set in.
    if (f & DirtyTransform) P_.setTransform(S.transform());
    if (f & DirtyPen) P_.setPen(S.pen());
    if (f & DirtyBrush) P_.setBrush(S.brush());
    if (f & DirtyBrushOrigin) P_.setBrushOrigin(S.brushOrigin());
    if (f & DirtyBackground) P_.setBackground(S.backgroundBrush());
    if (f & DirtyBackgroundMode) P_.setBackgroundMode(S.backgroundMode());
    if (f & DirtyFont) P_.setFont(S.font());
    if (f & DirtyHints) {
      P_.setRenderHints(P_.renderHints(), false);
      P_.setRenderHints(S.renderHints(), true);
    }
    if (f & DirtyCompositionMode) P_.setCompositionMode(S.compositionMode());
    if (f & DirtyOpacity) P_.setOpacity(S.opacity());
    if (f & DirtyClipRegion) {
      QPainterPath p;
      p.addRegion(S.clipRegion());
      Clip(p, S.clipOperation());
    }
    if (f & DirtyClipPath) Clip(S.clipPath(), S.clipOperation());
    if (f & DirtyClipEnabled) {
      ClipOn_ = S.isClipEnabled();
      ApplyClip();
    }
  }

  void drawRects(const QRect* R, int N) override {
    if (!Skip(false)) P_.drawRects(R, N);
  }
  void drawRects(const QRectF* R, int N) override {
    if (!Skip(false)) P_.drawRects(R, N);
  }
  void drawLines(const QLine* L, int N) override {
    if (!Skip(false)) P_.drawLines(L, N);
  }
  void drawLines(const QLineF* L, int N) override {
    if (!Skip(false)) P_.drawLines(L, N);
  }
  void drawEllipse(const QRectF& R) override {
    if (!Skip(false)) P_.drawEllipse(R);
  }
  void drawEllipse(const QRect& R) override {
    if (!Skip(false)) P_.drawEllipse(R);
  }
  void drawPath(const QPainterPath& Path) override {
    if (!Skip(false)) P_.drawPath(Path);
  }
  void drawPoints(const QPointF* P, int N) override {
    if (!Skip(false)) P_.drawPoints(P, N);
  }
  void drawPoints(const QPoint* P, int N) override {
    if (!Skip(false)) P_.drawPoints(P, N);
  }
  void drawPolygon(const QPointF* P, int N, PolygonDrawMode Mode) override {
    if (!Skip(false)) Polygon(P, N, Mode);
  }
  void drawPolygon(const QPoint* P, int N, PolygonDrawMode Mode) override {
    if (!Skip(false)) Polygon(P, N, Mode);
  }
  void drawPixmap(const QRectF& R, const QPixmap& Pm, const QRectF& Sr) override {
    if (!Skip(false)) P_.drawPixmap(R, Pm, Sr);
  }
  void drawTiledPixmap(const QRectF& R, const QPixmap& Pm, const QPointF& Offset) override {
    if (!Skip(false)) P_.drawTiledPixmap(R, Pm, Offset);
  }
  void drawImage(const QRectF& R, const QImage& Image, const QRectF& Sr, Qt::ImageConversionFlags Flags) override {
    if (!Skip(false)) P_.drawImage(R, Image, Sr, Flags);
  }
  // A text run as its glyphs' outlines (the base engine's way), which come back as a path.
  void drawTextItem(const QPointF& At, const QTextItem& Text) override {
    if (!Skip(true)) QPaintEngine::drawTextItem(At, Text);
  }

 private:
  // Whether to leave out the coming operation; else Out's clip is made ready for it. The
  // window sets the system clip anew for each widget it paints, while the painter is open.
  bool Skip(bool Text) {
    if (InWidget && (LeftOut_ == TLeftOut::Everything || (Text && LeftOut_ == TLeftOut::Texts))) return true;
    if (systemClip() != System_) {
      System_ = systemClip();
      ApplyClip();
    }
    return false;
  }

  template <class TPoint>
  void Polygon(const TPoint* P, int N, PolygonDrawMode Mode) {
    switch (Mode) {
      case PolylineMode:
        P_.drawPolyline(P, N);
        break;
      case ConvexMode:
        P_.drawConvexPolygon(P, N);
        break;
      case WindingMode:
        P_.drawPolygon(P, N, Qt::WindingFill);
        break;
      default:
        P_.drawPolygon(P, N, Qt::OddEvenFill);
        break;
    }
  }

  // A painter's clip, given in its coordinates, kept in device pixels.
  void Clip(const QPainterPath& Path, Qt::ClipOperation Op) {
    const QPainterPath device = P_.transform().map(Path);
    if (Op == Qt::NoClip) {
      Clip_.reset();
      ClipOn_ = false;
    } else {
      Clip_ = Op == Qt::IntersectClip && Clip_ ? Clip_->intersected(device) : device;
      ClipOn_ = true;
    }
    ApplyClip();
  }

  // Out's clip: the part being painted, and the painter's own clip while it is on.
  void ApplyClip() {
    if (!P_.isActive()) return;
    std::optional<QPainterPath> clip;
    if (!System_.isEmpty()) {
      clip.emplace();
      clip->addRegion(System_);
    }
    if (ClipOn_ && Clip_) clip = clip ? clip->intersected(*Clip_) : *Clip_;
    const QTransform t = P_.transform();
    P_.resetTransform();
    if (clip)
      P_.setClipPath(*clip);
    else
      P_.setClipping(false);
    P_.setTransform(t);
  }

  QImage& Out_;
  const TLeftOut LeftOut_;
  QPainter P_;
  QRegion System_;
  std::optional<QPainterPath> Clip_;
  bool ClipOn_ = false;
};

// The image the window is drawn into: it paints through the copy engine, which draws into the
// real image.
class TCopyTarget final : public QImage {
 public:
  TCopyTarget(const QSize& Pixels, qreal Ratio, TCopyEngine& Engine)
      : QImage(Pixels, QImage::Format_ARGB32_Premultiplied), Engine_(Engine) {
    setDevicePixelRatio(Ratio);
  }
  QPaintEngine* paintEngine() const override { return &Engine_; }

 private:
  TCopyEngine& Engine_;
};

// Marks the chosen widget's paint event, from its start to its end, for the engine (the
// widgets paint one after the other through one painter); a scrolling view (a grid, a header)
// paints in its viewport's. Its background is painted before its paint event: when everything
// it paints is left out, the widget has none meanwhile.
class TPaintWatch final : public QObject {
 public:
  TPaintWatch(QWidget& Widget, TCopyEngine& Engine, TLeftOut What)
      : Widget_(Widget), Engine_(Engine), HadNoBackground_(Widget.testAttribute(Qt::WA_NoSystemBackground)) {
    if (What == TLeftOut::Everything) Widget_.setAttribute(Qt::WA_NoSystemBackground, true);
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TPaintWatch() override {
    QCoreApplication::instance()->removeEventFilter(this);
    Widget_.setAttribute(Qt::WA_NoSystemBackground, HadNoBackground_);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() != QEvent::Paint || !Paints(Watched) || Delivering_) return false;
    Delivering_ = true;
    Engine_.InWidget = true;
    QCoreApplication::sendEvent(Watched, E);
    Engine_.InWidget = false;
    Delivering_ = false;
    return true;
  }

 private:
  bool Paints(const QObject* Watched) const {
    if (Watched == &Widget_) return true;
    const auto* view = qobject_cast<const QAbstractScrollArea*>(&Widget_);
    return view != nullptr && Watched == view->viewport();
  }

  QWidget& Widget_;
  TCopyEngine& Engine_;
  const bool HadNoBackground_;
  bool Delivering_ = false;
};

}  // namespace

QImage DrawnWithout(const QWidget& Window, const QWidget& Widget, TLeftOut What, const QRect& Region) {
  const qreal ratio = Window.devicePixelRatioF();
  QImage out(Window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  TCopyEngine engine(out, What);
  TCopyTarget target(out.size(), ratio, engine);
  // Neither render() nor the watch changes anything of the windows that lasts.
  TPaintWatch watch(const_cast<QWidget&>(Widget), engine, What);
  const_cast<QWidget&>(Window).render(&target, Region.topLeft(), QRegion(Region),
                                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return out;
}

}  // namespace cvtest
