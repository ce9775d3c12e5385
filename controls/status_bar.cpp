/*
 * Paints panel texts in a row with a separator picture between neighbours; StatusBarLayout works
 * out the positions from text widths measured at each paint. Panels are held as a string list that
 * can be set one at a time, as lines or as comma text.
 */
#include "controls/status_bar.h"

#include <QPainter>

#include "protocol/string_list.h"
#include "controls/skin_pictures.h"

namespace cv {

// E.g. widths {50, 30}, leftPixel 10, spacePixel 10 and separator 3 give text at 10, a separator
// at 70 and text at 83. No widths give empty lists.
TStatusLayout StatusBarLayout(const std::vector<int>& textWidths, int leftPixel, int spacePixel,
                              int separatorWidth) {
  TStatusLayout l;
  int x = leftPixel;
  for (size_t i = 0; i < textWidths.size(); ++i) {
    if (i > 0) {
      x += spacePixel;
      l.SeparatorX.push_back(x);
      x += separatorWidth + spacePixel;
    }
    l.TextX.push_back(x);
    x += textWidths[i];
  }
  return l;
}

// The panels travel as the same comma text as the seats' list rows.
static QString ToCommaText(const QStringList& items) {
  std::vector<std::string> fields;
  fields.reserve(size_t(items.size()));
  for (const QString& s : items) fields.push_back(s.toStdString());
  return QString::fromStdString(cv::JoinCommaText(fields));
}

static QStringList FromCommaText(const QString& text) {
  QStringList items;
  for (const std::string& f : cv::SplitCommaText(text.toStdString())) items << QString::fromStdString(f);
  return items;
}

}  // namespace cv

TXWStatusBar::TXWStatusBar(QWidget* parent) : QWidget(parent) {
  FSeparatorBitmap = cv::LoadPicture("SB");
  // The height follows the separator picture, or 20 without one.
  resize(100, FSeparatorBitmap.isNull() ? 20 : FSeparatorBitmap.height());
}

void TXWStatusBar::SetPanelText(int index, const QString& text) {
  if (index >= 0 && index < Count()) FPanels[index] = text;
  update();
}

QString TXWStatusBar::Text() const {
  QString s;
  // Every panel ends with a newline, which SetText drops again on the way back.
  for (const QString& p : FPanels) s += p + '\n';
  return s;
}

void TXWStatusBar::SetText(const QString& text) {
  // A carriage return before each line feed is removed; an empty text leaves no panels.
  FPanels = text.split('\n');
  for (QString& p : FPanels)
    if (p.endsWith('\r')) p.chop(1);
  // A final line break ends the last line rather than starting an empty one.
  if (!FPanels.isEmpty() && FPanels.back().isEmpty()) FPanels.removeLast();
  update();
}

QString TXWStatusBar::CommaText() const { return cv::ToCommaText(FPanels); }

void TXWStatusBar::SetCommaText(const QString& text) {
  FPanels = cv::FromCommaText(text);
  update();
}

void TXWStatusBar::SetCount(int value) {
  if (value == Count()) return;
  while (Count() > value && !FPanels.isEmpty()) FPanels.removeLast();
  while (Count() < value) FPanels.append(QString());
  update();
}

void TXWStatusBar::paintEvent(QPaintEvent*) {
  if (FPanels.isEmpty()) return;
  QPainter p(this);
  p.setFont(font());
  p.setPen(cv::ColorFromTColor(FFontColor));
  const QFontMetrics fm(font());
  const int h = height();
  // This is the top of the font box, vertically centred; adding ascent gives the baseline.
  const int y = (h - fm.height()) / 2;
  std::vector<int> widths;
  for (const QString& s : FPanels) widths.push_back(fm.horizontalAdvance(s));
  // Without a picture the layout still reserves 3 pixels, though CopyRect then draws nothing.
  const int sepWidth = FSeparatorBitmap.isNull() ? 3 : FSeparatorBitmap.width();
  const cv::TStatusLayout l = cv::StatusBarLayout(widths, FLeftPixel, FSpacePixel, sepWidth);
  for (int x : l.SeparatorX)
    cv::CopyRect(p, {x, 0, x + sepWidth, h}, FSeparatorBitmap,
                 {0, 0, FSeparatorBitmap.width(), FSeparatorBitmap.height()});
  for (int i = 0; i < Count(); ++i) p.drawText(QPoint(l.TextX[size_t(i)], y + fm.ascent()), FPanels[i]);
}
