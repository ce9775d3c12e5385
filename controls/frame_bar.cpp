/*
 * Turns a host window into a frameless one and draws its frame, caption and caption boxes itself.
 * The bar is a child strip across the top of the host. An event filter on the host paints the
 * frame, keeps the bar full width and drives the corner resize grip. Maximising is done by
 * geometry, with FMaximized and FRestoreBounds shared by ToggleMaximize, RestoreHost and the grip
 * timer. Subclasses set pictures and metrics through SetFrame and SetHotPictures and react through
 * BoxReleased, DoubleClicked, PaintCaption and Resizable.
 */
#include "controls/frame_bar.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

namespace cv {

TSkinFrameBar::TSkinFrameBar(QWidget* host, int barHeight) : QWidget(CheckedHost(host)), FHost(host) {
  // A host that starts maximised has its native state dropped; the bar then treats it as
  // maximised, with the work area as its restore bounds.
  if (FHost->windowState() & Qt::WindowMaximized) {
    FRestoreBounds = WorkArea();
    FMaximized = true;
    FHost->setWindowState(FHost->windowState() & ~Qt::WindowMaximized);
  } else {
    FRestoreBounds = FHost->geometry();
  }
  setMouseTracking(true);
  setGeometry(0, 0, FHost->width(), barHeight);

  // Parented to the host, the timer dies with it; at 100 ms the grip follows the cursor at most
  // ten times a second.
  FGripTimer = new QTimer(FHost);
  FGripTimer->setInterval(100);
  connect(FGripTimer, &QTimer::timeout, this, &TSkinFrameBar::GripTimerTick);

  // Changing window flags hides a shown window, so a visible host is shown again.
  const bool wasVisible = FHost->isVisible();
  FHost->setWindowFlags(FHost->windowFlags() | Qt::FramelessWindowHint);
  if (wasVisible) FHost->show();
  FHost->installEventFilter(this);
}

TSkinFrameBar::~TSkinFrameBar() = default;

void TSkinFrameBar::SetFrame(const TFrameMetrics& m, const QImage& frame, QColor fill) {
  FMetrics = m;
  FFrameBitmap = frame;
  FFill = fill;
  FHost->update();
  update();
}

void TSkinFrameBar::SetHotPictures(const QImage& minHot, const QImage& maxHot,
                                   const QImage& closeHot) {
  FMinHot = minHot;
  FMaxHot = maxHot;
  FCloseHot = closeHot;
}

void TSkinFrameBar::SetBarHeight(int h) { setGeometry(0, 0, FHost->width(), h); }

void TSkinFrameBar::ApplyRegion() {
  // A corner size of 0 or less removes any mask; otherwise the mask is rounded with half the
  // corner size as radius, e.g. 5 for 10.
  if (FCornerSize <= 0) {
    FHost->clearMask();
    return;
  }
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, FHost->width(), FHost->height()), FCornerSize / 2.0,
                      FCornerSize / 2.0);
  FHost->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

QRect TSkinFrameBar::WorkArea() const {
  QScreen* s = FHost->screen();
  // Falls back to the primary screen, then to the host's own geometry when no screen exists.
  if (s == nullptr) s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->availableGeometry() : FHost->geometry();
}

void TSkinFrameBar::ToggleMaximize() {
  if (FMaximized) {
    FHost->setGeometry(FRestoreBounds);
    FMaximized = false;
  } else {
    // The bounds are saved before maximising, so the next toggle returns to them.
    FRestoreBounds = FHost->geometry();
    FHost->setGeometry(WorkArea());
    FMaximized = true;
  }
  ApplyRegion();
  FHost->update();
}

void TSkinFrameBar::RestoreHost() {
  FHost->setGeometry(FRestoreBounds);
  FMaximized = false;
  ApplyRegion();
  FHost->update();
}

QFont TSkinFrameBar::TitleFont() const {
  QFont f = font();
  f.setBold(true);
  return f;
}

void TSkinFrameBar::DrawTitle(QPainter& p, uint32_t color, int x) const {
  const QFont f = TitleFont();
  p.setFont(f);
  p.setPen(ColorFromTColor(color));
  const QFontMetrics fm(f);
  const TRect& band = FMetrics.CaptionTextRect;
  // The text's top comes from centring its height in the caption band; adding the ascent turns
  // that into the baseline drawText needs.
  const int y = CentredTextTop(band.Top, band.Bottom, fm.height());
  p.drawText(QPoint(x, y + fm.ascent()), FHost->windowTitle());
}

// The whole application goes to the task bar, not the one window.
void TSkinFrameBar::MinimizeApplication() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    // Only visible ordinary windows and dialogs are minimised; other top-level kinds such as tool
    // windows are left.
    if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog)) w->showMinimized();
  }
}

