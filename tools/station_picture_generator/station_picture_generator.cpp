// Draws the pictures of the station's windows and the resource list that compiles them in.
// Usage: station_picture_generator <output folder>
//
// Bitmaps (24-bit BMP) at the sizes the windows draw them: the list grids' header picture, the
// toolbar separator, the song list's playing and paused marks. Toolbar pictures, the hover frame
// and the short-list editors' add picture are PNG with transparency, as buttons carry them:
// toolbar pictures are flat tiles with white symbols, one colour per toolbar page.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Side in pixels of every toolbar tile that Tile draws; the rounded square is inset by 1.5, so its
// outline runs from 1.5 to 34.5 and symbols are drawn in this 36-pixel space around the centre
// 18,18.
constexpr int kIcon = 36;

// Rows of uniform greys, top to bottom, as the list grids' header is painted from.
QImage ListHeader() {
  // One entry per image row, so the table's 20 values must match the 20 rows below; they fall from
  // 222 to 129 at rows 10 and 11 and rise again to 207, so the header is darkest just below its
  // middle.
  static const int greys[20] = {222, 216, 207, 197, 185, 172, 160, 149, 139, 132,
                                129, 129, 132, 139, 149, 160, 172, 185, 197, 207};
  // The grey depends only on the row, so every one of the 10 columns gets the same value and the
  // width only sets how much the header has to stretch.
  QImage img(10, 20, QImage::Format_RGB888);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) img.setPixelColor(x, y, QColor(greys[y], greys[y], greys[y]));
  return img;
}

// 3 x 76 groove between groups of toolbar buttons, on the page band's light grey.
QImage ToolbarSeparator() {
  QImage img(3, 76, QImage::Format_RGB888);
  img.fill(QColor(220, 220, 220));
  // Rows 4 to 71 carry the groove and leave 4 rows of plain band above and below; the dark column
  // 0 beside the near-white column 1 reads as a sunken line, and column 2 keeps the band's grey.
  for (int y = 4; y < 72; ++y) {
    img.setPixelColor(0, y, QColor(150, 150, 150));
    img.setPixelColor(1, y, QColor(252, 252, 252));
  }
  return img;
}

// The song list's marks on white: a green triangle (playing, 12 x 13) and two orange bars
// (paused, 12 x 12).
QImage SongPlaying() {
  QImage img(12, 13, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 150, 60));
  // The triangle spans x 2 to 11 and y 1 to 12, with its tip at 6.5, the vertical middle of the 13
  // rows, which leaves a 1-pixel white margin.
  p.drawPolygon(QPolygonF({QPointF(2, 1), QPointF(11, 6.5), QPointF(2, 12)}));
  return img;
}

QImage SongPaused() {
  QImage img(12, 12, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  // The two bars are 3 wide at x 2-4 and 7-9 with a 2-pixel gap, on rows 1 to 10, leaving a
  // 1-pixel margin in the 12 x 12 image.
  p.fillRect(QRect(2, 1, 3, 10), QColor(220, 120, 20));
  p.fillRect(QRect(7, 1, 3, 10), QColor(220, 120, 20));
  return img;
}

// Frame of the toolbar button under the pointer: a toolbar button (60 x 59) grown by 2 pixels
// on every side.
QImage HoverFrame() {
  // 64 = 60 + 2 * 2 and 63 = 59 + 2 * 2; the alpha format keeps the transparent ground and the
  // translucent fill when Save writes it as PNG.
  QImage img(64, 63, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 110, 170), 1.2));
  p.setBrush(QColor(255, 255, 255, 120));
  // The half-pixel offset puts the 1.2-pixel outline on pixel centres, and the white at alpha 120
  // only lightens the button beneath.
  p.drawRoundedRect(QRectF(0.5, 0.5, 63, 62), 5, 5);
  return img;
}

// The small picture of the short-list editors' add button (16 x 16, transparent): a white plus
// on a green disc.
QImage ListAdd() {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 120, 50), 1));
  p.setBrush(QColor(60, 170, 80));
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
  // Flat caps make the plus's arms end exactly at 3.5 and 12.5, crossing at the disc's centre 8,8.
  p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
  p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
  return img;
}

// ---- toolbar pictures ----

const QColor kInk(255, 255, 255);

