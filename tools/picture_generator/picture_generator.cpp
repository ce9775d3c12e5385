// Draws the skinned controls' pictures and the resource list that compiles them in.
// Usage: picture_generator <output folder>
// Every picture is a 24-bit BMP of the size its control expects; the look is flat shapes and
// vertical gradients only, so that tiles repeat without seams.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Each channel moves linearly from a (t = 0) to b (t = 1) and is truncated: reds 0 and 201 at t =
// 0.5 give 100.
QColor Mix(QColor a, QColor b, double t) {
  return QColor(int(a.red() + (b.red() - a.red()) * t), int(a.green() + (b.green() - a.green()) * t),
                int(a.blue() + (b.blue() - a.blue()) * t));
}

void VGradient(QImage& img, int x0, int y0, int x1, int y1, QColor top, QColor bottom) {
  for (int y = y0; y < y1; ++y) {
    // t is 0 on the first row and exactly 1 on the last, so both end colours appear; for rows
    // 0..23, row 23 has t = 23/23. A one-row band takes the top colour. There is no clipping here,
    // so callers pass in-range rectangles.
    const double t = (y1 - y0 > 1) ? double(y - y0) / (y1 - y0 - 1) : 0.0;
    const QRgb c = Mix(top, bottom, t).rgb();
    for (int x = x0; x < x1; ++x) img.setPixel(x, y, c);
  }
}

// Pixels outside the image are skipped, so a box may overhang the edges.
void Box(QImage& img, int x, int y, int w, int h, QColor c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (i >= 0 && j >= 0 && i < img.width() && j < img.height()) img.setPixel(i, j, c.rgb());
}

enum Glyph { gMin, gMax, gClose };

// A caption button glyph in a 16 x 15 (or 16 x 14) box whose top-left corner is (x, y).
void DrawGlyph(QImage& img, int x, int y, int h, Glyph g, QColor back, QColor edge, QColor ink) {
  Box(img, x, y, 16, h, back);
  Box(img, x, y, 16, 1, edge);
  Box(img, x, y + h - 1, 16, 1, edge);
  Box(img, x, y, 1, h, edge);
  Box(img, x + 15, y, 1, h, edge);
  const int cy = y + h / 2;
  switch (g) {
    case gMin:
      Box(img, x + 4, cy + 2, 8, 2, ink);
      break;
    case gMax:
      Box(img, x + 4, cy - 4, 8, 2, ink);
      Box(img, x + 4, cy - 4, 1, 8, ink);
      Box(img, x + 11, cy - 4, 1, 8, ink);
      Box(img, x + 4, cy + 3, 8, 1, ink);
      break;
    case gClose:
      for (int i = 0; i < 8; ++i) {
        Box(img, x + 4 + i, cy - 4 + i, 1, 1, ink);
        Box(img, x + 5 + i, cy - 4 + i, 1, 1, ink);
        Box(img, x + 11 - i, cy - 4 + i, 1, 1, ink);
        Box(img, x + 12 - i, cy - 4 + i, 1, 1, ink);
      }
      break;
  }
}

// left, top, bottom and right are the slice widths cut from the frame picture; threeButtons adds
// minimise and maximise to the close box.
struct FrameLook {
  int left, top, bottom, right;  // slice sizes
  QColor barTop, barBottom, edge, bottomBand, outline;
  bool threeButtons;
  int closeBottom;  // last row of the caption boxes
  QColor buttonBack, buttonInk;
};

// 121 x 101 frame: caption band on top, edges, bottom band; the caption boxes' normal look sits
// in the top-right corner where a window's right edge puts them.
QImage Frame(const FrameLook& f) {
  // The drawing order matters: edge fill, caption gradient on rows 0..23, a fade to the edge
  // colour on rows 24..top−1, the bottom band, then the outline over all of it. The boxes run from
  // row 6 to closeBottom, so h = 15 for closeBottom 20 and 14 for 19; they start at x 100, and
  // with three buttons at 82 and 64 too.
  const int W = 121, H = 101;
  QImage img(W, H, QImage::Format_RGB888);
  img.fill(f.edge);
  VGradient(img, 0, 0, W, 24, f.barTop, f.barBottom);
  VGradient(img, 0, 24, W, f.top, f.barBottom, f.edge);
  VGradient(img, 0, H - f.bottom, W, H, f.edge, f.bottomBand);
  Box(img, 0, 0, W, 1, f.outline);
  Box(img, 0, H - 1, W, 1, f.outline);
  Box(img, 0, 0, 1, H, f.outline);
  Box(img, W - 1, 0, 1, H, f.outline);
  const int h = f.closeBottom - 6 + 1;
  if (f.threeButtons) {
    DrawGlyph(img, W - 57, 6, h, gMin, f.buttonBack, f.outline, f.buttonInk);
    DrawGlyph(img, W - 39, 6, h, gMax, f.buttonBack, f.outline, f.buttonInk);
  }
  DrawGlyph(img, W - 21, 6, h, gClose, f.buttonBack, f.outline, f.buttonInk);
  return img;
}

// 18 x 16 hover picture: laid one pixel up and left of its box.
QImage Hover(Glyph g, QColor back, QColor edge, QColor ink) {
  // The 16 x 14 glyph at (1, 1) leaves a one-pixel ring of the edge colour around it.
  QImage img(18, 16, QImage::Format_RGB888);
  img.fill(edge);
  DrawGlyph(img, 1, 1, 14, g, back, edge, ink);
  return img;
}

