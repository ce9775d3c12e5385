#pragma once
// Colours and pictures shared by the skinned controls.
//
// Colour values are kept in the platform's $00BBGGRR form (red in the low byte) so that the
// numbers of the look stay what the windows were designed with; ColorFromTColor turns them into
// QColor at the moment of drawing.
//
// Pictures are 24-bit bitmaps compiled into the library and found by name without regard to
// case. Main (GUI) thread only.

#include <QColor>
#include <QPainter>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

namespace cv {

// A rectangle in the drawing code's own terms: Right and Bottom lie one past the last pixel, as
// in every rectangle the frame and strip geometry is written with (caption boxes say otherwise
// where they are declared).
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// $00BBGGRR -> colour. The high byte is ignored (system colour constants are not resolved).
QColor ColorFromTColor(uint32_t value);

// The picture called `name` (case-insensitive), converted to RGB32; a null image when there is
// no such picture. Each call returns an independent copy owned by the caller.
QImage LoadPicture(const QString& name);

// Makes LoadPicture return `image` for `name` until ClearPictureOverrides. Lets tests give a
// control pictures whose colours prove where each part of it was drawn.
void SetPictureOverride(const QString& name, const QImage& image);
void ClearPictureOverrides();

// Copies `src` of `picture` to `dst` of the painter's device, stretching where the sizes differ,
// pixel for pixel without smoothing (the bitmaps' block copy).
void CopyRect(QPainter& painter, const TRect& dst, const QImage& picture, const TRect& src);

}  // namespace cv