// Paints the gradient tile, then hands the painter to symbol with the white 2.2-pixel round pen
// and no brush already set, so a symbol draws outlines unless it changes the brush itself.
QImage Tile(QColor top, QColor bottom, const std::function<void(QPainter&)>& symbol) {
  QImage img(kIcon, kIcon, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, kIcon);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  // The outline is the bottom colour 30% darker.
  p.setPen(QPen(bottom.darker(130), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1.5, 1.5, kIcon - 3, kIcon - 3), 7, 7);
  p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  symbol(p);
  return img;
}

// Makes the shapes drawn after it filled with the ink; the pen stays as it is, and the brush stays
// white for the rest of the symbol unless the call sits between save and restore.
void Filled(QPainter& p) { p.setBrush(kInk); }

// Page colours: daily work green, reports blue, settings orange, web site purple; the lock red.
const QColor kWork[2] = {QColor(96, 190, 110), QColor(40, 130, 64)};
const QColor kReport[2] = {QColor(90, 160, 230), QColor(34, 96, 176)};
const QColor kSetting[2] = {QColor(245, 170, 80), QColor(200, 110, 30)};
const QColor kWeb[2] = {QColor(170, 120, 215), QColor(110, 60, 160)};
const QColor kLock[2] = {QColor(230, 100, 90), QColor(170, 40, 40)};

QImage Icon(const QColor (&c)[2], const std::function<void(QPainter&)>& symbol) { return Tile(c[0], c[1], symbol); }

void Gift(QPainter& p) {
  p.drawRect(QRectF(9, 16, 18, 12));
  p.drawRect(QRectF(8, 12, 20, 4));
  p.drawLine(QPointF(18, 12), QPointF(18, 28));
  p.drawEllipse(QRectF(12, 7, 6, 5));
  p.drawEllipse(QRectF(18, 7, 6, 5));
}

// The drop is an outline on the left; the bolt on the right is filled and drawn with the pen
// removed, so it has no outline.
void DropAndBolt(QPainter& p) {
  QPainterPath drop;
  drop.moveTo(13, 8);
  drop.cubicTo(9, 15, 7, 19, 7, 22);
  drop.cubicTo(7, 26, 10, 28, 13, 28);
  drop.cubicTo(16, 28, 19, 26, 19, 22);
  drop.cubicTo(19, 19, 17, 15, 13, 8);
  p.drawPath(drop);
  Filled(p);
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({QPointF(25, 7), QPointF(21, 18), QPointF(25, 18), QPointF(22, 29),
                           QPointF(30, 15), QPointF(26, 15), QPointF(29, 7)}));
}

// A hexagon of an upright box seen from a corner, plus its three inner edges meeting at 18,19.
void Box(QPainter& p) {
  p.drawPolygon(QPolygonF({QPointF(8, 14), QPointF(18, 9), QPointF(28, 14), QPointF(28, 25),
                           QPointF(18, 30), QPointF(8, 25)}));
  p.drawPolyline(QPolygonF({QPointF(8, 14), QPointF(18, 19), QPointF(28, 14)}));
  p.drawLine(QPointF(18, 19), QPointF(18, 30));
}

// save and restore keep the shift and scale to the box, so the arrow is drawn in tile coordinates;
// scaling applies first, so box x maps to 0.9x - 3, and its right edge 28 lands at 22.2, just left
// of the arrow's start at 22.
void TakeBox(QPainter& p) {
  p.save();
  p.translate(-3, 2);
  p.scale(0.9, 0.9);
  Box(p);
  p.restore();
  p.drawLine(QPointF(22, 10), QPointF(30, 10));
  p.drawPolyline(QPolygonF({QPointF(27, 7), QPointF(30, 10), QPointF(27, 13)}));
}

// The shackle is the upper half of a 12 x 14 ellipse with legs down to y 17 where the body starts;
// the body is filled white, so the keyhole is drawn in the lock page's dark red to stand out on
// it.
void Padlock(QPainter& p) {
  p.drawArc(QRectF(12, 7, 12, 14), 0, 180 * 16);
  p.drawLine(QPointF(12, 14), QPointF(12, 17));
  p.drawLine(QPointF(24, 14), QPointF(24, 17));
  Filled(p);
  p.drawRoundedRect(QRectF(9, 17, 18, 12), 2, 2);
  p.setPen(QPen(kLock[1], 2));
  p.drawLine(QPointF(18, 21), QPointF(18, 25));
}

void Star(QPainter& p, QPointF c, double r) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double rr = (i % 2 == 0) ? r : r * 0.45;
    star << QPointF(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
  }
  // save and restore leave the caller's pen and brush as they were.
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(star);
  p.restore();
}

