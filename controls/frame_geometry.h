#pragma once
// The pure geometry of the skinned window frames: caption boxes and their hit test, the slices
// that paint a frame picture onto any window size, centred caption text and the size grip. Used
// by the caption bar and tested without a screen.
//
// Safe from any thread except CheckedHost, which touches a widget (GUI thread).

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

#include "controls/skin_pictures.h"

namespace cv {

// Caption boxes are written as Left/Right = distances from the host's right edge and
// Top/Bottom = rows of the bar; both ends are inside the box.
struct TFrameMetrics {
  int FrameLeft = 0, FrameTop = 0, FrameBottom = 0, FrameRight = 0;
  TRect MinButtonRect, MaxButtonRect, CloseButtonRect;
  TRect CaptionTextRect;
  bool ThreeButtons = false;  // minimise and maximise boxes besides the close box
};

enum class TCaptionBox { None, Min, Max, Close };

// W - Left <= x <= W - Right and Top <= y <= Bottom.
bool InCaptionBox(const TRect& box, int hostWidth, int x, int y);
// Boxes tested in the order minimise, maximise, close (close only without ThreeButtons).
TCaptionBox HitCaptionBox(const TFrameMetrics& m, int hostWidth, int x, int y);
// The hint a box shows ("最小化", "恢复"/"最大化", "关闭"); empty for None.
QString CaptionBoxHint(TCaptionBox box, bool maximized);

struct TFrameSlice {
  TRect Source;  // in the frame picture
  TRect Dest;    // in the host window
};
// The copies that paint a w x h host from a bw x bh frame picture, in painting order: left
// edge, right edge, the top/bottom tile pairs from x = l, then the four corners.
std::vector<TFrameSlice> FrameSlices(int bw, int bh, int w, int h, int l, int t, int bt, int r);

// y of text of `textHeight` centred in the band top..bottom (rounded toward zero).
int CentredTextTop(int top, int bottom, int textHeight);

// `host` when it is a window (a widget with no parent, or a dialog); otherwise throws
// std::invalid_argument("只能用于TForm"). The controls that take over a whole window call it.
QWidget* CheckedHost(QWidget* host);

// Host size after a grip step from `anchor` to `pointer`; never below `minimum`.
QSize GripResize(QSize host, QPoint anchor, QPoint pointer, QSize minimum);

}  // namespace cv
