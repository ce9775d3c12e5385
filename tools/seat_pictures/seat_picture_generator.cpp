// Draws the seat's pictures at build time.
// Usage: seat_picture_generator <resource folder> <program folder>
//   resource folder: the pictures compiled into the seat program (built-in skin, caption buttons,
//   grid header, playing mark, tray icon, placeholder) and the resource list naming them;
//   program folder: the files a seat keeps beside the program (Pic/NoPic.jpg, the call-problem
//   menu background Sub.bmp and one badge per promotion of the goods catalogue).
// Run with the offscreen platform: the badges carry Chinese text.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

void VGradient(QPainter& p, const QRect& r, QColor top, QColor bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(r, g);
}

// The built-in skin, 200 x 150: a blue top band behind the welcome text and the panel buttons
// (rows 0-81), the light inside, and a blue bottom band under the panels (rows 123-149) for the
// version. The slices the skin cuts are 115 | 30 | 55 columns and 90 | 25 | 35 rows.
QImage CltSkin() {
  QImage img(200, 150, QImage::Format_RGB888);
  img.fill(QColor(230, 230, 230));
  QPainter p(&img);
  VGradient(p, QRect(0, 0, 200, 48), QColor(58, 110, 180), QColor(34, 78, 146));
  VGradient(p, QRect(0, 48, 200, 34), QColor(34, 78, 146), QColor(70, 124, 192));
  p.fillRect(QRect(0, 82, 200, 1), QColor(40, 72, 120));
  VGradient(p, QRect(0, 123, 200, 27), QColor(70, 124, 192), QColor(34, 78, 146));
  p.fillRect(QRect(0, 122, 200, 1), QColor(40, 72, 120));
  // A lighter sheen across the top left, where the welcome text stands.
  VGradient(p, QRect(0, 0, 115, 6), QColor(120, 164, 220), QColor(58, 110, 180));
  p.setPen(QColor(24, 52, 96));
  p.drawRect(0, 0, 199, 149);
  p.end();
  return img;
}

// Caption buttons, 18 x 16: a glyph on the band's colour, a lighter box when hot.
QImage CaptionButton(bool close, bool hot) {
  QImage img(18, 16, QImage::Format_RGB888);
  img.fill(hot ? (close ? QColor(214, 64, 52) : QColor(92, 146, 214)) : QColor(42, 88, 156));
  QPainter p(&img);
  p.setPen(QColor(20, 44, 84));
  p.drawRect(0, 0, 17, 15);
  p.setPen(QPen(QColor(255, 255, 255), 2));
  if (close) {
    p.drawLine(5, 4, 12, 11);
    p.drawLine(12, 4, 5, 11);
  } else {
    p.drawLine(5, 11, 12, 11);
  }
  p.end();
  return img;
}

QImage Strip(int w, int h, QColor top, QColor bottom) {
  QImage img(w, h, QImage::Format_RGB888);
  QPainter p(&img);
  VGradient(p, img.rect(), top, bottom);
  p.end();
  return img;
}

// The mark of the song now playing: a green triangle pointing right, 6 x 9.
QImage PlayingMark() {
  QImage img(6, 9, QImage::Format_RGB888);
  img.fill(QColor(230, 230, 230));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 150, 0));
  p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(6, 4.5), QPointF(0, 9)}));
  p.end();
  return img;
}

// A bell on a transparent ground: the tray icon (32 x 32) and the call button's picture.
QImage Bell(int size, QColor body) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(QColor(0, 0, 0, 0));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size / 32.0;
  QPainterPath bell;
  bell.moveTo(16 * s, 4 * s);
  bell.cubicTo(8 * s, 4 * s, 8 * s, 12 * s, 8 * s, 18 * s);
  bell.lineTo(5 * s, 24 * s);
  bell.lineTo(27 * s, 24 * s);
  bell.lineTo(24 * s, 18 * s);
  bell.cubicTo(24 * s, 12 * s, 24 * s, 4 * s, 16 * s, 4 * s);
  p.setPen(QPen(body.darker(160), 1.2 * s));
  p.setBrush(body);
  p.drawPath(bell);
  p.drawEllipse(QPointF(16 * s, 26.5 * s), 3 * s, 3 * s);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawEllipse(QPointF(12.5 * s, 12 * s), 1.6 * s, 3.6 * s);
  p.end();
  return img;
}