// The baseline is at y 29 and each bar is 4 wide with a 2-pixel gap from x 9, standing on y 27;
// for {8, 13, 18} the bars start at x 9, 15 and 21 with tops at 19, 14 and 9.
void Bars(QPainter& p, const std::vector<double>& heights) {
  p.drawLine(QPointF(7, 29), QPointF(29, 29));
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  double x = 9;
  for (double h : heights) {
    p.drawRect(QRectF(x, 27 - h, 4, h));
    x += 6;
  }
  p.restore();
}

void Pie(QPainter& p, QRectF r) {
  p.drawEllipse(r);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // Angles are in sixteenths of a degree; the wedge starts at twelve o'clock and the negative span
  // sweeps 110 degrees clockwise.
  p.drawPie(r, 90 * 16, -110 * 16);
  p.restore();
}

void ListLines(QPainter& p, double left) {
  // Four lines at y 11, 16, 21 and 26, each running from left to x 28.
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(left, 11 + i * 5), QPointF(28, 11 + i * 5));
}

void Bell(QPainter& p) {
  QPainterPath bell;
  bell.moveTo(10, 24);
  bell.cubicTo(12, 22, 11, 12, 18, 10);
  bell.cubicTo(25, 12, 24, 22, 26, 24);
  bell.closeSubpath();
  p.drawPath(bell);
  p.drawLine(QPointF(8, 24), QPointF(28, 24));
  p.drawEllipse(QRectF(16, 25, 4, 3));
  p.drawLine(QPointF(18, 8), QPointF(18, 10));
}

// Eight 5 x 6 teeth, rotated 45 degrees apart about the centre, reach from radius 12 in to 6,
// where the 8.5-radius disc covers their inner ends.
void Gear(QPainter& p) {
  const QPointF c(18, 18);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  for (int i = 0; i < 8; ++i) {
    p.save();
    p.translate(c);
    p.rotate(i * 45);
    p.drawRect(QRectF(-2.5, -12, 5, 6));
    p.restore();
  }
  p.drawEllipse(c, 8.5, 8.5);
  // The hole is painted in the settings page's dark colour, so it matches the tile only on a
  // kSetting tile.
  p.setBrush(kSetting[1]);
  p.drawEllipse(c, 3.5, 3.5);
  p.restore();
}

void Bubble(QPainter& p, QRectF r, bool tailLeft) {
  QPainterPath b;
  b.addRoundedRect(r, 4, 4);
  p.drawPath(b);
  // The tail sits 4 pixels in from the left or right corner and dir flips which way it leans; for
  // the tile's bubble 7,8,22,15 with the tail on the left it runs through 11,23, 10,28 and 16,23.
  const double tx = tailLeft ? r.left() + 4 : r.right() - 4;
  const double dir = tailLeft ? 1 : -1;
  p.drawPolyline(QPolygonF({QPointF(tx, r.bottom()), QPointF(tx - dir * 1, r.bottom() + 5),
                            QPointF(tx + dir * 5, r.bottom())}));
}

