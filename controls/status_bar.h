#pragma once
// Status line of the station's main window: panel texts left to right with a small separator
// picture between them. It paints no background, so it shows over the window's painted frame.
//
// Main (GUI) thread only. A child widget owned by its parent.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace cv {

struct TStatusLayout {
  std::vector<int> TextX;       // x of each panel's text
  std::vector<int> SeparatorX;  // x of the separator before panel i + 1
};
// Texts start at leftPixel; before every panel but the first come spacePixel, a separator
// `separatorWidth` wide and spacePixel again.
TStatusLayout StatusBarLayout(const std::vector<int>& textWidths, int leftPixel, int spacePixel,
                              int separatorWidth = 3);

}  // namespace cv

class TXWStatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit TXWStatusBar(QWidget* parent = nullptr);

  int LeftPixel() const { return FLeftPixel; }
  void SetLeftPixel(int v) { FLeftPixel = v, update(); }
  int SpacePixel() const { return FSpacePixel; }
  void SetSpacePixel(int v) { FSpacePixel = v, update(); }

  // Replaces one panel's text when the index is in range; repaints in every case.
  void SetPanelText(int index, const QString& text);
  QString PanelText(int index) const { return FPanels.value(index); }
  // All panel texts, one per line.
  QString Text() const;
  void SetText(const QString& text);
  // All panel texts as comma text.
  QString CommaText() const;
  void SetCommaText(const QString& text);
  int Count() const { return int(FPanels.size()); }
  // Appends empty panels or drops the last ones (a negative value empties the list); no
  // repaint when the count is already `value`.
  void SetCount(int value);

  uint32_t FontColor() const { return FFontColor; }
  void SetFontColor(uint32_t c) { FFontColor = c, update(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage FSeparatorBitmap;
  QStringList FPanels;
  int FLeftPixel = 10;
  int FSpacePixel = 10;
  uint32_t FFontColor = 0xE2E2E2;
};
