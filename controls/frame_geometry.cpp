/*
 * Pure helpers behind the caption bar: caption-box hit tests measured from the host's right edge,
 * box hints, the slices that spread a frame picture over any host size by tiling its top and
 * bottom middle, centred text rows, the size-grip step and the window check. Nothing here keeps
 * state, so each result depends only on the arguments.
 */
#include "controls/frame_geometry.h"

#include <algorithm>
#include <stdexcept>

namespace cv {

bool InCaptionBox(const TRect& box, int hostWidth, int x, int y) {
  // Box edges are distances from the right edge, so Left is the larger one: with hostWidth 400,
  // Left 40 and Right 20 the box spans x 360..380, both ends included.
  return hostWidth - box.Left <= x && x <= hostWidth - box.Right && box.Top <= y &&
         y <= box.Bottom;
}

TCaptionBox HitCaptionBox(const TFrameMetrics& m, int hostWidth, int x, int y) {
  if (m.ThreeButtons) {
    if (InCaptionBox(m.MinButtonRect, hostWidth, x, y)) return TCaptionBox::Min;
    if (InCaptionBox(m.MaxButtonRect, hostWidth, x, y)) return TCaptionBox::Max;
  }
  if (InCaptionBox(m.CloseButtonRect, hostWidth, x, y)) return TCaptionBox::Close;
  return TCaptionBox::None;
}

QString CaptionBoxHint(TCaptionBox box, bool maximized) {
  switch (box) {
    case TCaptionBox::Min:
      return QStringLiteral("最小化");
    case TCaptionBox::Max:
      return maximized ? QStringLiteral("恢复") : QStringLiteral("最大化");
    case TCaptionBox::Close:
      return QStringLiteral("关闭");
    case TCaptionBox::None:
      break;
  }
  return QString();
}

std::vector<TFrameSlice> FrameSlices(int bw, int bh, int w, int h, int l, int t, int bt, int r) {
  std::vector<TFrameSlice> s;
  s.push_back({{0, t, l, bh - bt}, {0, t, l, h - bt}});
  s.push_back({{bw - r, t, bw, bh - bt}, {w - r, t, w, h - bt}});
  const int tw = bw - l - r;
  if (tw > 0) {
    // Tiles step by the picture's middle width and the last may reach past w. With bw 30, l and r
    // 5 and w 100, tw is 20 and tiles start at x 5, 25, 45, 65 and 85.
    for (int x = l; x < w; x += tw) {
      s.push_back({{l, 0, l + tw, t}, {x, 0, x + tw, t}});
      s.push_back({{l, bh - bt, l + tw, bh}, {x, h - bt, x + tw, h}});
    }
  }
  // The corners come last so they paint over the ends of the edges and tiles.
  s.push_back({{0, 0, l, t}, {0, 0, l, t}});
  s.push_back({{0, bh - bt, l, bh}, {0, h - bt, l, h}});
  s.push_back({{bw - r, 0, bw, t}, {w - r, 0, w, t}});
  s.push_back({{bw - r, bh - bt, bw, bh}, {w - r, h - bt, w, h}});
  return s;
}

int CentredTextTop(int top, int bottom, int textHeight) {
  return top + (bottom - top - textHeight) / 2;
}

QSize GripResize(QSize host, QPoint anchor, QPoint pointer, QSize minimum) {
  const int w = host.width() + (pointer.x() - anchor.x());
  const int h = host.height() + (pointer.y() - anchor.y());
  // Each axis is clamped on its own, so a drag that shrinks only the width below the minimum still
  // lets the height follow the pointer.
  return QSize(minimum.width() >= w ? minimum.width() : w,
               minimum.height() >= h ? minimum.height() : h);
}

QWidget* CheckedHost(QWidget* host) {
  if (host == nullptr || !host->isWindow()) throw std::invalid_argument("只能用于TForm");
  return host;
}

}  // namespace cv