// The names carry no extension; main appends .png to each.
std::vector<std::pair<const char*, QImage>> ToolbarPictures() {
  return {
      {"pngluckdraw", Icon(kWork, Gift)},
      {"pngrecwater", Icon(kWork, DropAndBolt)},
      {"pngcollar", Icon(kWork, TakeBox)},
      {"pnglock", Icon(kLock, Padlock)},
      {"pngstatluckdraw", Icon(kReport, [](QPainter& p) {
         Bars(p, {8, 13, 18});
         Star(p, QPointF(24, 11), 5);
       })},
      {"pngdetailluckdraw", Icon(kReport, [](QPainter& p) {
         ListLines(p, 15);
         Star(p, QPointF(10, 12), 4);
       })},
      {"pngstatsale", Icon(kReport, [](QPainter& p) {
         p.drawRect(QRectF(9, 7, 18, 22));
         for (int i = 0; i < 3; ++i) p.drawLine(QPointF(13, 13 + i * 5), QPointF(23, 13 + i * 5));
       })},
      {"pngsaleorder", Icon(kReport, [](QPainter& p) { Bars(p, {18, 14, 10, 6}); })},
      {"pngsaledistribute", Icon(kReport, [](QPainter& p) { Pie(p, QRectF(8, 8, 20, 20)); })},
      {"pngstatwater", Icon(kReport, [](QPainter& p) {
         p.drawLine(QPointF(7, 29), QPointF(29, 29));
         p.drawLine(QPointF(7, 29), QPointF(7, 7));
         p.drawPolyline(QPolygonF({QPointF(9, 24), QPointF(15, 17), QPointF(20, 21), QPointF(28, 10)}));
       })},
      {"pngstatcollar", Icon(kReport, [](QPainter& p) {
         Bars(p, {10, 16});
         p.save();
         // Scaling applies first, so the box's corners 8..28 by 9..30 land at 16.8..28.8 by
         // 2.4..15, above and right of the two bars at x 9 and 15.
         p.translate(12, -3);
         p.scale(0.6, 0.6);
         Box(p);
         p.restore();
       })},
      {"pngstatservice", Icon(kReport, [](QPainter& p) {
         p.save();
         // Scaled by 0.8 and shifted, the bell spans x 2.4 to 18.4 with its rim at y 17.2, above
         // and left of the two short bars drawn after it.
         p.translate(-4, -2);
         p.scale(0.8, 0.8);
         Bell(p);
         p.restore();
         Bars(p, {4, 8});
       })},
      {"pngsetgood", Icon(kSetting, [](QPainter& p) {
         p.drawPolygon(QPolygonF({QPointF(9, 14), QPointF(27, 14), QPointF(25, 29), QPointF(11, 29)}));
         p.drawArc(QRectF(13, 7, 10, 12), 0, 180 * 16);
       })},
      {"pngsetcollar", Icon(kSetting, [](QPainter& p) {
         p.save();
         p.translate(-3, 0);
         p.scale(0.9, 0.9);
         Box(p);
         p.restore();
         p.drawLine(QPointF(22, 28), QPointF(30, 20));
       })},
      {"pngsetsong", Icon(kSetting, [](QPainter& p) {
         p.drawLine(QPointF(15, 25), QPointF(15, 9));
         p.drawLine(QPointF(27, 22), QPointF(27, 7));
         p.drawLine(QPointF(15, 9), QPointF(27, 7));
         Filled(p);
         p.drawEllipse(QRectF(9, 22, 6, 5));
         p.drawEllipse(QRectF(21, 19, 6, 5));
       })},
      {"pngbctimer", Icon(kSetting, [](QPainter& p) {
         p.drawEllipse(QRectF(8, 8, 20, 20));
         p.drawLine(QPointF(18, 18), QPointF(18, 11));
         p.drawLine(QPointF(18, 18), QPointF(23, 21));
       })},
      {"pngsetnotice", Icon(kSetting, [](QPainter& p) {
         p.drawPolygon(QPolygonF({QPointF(8, 15), QPointF(14, 15), QPointF(26, 8), QPointF(26, 28),
                                  QPointF(14, 21), QPointF(8, 21)}));
         p.drawLine(QPointF(12, 21), QPointF(14, 28));
       })},
      {"pngserviceset", Icon(kSetting, [](QPainter& p) {
         p.save();
         p.translate(-3, 0);
         Bell(p);
         p.restore();
         // The arc starts at 180 degrees and its negative span sweeps 270 degrees clockwise; the
         // point below it is drawn with the round-capped pen.
         p.drawArc(QRectF(24, 7, 6, 6), 180 * 16, -270 * 16);
         p.drawPoint(QPointF(27, 17));
       })},
      {"pngsetstation", Icon(kSetting, Gear)},
      {"pnghome", Icon(kWeb, [](QPainter& p) {
         p.drawPolyline(QPolygonF({QPointF(7, 18), QPointF(18, 8), QPointF(29, 18)}));
         p.drawPolyline(QPolygonF({QPointF(10, 16), QPointF(10, 28), QPointF(26, 28), QPointF(26, 16)}));
         p.drawRect(QRectF(16, 21, 4, 7));
       })},
      {"pngconsult", Icon(kWeb, [](QPainter& p) {
         Bubble(p, QRectF(7, 8, 22, 15), true);
         for (int i = 0; i < 3; ++i) p.drawPoint(QPointF(13 + i * 5, 15.5));
       })},
      {"pngbbs", Icon(kWeb, [](QPainter& p) {
         Bubble(p, QRectF(6, 7, 16, 11), true);
         Bubble(p, QRectF(14, 17, 16, 10), false);
       })},
      {"pngfeedback", Icon(kWeb, [](QPainter& p) {
         p.drawRect(QRectF(7, 11, 20, 15));
         p.drawPolyline(QPolygonF({QPointF(7, 11), QPointF(17, 19), QPointF(27, 11)}));
         p.drawLine(QPointF(22, 30), QPointF(31, 21));
       })},
  };
}

