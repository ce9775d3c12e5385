#pragma once
// A window drawn again as it draws itself, but for what one of its widgets draws: its texts, or
// everything it paints. The screen checks compare the two drawings where a text (or a picture)
// stands: when they are the same there, the text leaves no mark on screen (drawn in its
// background's colour, clipped away, or not drawn at all), whatever the background is.
//
// The drawing goes through a paint engine that hands every operation to a painter on an image
// and leaves out the text runs (or every operation) while the chosen widget paints; texts are
// drawn as their glyphs' outlines. Both drawings of a comparison are made this way, so they
// differ only by what was left out.
//
// Main (GUI) thread only; the windows must not be painted meanwhile.

#include <QImage>
#include <QRect>

class QWidget;

namespace cvtest {

enum class TLeftOut {
  Nothing,     // the window as it draws itself
  Texts,       // the text runs the widget draws
  Everything,  // all the widget paints (its pictures, its frame)
};

// Region of Window (in the window's coordinates) drawn into an image of the window's size, with
// what Widget draws (of the kind What) left out. Outside Region the image is transparent.
QImage DrawnWithout(const QWidget& Window, const QWidget& Widget, TLeftOut What, const QRect& Region);

}  // namespace cvtest
