/*
 * Scrolls text lines upward in a widget of fixed height. A 150 ms timer calls Tick, which paints
 * the first Size + 1 lines into an off-screen image at the slot tops held in FPositions and then
 * moves every slot up one pixel; paintEvent only copies that image. When the top slot has left the
 * widget, its line moves to the end of the list and a fresh slot enters at FBottomPos, so the
 * lines cycle. Tick draws nothing until SetSize has built FPositions, which AddLine does for the
 * first line.
 */
#include "seat/windows/roll_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include "desktop/error_boundary.h"

TRollLabel::TRollLabel(QWidget* Parent) : QWidget(Parent), FTimer(new QTimer(this)) {
  resize(100, height());
  // paintEvent covers every pixel with the frame or Color, so Qt need not erase the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FTimer->setInterval(150);
  cv::GuardedConnect(FTimer, &QTimer::timeout, this, &TRollLabel::Tick);
  FTimer->start();
}

void TRollLabel::SetSize(int Value) {
  if (Value < 0) Value = 0;
  if (Value <= FSize && FLineCount < Value)
    while (FLines.size() > Value + 1) FLines.removeLast();
  FSize = Value;
  while (FLines.size() < FSize + 1) FLines.append(QString());
  FLineHeight = QFontMetrics(font()).height();
  FPositions.assign(static_cast<size_t>(FSize) + 1, 0);
  // With Space 10, a line height of 16 and Size 2, the slots start at 10, 36 and 62, and the
  // height set below is 2*16 + 3*10 = 62.
  for (int i = 0; i <= FSize; ++i) FPositions[static_cast<size_t>(i)] = Space + i * (FLineHeight + Space);
  FBottomPos = FPositions.back();
  // The extra slot starts at this height, just below the visible area, so its line scrolls in from
  // the bottom edge.
  setFixedHeight(FSize * FLineHeight + (FSize + 1) * Space);
}

void TRollLabel::AddLine(const QString& Text) {
  if (FLineCount < FLines.size())
    FLines[FLineCount] = Text;
  else
    FLines.append(Text);
  if (FLineCount == 0) SetSize(FSize);
  ++FLineCount;
}

void TRollLabel::Clear() {
  FLines.clear();
  FLineCount = 0;
  FFrame = QImage();
  update();
}

void TRollLabel::Tick() {
  if (FLineCount <= 0 || FPositions.empty()) return;
  QImage frame(size(), QImage::Format_RGB32);
  frame.fill(Color);
  {
    QPainter p(&frame);
    p.setFont(font());
    p.setPen(FontColor);
    for (int i = 0; i <= FSize && i < FLines.size(); ++i) {
      const QRect r(LineLeft, FPositions[static_cast<size_t>(i)], width() - 2 * LineLeft, FLineHeight);
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FLines[i]);
    }
  }
  FFrame = std::move(frame);
  update();
  for (int& pos : FPositions) --pos;
  // The test passes only once the top slot's last pixel row is above y = 0.
  if (FPositions.front() + FLineHeight < 1) {
    FLines.append(FLines.takeFirst());
    FPositions.erase(FPositions.begin());
    FPositions.push_back(FBottomPos);
  }
}

void TRollLabel::paintEvent(QPaintEvent*) {
  cv::Guarded([&] {
    QPainter p(this);
    if (FFrame.isNull())
      p.fillRect(rect(), Color);
    else
      p.drawImage(0, 0, FFrame);
  });
}
