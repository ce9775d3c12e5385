#pragma once
// TRollLabel: a set of text lines scrolling upwards one pixel every 150 ms,
// starting over with the first line when the last has passed. The seat's main
// window shows the station's notices in it. Each tick draws the lines into an
// off-screen picture which the paint event copies, so the label never
// flickers.
//
// User-interface thread only. A child widget owned by its parent; it owns its
// timer.

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <vector>

class QTimer;

class TRollLabel : public QWidget {
  Q_OBJECT

 public:
  explicit TRollLabel(QWidget* Parent = nullptr);

  // Gap in pixels above each line (10 at first).
  int Space = 10;
  // Margin in pixels left and right of the text.
  int LineLeft = 0;
  QColor Color = QColor(230, 230, 230);
  QColor FontColor = QColor(0, 100, 0);

  int Size() const { return FSize; }
  // Lines visible at once; lays the slots out again and sets the height.
  void SetSize(int Value);
  // Replaces the entry at LineCount or appends; the first line since Clear
  // starts the scroll from the top.
  void AddLine(const QString& Text);
  // Empties the lines and blanks the label: nothing scrolls, and nothing of
  // the old lines stays on screen, until the next AddLine.
  void Clear();
  // One step of the scroll (the timer's work): draws, then moves every slot
  // up one pixel. Nothing happens while there are no lines.
  void Tick();

  const QStringList& Lines() const { return FLines; }
  int LineCount() const { return FLineCount; }
  int LineHeight() const { return FLineHeight; }
  int BottomPos() const { return FBottomPos; }
  // Top of each line slot, top slot first (Size + 1 entries).
  const std::vector<int>& Positions() const { return FPositions; }
  // The picture of the last tick (null before the first).
  const QImage& Frame() const { return FFrame; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QTimer* FTimer;
  int FSize = 0;
  int FLineHeight = 0;
  int FBottomPos = 0;
  QStringList FLines;
  int FLineCount = 0;
  std::vector<int> FPositions;
  QImage FFrame;
};