bool TSkinFrameBar::eventFilter(QObject* watched, QEvent* event) {
  // Every event is passed on (false), so the host still handles each one; the frame is painted
  // before the host's own paint handler runs.
  if (watched != FHost) return false;
  switch (event->type()) {
    case QEvent::Paint:
      PaintFrame(FHost);
      break;
    case QEvent::Show:
      ApplyRegion();
      break;
    case QEvent::Resize:
      setGeometry(0, 0, FHost->width(), height());
      break;
    case QEvent::WindowTitleChange:
      update();
      break;
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      // A press starts the grip only when the last move set the diagonal cursor, i.e. the pointer
      // was in the corner zone.
      if (me->button() == Qt::LeftButton && Resizable() &&
          FHost->cursor().shape() == Qt::SizeFDiagCursor) {
        FGripAnchor = QCursor::pos();
        if (!FGripTimer->isActive()) FGripTimer->start();
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      FGripTimer->stop();
      break;
    case QEvent::MouseMove:
      if (Resizable()) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        const int w = FHost->width(), h = FHost->height();
        // The zone is inclusive: on a 400×300 host with a corner size of 12 it spans x 388–400 and
        // y 288–300.
        const bool zone = w - FCornerSize <= p.x() && p.x() <= w && h - FCornerSize <= p.y() &&
                          p.y() <= h;
        FHost->setCursor(zone ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
      }
      break;
    default:
      break;
  }
  return false;
}

void TSkinFrameBar::PaintFrame(QWidget* host) {
  QPainter p(host);
  const int w = host->width(), h = host->height();
  p.fillRect(QRect(0, 0, w, h), FFill);
  const auto& m = FMetrics;
  // The frame picture is cut into slices by the four border widths and copied over the fill, so
  // the borders keep their size at any host size.
  for (const TFrameSlice& s : FrameSlices(FFrameBitmap.width(), FFrameBitmap.height(), w, h,
                                          m.FrameLeft, m.FrameTop, m.FrameBottom, m.FrameRight))
    CopyRect(p, s.Dest, FFrameBitmap, s.Source);
}

void TSkinFrameBar::GripTimerTick() {
  const QPoint p = QCursor::pos();
  // The anchor advances every tick, so each resize applies only the cursor's travel since the last
  // tick.
  if (p == FGripAnchor) return;
  FHost->resize(GripResize(FHost->size(), FGripAnchor, p, FFrameBitmap.size()));
  FGripAnchor = p;
  // The resized geometry becomes the restore bounds.
  FRestoreBounds = FHost->geometry();
  ApplyRegion();
  FHost->update();
}

void TSkinFrameBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintCaption(p);
  const TRect* box = nullptr;
  const QImage* pic = nullptr;
  switch (FHotBox) {
    case TCaptionBox::Min:
      box = &FMetrics.MinButtonRect, pic = &FMinHot;
      break;
    case TCaptionBox::Max:
      box = &FMetrics.MaxButtonRect, pic = &FMaxHot;
      break;
    case TCaptionBox::Close:
      box = &FMetrics.CloseButtonRect, pic = &FCloseHot;
      break;
    case TCaptionBox::None:
      break;
  }
  // Left is measured from the right edge, and the picture sits one pixel up and left of the box:
  // on a 400-wide host a box at Left 21, Top 6 is drawn from (378, 5).
  if (box != nullptr && !pic->isNull())
    p.drawImage(QPoint(FHost->width() - box->Left - 1, box->Top - 1), *pic);
}

void TSkinFrameBar::mouseMoveEvent(QMouseEvent* e) {
  emit OnMouseMove(e->position().toPoint());
  if (FDragging) {
    // A manual move places the window at its start position plus the cursor's travel: started at
    // (100, 50) with the press at (300, 60), a cursor at (320, 90) gives (120, 80).
    if (!FSystemMove)
      FHost->move(FDragStartPos + e->globalPosition().toPoint() - FDragStartGlobal);
    return;
  }
  const QPoint pos = e->position().toPoint();
  const TCaptionBox box = HitCaptionBox(FMetrics, FHost->width(), pos.x(), pos.y());
  if (box != FHotBox) {
    FHotBox = box;
    update();
  }
  setToolTip(CaptionBoxHint(box, FMaximized));
  // A drag begins only off the boxes, and only after a left press on the bar itself.
  if (box == TCaptionBox::None && FLeftDown && (e->buttons() & Qt::LeftButton)) {
    // Off the boxes a held left button moves the window: through the window manager where it
    // offers that, by hand otherwise.
    FDragging = true;
    QWindow* win = FHost->windowHandle();
    // Once the window manager has taken the move, later move events leave the position to it.
    FSystemMove = win != nullptr && win->startSystemMove();
    if (!FSystemMove) FHost->move(FDragStartPos + e->globalPosition().toPoint() - FDragStartGlobal);
  }
}

void TSkinFrameBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    FLeftDown = true;
    FDragging = false;
    FSystemMove = false;
    FDragStartGlobal = e->globalPosition().toPoint();
    // The press records where the cursor and the window were, as the base for a manual move.
    FDragStartPos = FHost->pos();
  }
  e->accept();
}

void TSkinFrameBar::mouseReleaseEvent(QMouseEvent* e) {
  // Whether a drag happened is read before the button state is reset.
  const bool dragged = FDragging;
  if (e->button() == Qt::LeftButton) {
    FLeftDown = false;
    FDragging = false;
    FSystemMove = false;
  }
  e->accept();
  // The release that ends a move belongs to the move, not to the box it lands on.
  if (dragged) return;
  const QPoint pos = e->position().toPoint();
  const TCaptionBox box = HitCaptionBox(FMetrics, FHost->width(), pos.x(), pos.y());
  // A box action can close the host and destroy this bar with it; the guard keeps the signal from
  // being emitted from a dead object.
  QPointer<TSkinFrameBar> self(this);
  // Off the boxes OnMouseUp always fires; on a box it fires only when BoxReleased returns true.
  const bool fire = box == TCaptionBox::None || BoxReleased(box);
  if (self && fire) emit OnMouseUp(e->button(), pos);
}

void TSkinFrameBar::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  // The signal is emitted in every mode, before the subclass decides whether to act.
  emit OnDblClick();
  DoubleClicked();
}

void TSkinFrameBar::leaveEvent(QEvent*) {
  // Leaving the bar clears any hover highlight so no hot picture stays drawn.
  if (FHotBox != TCaptionBox::None) {
    FHotBox = TCaptionBox::None;
    update();
  }
}

}  // namespace cv