// ---- lucky draw and lock screen ----

// The draw's start and stop buttons, as toolbar tiles: a green play mark, a red stop square.
QImage DrawStart() {
  // Uses the same two colours as kWork, written out.
  return Tile(QColor(96, 190, 110), QColor(40, 130, 64), [](QPainter& p) {
    Filled(p);
    p.drawPolygon(QPolygonF({QPointF(13, 9), QPointF(28, 18), QPointF(13, 27)}));
  });
}

QImage DrawStop() {
  return Tile(kLock[0], kLock[1], [](QPainter& p) {
    Filled(p);
    p.drawRoundedRect(QRectF(11, 11, 14, 14), 2, 2);
  });
}

// The lock screen's 64 x 64 pictures on the dialog's grey: a padlock with its shackle open
// (setting the password) and shut (locked).
QImage LockPicture(bool Shut) {
  // Both states share this 64 x 64 layout; only the shackle's place and the body colour change.
  QImage img(64, 64, QImage::Format_RGB888);
  img.fill(QColor(0xC9, 0xC9, 0xC9));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = Shut ? QColor(200, 60, 50) : QColor(60, 150, 80);
  p.setPen(QPen(QColor(90, 90, 90), 6, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Shut, the shackle spans x 18 to 46 with both legs down to the body's top at y 30; open, it
  // moves right to 30..58 and up 4, the left leg still reaching y 30 and the right one stopping at
  // 26, short of the body.
  if (Shut) {
    p.drawArc(QRectF(18, 8, 28, 30), 0, 180 * 16);
    p.drawLine(QPointF(18, 23), QPointF(18, 30));
    p.drawLine(QPointF(46, 23), QPointF(46, 30));
  } else {
    p.drawArc(QRectF(30, 4, 28, 30), 0, 180 * 16);
    p.drawLine(QPointF(58, 19), QPointF(58, 26));
    p.drawLine(QPointF(30, 19), QPointF(30, 30));
  }
  // The gradient runs over the body's rows 30 to 60, lighter at the top.
  QLinearGradient g(0, 30, 0, 60);
  g.setColorAt(0, body.lighter(130));
  g.setColorAt(1, body.darker(130));
  p.setPen(QPen(body.darker(160), 1.5));
  p.setBrush(g);
  // The body is drawn after the shackle, so it covers the legs' round ends.
  p.drawRoundedRect(QRectF(10, 30, 44, 30), 5, 5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(QRectF(28.5, 38, 7, 7));
  p.drawRect(QRectF(30.5, 43, 3, 9));
  return img;
}

// ---- song library and settings ----

// The song library window's buttons: a note with a plus or a cross, a folder, two arrows round.
void Note(QPainter& p) {
  // Stem and flag, then a filled head between save and restore so the fill does not spread to the
  // plus or cross each caller draws next.
  p.drawLine(QPointF(14, 25), QPointF(14, 9));
  p.drawLine(QPointF(14, 9), QPointF(22, 12));
  p.save();
  Filled(p);
  p.drawEllipse(QRectF(8, 22, 6, 5));
  p.restore();
}

std::vector<std::pair<const char*, QImage>> SongLibraryPictures() {
  return {
      {"songadd", Icon(kSetting, [](QPainter& p) {
         Note(p);
         p.drawLine(QPointF(24, 17), QPointF(24, 29));
         p.drawLine(QPointF(18, 23), QPointF(30, 23));
       })},
      {"songdelete", Icon(kSetting, [](QPainter& p) {
         Note(p);
         p.drawLine(QPointF(20, 19), QPointF(29, 28));
         p.drawLine(QPointF(29, 19), QPointF(20, 28));
       })},
      {"songfolder", Icon(kSetting, [](QPainter& p) {
         p.drawPolygon(QPolygonF({QPointF(7, 11), QPointF(15, 11), QPointF(17, 14), QPointF(29, 14),
                                  QPointF(29, 27), QPointF(7, 27)}));
         p.drawLine(QPointF(7, 17), QPointF(29, 17));
       })},
      {"songreload", Icon(kSetting, [](QPainter& p) {
         // Two 150-degree arcs leave 30-degree gaps at 0..30 and 180..210, where the two
         // arrowheads are drawn.
         p.drawArc(QRectF(9, 9, 18, 18), 30 * 16, 150 * 16);
         p.drawArc(QRectF(9, 9, 18, 18), 210 * 16, 150 * 16);
         p.drawPolyline(QPolygonF({QPointF(22, 8), QPointF(25.5, 11), QPointF(21, 13)}));
         p.drawPolyline(QPolygonF({QPointF(14, 28), QPointF(10.5, 25), QPointF(15, 23)}));
       })},
  };
}

// The settings window's small flat buttons (16 x 16 on the window's grey): an open folder to
// pick a prompt file and a loudspeaker to try it.
QImage SpeedPick() {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 100, 20), 1));
  p.setBrush(QColor(245, 200, 90));
  p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5.5), QPointF(13.5, 5.5),
                           QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
  // The lighter front flap is drawn over the folder's back to show it open.
  p.setBrush(QColor(250, 220, 130));
  p.drawPolygon(QPolygonF({QPointF(3.5, 8.5), QPointF(15, 8.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
  return img;
}

QImage SpeedPlay() {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 110, 190));
  p.drawPolygon(QPolygonF({QPointF(1.5, 5.5), QPointF(5, 5.5), QPointF(9, 2), QPointF(9, 14), QPointF(5, 10.5),
                           QPointF(1.5, 10.5)}));
  p.setPen(QPen(QColor(40, 110, 190), 1.3));
  p.setBrush(Qt::NoBrush);
  // Both arcs run from -60 to 60 degrees, centred on the right side, as sound waves beside the
  // speaker.
  p.drawArc(QRectF(7, 5, 6, 6), -60 * 16, 120 * 16);
  p.drawArc(QRectF(6, 2.5, 9, 11), -60 * 16, 120 * 16);
  return img;
}

// The format follows the extension: any name not ending in .png is written as BMP after conversion
// to RGB888, 24-bit; the resource list gets the entry only after the write succeeds, and the error
// names the file without its folder.
bool Save(const QString& folder, const QString& file, const QImage& image, QTextStream& qrc) {
  const bool png = file.endsWith(QStringLiteral(".png"));
  const QImage out = png ? image : image.convertToFormat(QImage::Format_RGB888);
  if (!out.save(folder + "/" + file, png ? "PNG" : "BMP")) {
    std::fprintf(stderr, "station_picture_generator: cannot write %s\n", qPrintable(file));
    return false;
  }
  qrc << "    <file>" << file << "</file>\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: station_picture_generator <output folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // If the folder cannot be made, the open below fails and main returns 1.
  QDir().mkpath(out);

  QFile qrcFile(out + "/cvstationpictures.qrc");
  // Truncate makes each run replace the old list rather than append to it.
  if (!qrcFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream qrc(&qrcFile);
  // Every file listed below is reached under the /cvstation prefix.
  qrc << "<RCC>\n  <qresource prefix=\"/cvstation\">\n";
  const std::vector<std::pair<const char*, QImage>> bitmaps = {
      {"listheader", ListHeader()},
      {"toolbarseparator", ToolbarSeparator()},
      {"songplaying", SongPlaying()},
      {"songpaused", SongPaused()},
  };
  for (const auto& [name, image] : bitmaps)
    if (!Save(out, QString::fromLatin1(name) + ".bmp", image, qrc)) return 1;
  // The || chain stops at the first save that fails, so later pictures are not written.
  if (!Save(out, "lockopen.bmp", LockPicture(false), qrc) || !Save(out, "lockclosed.bmp", LockPicture(true), qrc) ||
      !Save(out, "pngstart.png", DrawStart(), qrc) || !Save(out, "pngstop.png", DrawStop(), qrc))
    return 1;
  if (!Save(out, "hoverframe.png", HoverFrame(), qrc)) return 1;
  if (!Save(out, "listadd.png", ListAdd(), qrc)) return 1;
  // ToolbarPictures paints every tile before the first of them is saved.
  for (const auto& [name, image] : ToolbarPictures())
    if (!Save(out, QString::fromLatin1(name) + ".png", image, qrc)) return 1;
  for (const auto& [name, image] : SongLibraryPictures())
    if (!Save(out, QString::fromLatin1(name) + ".png", image, qrc)) return 1;
  if (!Save(out, "speedpick.png", SpeedPick(), qrc) || !Save(out, "speedplay.png", SpeedPlay(), qrc)) return 1;
  // The stream is flushed and the file closed when both leave scope at the return, the stream
  // first since it was declared after the file.
  qrc << "  </qresource>\n</RCC>\n";
  return 0;
}