// The goods picture shown when a good has none, 110 x 110.
QImage NoPicture() {
  QImage img(110, 110, QImage::Format_RGB888);
  img.fill(QColor(246, 246, 246));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 200, 200), 1));
  p.drawRect(0, 0, 109, 109);
  // A shopping bag.
  p.setPen(QPen(QColor(170, 170, 170), 3));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(41, 26, 28, 26), 0, 180 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(196, 196, 196));
  p.drawRoundedRect(QRectF(30, 40, 50, 44), 4, 4);
  p.setBrush(QColor(246, 246, 246));
  p.drawEllipse(QPointF(43, 50), 2.5, 2.5);
  p.drawEllipse(QPointF(67, 50), 2.5, 2.5);
  p.end();
  return img;
}

// Background of the call-problem menu items: rows 0-23 a normal item, rows 24-47 the selected one.
QImage MenuBackground() {
  QImage img(160, 48, QImage::Format_RGB888);
  QPainter p(&img);
  VGradient(p, QRect(0, 0, 160, 24), QColor(252, 252, 252), QColor(232, 236, 242));
  p.fillRect(QRect(0, 23, 160, 1), QColor(214, 220, 230));
  VGradient(p, QRect(0, 24, 160, 24), QColor(84, 142, 214), QColor(42, 96, 172));
  p.end();
  return img;
}

// A promotion badge: its text in white on a coloured label, 72 x 22.
QImage Badge(const QString& text, QColor color) {
  QImage img(72, 22, QImage::Format_RGB888);
  img.fill(QColor(230, 230, 230));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(0.5, 0.5, 71, 21), 5, 5);
  QFont f(QStringLiteral("WenQuanYi Micro Hei"));
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(img.rect(), Qt::AlignCenter, text);
  p.end();
  return img;
}

bool Save(const QImage& img, const QString& path, const char* format) {
  const QImage out = img.hasAlphaChannel() ? img : img.convertToFormat(QImage::Format_RGB888);
  if (out.save(path, format)) return true;
  std::fprintf(stderr, "seat_picture_generator: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: seat_picture_generator <resource folder> <program folder>\n");
    return 2;
  }
  const QString res = QString::fromLocal8Bit(argv[1]);
  const QString prog = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(res);
  QDir().mkpath(prog + "/Pic");

  const std::vector<std::pair<const char*, QImage>> resources = {
      {"xwCltSkin.bmp", CltSkin()},
      {"close.bmp", CaptionButton(true, false)},
      {"close_hot.bmp", CaptionButton(true, true)},
      {"min.bmp", CaptionButton(false, false)},
      {"min_hot.bmp", CaptionButton(false, true)},
      {"gridhead.bmp", Strip(4, 24, QColor(250, 250, 250), QColor(206, 214, 226))},
      {"playing.bmp", PlayingMark()},
      {"tray.png", Bell(32, QColor(250, 190, 40))},
      {"callbell.png", Bell(72, QColor(250, 190, 40))},
      {"nopic.jpg", NoPicture()},
  };
  QFile qrc(res + "/seatpictures.qrc");
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream qs(&qrc);
  qs << "<RCC>\n  <qresource prefix=\"/seatpictures\">\n";
  for (const auto& [name, image] : resources) {
    const QString file = QString::fromLatin1(name);
    const char* format = file.endsWith(".jpg") ? "JPG" : file.endsWith(".png") ? "PNG" : "BMP";
    if (!Save(image, res + "/" + file, format)) return 1;
    qs << "    <file>" << file << "</file>\n";
  }
  qs << "  </qresource>\n</RCC>\n";
  qrc.close();

  if (!Save(NoPicture(), prog + "/Pic/NoPic.jpg", "JPG")) return 1;
  if (!Save(MenuBackground(), prog + "/Sub.bmp", "BMP")) return 1;
  // The promotions the goods catalogue offers.
  const std::vector<std::pair<QString, QColor>> badges = {
      {QStringLiteral("购买有送"), QColor(230, 96, 20)},  {QStringLiteral("充值有送"), QColor(40, 140, 60)},
      {QStringLiteral("正在打折"), QColor(214, 40, 40)},  {QStringLiteral("热销商品"), QColor(236, 60, 96)},
      {QStringLiteral("新到商品"), QColor(30, 120, 210)},
  };
  for (const auto& [text, color] : badges)
    if (!Save(Badge(text, color), prog + "/" + text + ".bmp", "BMP")) return 1;
  return 0;
}