QImage Strip(int w, int h, QColor top, QColor bottom) {
  QImage img(w, h, QImage::Format_RGB888);
  VGradient(img, 0, 0, w, h, top, bottom);
  return img;
}

// Page caption backgrounds: rounded at the top, three-sliceable (5 | 5 | 5 columns).
QImage PageTab(QColor top, QColor bottom, QColor edge, QColor around) {
  // The 3 x 3 corners take the surrounding colour, and two edge pixels per corner step the outline
  // round.
  QImage img = Strip(15, 28, top, bottom);
  Box(img, 0, 3, 1, 25, edge);
  Box(img, 14, 3, 1, 25, edge);
  Box(img, 3, 0, 9, 1, edge);
  Box(img, 0, 0, 3, 3, around);
  Box(img, 12, 0, 3, 3, around);
  Box(img, 1, 2, 1, 1, edge);
  Box(img, 2, 1, 1, 1, edge);
  Box(img, 13, 2, 1, 1, edge);
  Box(img, 12, 1, 1, 1, edge);
  return img;
}

// A dark line and a light line, 16 px tall with 2 px above and below; the third column stays
// plain.
QImage Separator() {
  QImage img(3, 20, QImage::Format_RGB888);
  img.fill(QColor(112, 112, 112));
  Box(img, 0, 2, 1, 16, QColor(70, 70, 70));
  Box(img, 1, 2, 1, 16, QColor(150, 150, 150));
  return img;
}

}  // namespace

// Exits 2 on wrong usage, 1 when the list or a picture cannot be written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_generator <output folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // The result is not checked; a folder that cannot be made shows up as a failed write.
  QDir().mkpath(out);

  const QColor dark(112, 112, 112), light(201, 201, 201);
  // The fields go in FrameLook order: slices left, top, bottom, right, then colours, threeButtons,
  // closeBottom and the box colours.
  const FrameLook dialog{28, 32, 55, 21, QColor(74, 118, 178), QColor(46, 84, 140), light,
                         QColor(185, 185, 185), QColor(38, 60, 96), false, 20,
                         QColor(92, 136, 196), QColor(240, 240, 240)};
  // tool keeps dialog's slices and single close box and changes only the caption colours, outline
  // and box fill.
  FrameLook tool = dialog;
  tool.barTop = QColor(96, 110, 130);
  tool.barBottom = QColor(62, 74, 92);
  tool.outline = QColor(44, 52, 64);
  tool.buttonBack = QColor(110, 124, 146);
  const FrameLook sizeable{10, 53, 30, 60, QColor(74, 118, 178), QColor(46, 84, 140), light,
                           QColor(185, 185, 185), QColor(38, 60, 96), true, 19,
                           QColor(92, 136, 196), QColor(240, 240, 240)};
  const FrameLook main{10, 53, 30, 60, QColor(88, 88, 88), QColor(64, 64, 64), dark,
                       QColor(84, 84, 84), QColor(40, 40, 40), true, 19, QColor(96, 96, 96),
                       QColor(226, 226, 226)};
  const QColor hotBack(230, 120, 60), hotEdge(150, 60, 20), hotInk(255, 255, 255);
  const QColor hotBackMain(150, 150, 150), hotEdgeMain(40, 40, 40);

  // Each name becomes <name>.bmp and a resource under the /cvpictures prefix.
  const std::vector<std::pair<const char*, QImage>> pictures = {
      {"xwdialog", Frame(dialog)},
      {"xwtool", Frame(tool)},
      {"xwsizeable", Frame(sizeable)},
      {"xwskinformmain", Frame(main)},
      {"min1", Hover(gMin, hotBack, hotEdge, hotInk)},
      {"max1", Hover(gMax, hotBack, hotEdge, hotInk)},
      {"ext1", Hover(gClose, QColor(220, 60, 50), hotEdge, hotInk)},
      {"min", Hover(gMin, hotBackMain, hotEdgeMain, hotInk)},
      {"max", Hover(gMax, hotBackMain, hotEdgeMain, hotInk)},
      {"ext", Hover(gClose, QColor(200, 56, 48), hotEdgeMain, hotInk)},
      {"a", Strip(4, 80, QColor(236, 236, 236), QColor(196, 196, 196))},
      {"b", PageTab(QColor(250, 250, 250), QColor(236, 236, 236), QColor(70, 70, 70), dark)},
      {"c", PageTab(QColor(150, 150, 150), QColor(124, 124, 124), QColor(80, 80, 80), dark)},
      {"d", Strip(10, 28, QColor(255, 255, 255), QColor(228, 232, 238))},
      {"sb", Separator()},
      {"n", Strip(4, 20, QColor(236, 242, 250), QColor(196, 212, 234))},
  };

  QFile qrc(out + "/cvpictures.qrc");
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream qs(&qrc);
  qs << "<RCC>\n  <qresource prefix=\"/cvpictures\">\n";
  for (const auto& [name, image] : pictures) {
    const QString file = QString::fromLatin1(name) + ".bmp";
    // Every builder already makes RGB888 images; the conversion pins the 24-bit format that the
    // BMP writer sees.
    if (!image.convertToFormat(QImage::Format_RGB888).save(out + "/" + file, "BMP")) {
      std::fprintf(stderr, "picture_generator: cannot write %s\n", qPrintable(file));
      return 1;
    }
    // An entry is listed only after its picture is saved.
    qs << "    <file>" << file << "</file>\n";
  }
  qs << "  </qresource>\n</RCC>\n";
  // qs is destroyed before qrc, so the stream's buffer is flushed into the file before the file
  // closes.
  return 0;
}
