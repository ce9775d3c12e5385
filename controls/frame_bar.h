#pragma once
// Shared core of the two window frames (the dialog frame and the main window frame): the
// caption-bar widget that paints the host window's frame, hit-tests the caption boxes and moves
// the window. The geometry it uses is in frame_geometry.h.
//
// Main (GUI) thread only. The bar is a child of its host window and is destroyed with it.

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "controls/frame_geometry.h"
#include "controls/skin_pictures.h"

class QTimer;

namespace cv {

// The caption bar of a skinned window. It removes the host's border, paints the host's frame
// (through an event filter that runs before the host's own paintEvent), shows hover pictures
// and hints over the caption boxes, and moves the host when the bar is dragged with the left
// button. What a release over a box or a double click does is left to the subclass.
//
// The host must be a window (a widget with no parent, or a dialog); otherwise the constructor
// throws std::invalid_argument("只能用于TForm"). The host's own event handlers still run: paint
// after the frame is drawn; mouse events unchanged.
class TSkinFrameBar : public QWidget {
  Q_OBJECT

 public:
  ~TSkinFrameBar() override;

  QWidget* HostForm() const { return FHost; }
  bool Maximized() const { return FMaximized; }
  QRect RestoreBounds() const { return FRestoreBounds; }
  const TFrameMetrics& Metrics() const { return FMetrics; }
  int CornerSize() const { return FCornerSize; }
  // The box under the pointer at the last mouse move over the bar.
  TCaptionBox HotBox() const { return FHotBox; }

  // Sets the host's mask from its size and CornerSize (no mask while CornerSize is 0).
  void ApplyRegion();

 signals:
  void OnMouseMove(QPoint pos);
  void OnMouseUp(Qt::MouseButton button, QPoint pos);
  void OnDblClick();

 protected:
  TSkinFrameBar(QWidget* host, int barHeight);

  // Called by subclasses once metrics and pictures are set.
  void SetFrame(const TFrameMetrics& m, const QImage& frame, QColor fill);
  void SetHotPictures(const QImage& minHot, const QImage& maxHot, const QImage& closeHot);
  void SetBarHeight(int h);

  // Releasing any button over a box; return whether the base OnMouseUp signal fires.
  virtual bool BoxReleased(TCaptionBox box) = 0;
  virtual void DoubleClicked() {}
  virtual void PaintCaption(QPainter& p) = 0;
  // Whether the frame offers the bottom-right resize zone.
  virtual bool Resizable() const { return false; }

  // Both leave the host's region and picture up to date.
  void ToggleMaximize();
  void RestoreHost();
  // The host's title in TitleFont, from x, centred on the rows of the caption band.
  QFont TitleFont() const;
  void DrawTitle(QPainter& p, uint32_t color, int x) const;
  static void MinimizeApplication();
  QRect WorkArea() const;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void PaintFrame(QWidget* host);
  void GripTimerTick();

  QWidget* FHost;
  TFrameMetrics FMetrics;
  QImage FFrameBitmap;
  QImage FMinHot, FMaxHot, FCloseHot;
  QColor FFill;
  QRect FRestoreBounds;
  int FCornerSize = 0;
  bool FMaximized = false;
  TCaptionBox FHotBox = TCaptionBox::None;
  QPoint FGripAnchor;
  QTimer* FGripTimer = nullptr;  // owned by the host
  // Dragging the bar: where the left button went down and where the host was then.
  bool FLeftDown = false;
  bool FDragging = false;
  bool FSystemMove = false;
  QPoint FDragStartGlobal;
  QPoint FDragStartPos;
};

}  // namespace cv
