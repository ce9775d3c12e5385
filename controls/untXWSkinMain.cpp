/*
 * Sets up the main window's skinned frame bar. The constructor loads the frame metrics, the frame
 * picture, the hot button pictures and a grey colour. BoxReleased turns a released caption button
 * into minimising the application, restoring the host or closing it. PaintCaption draws the host's
 * title in bold.
 */
#include "untXWSkinMain.h"

#include <QPainter>

namespace cv {

TFrameMetrics SkinFormMainMetrics() {
  TFrameMetrics m;
  m.FrameLeft = 10, m.FrameTop = 53, m.FrameBottom = 30, m.FrameRight = 60;
  m.MinButtonRect = {57, 6, 42, 19};
  m.MaxButtonRect = {39, 6, 24, 19};
  m.CloseButtonRect = {21, 6, 6, 19};
  m.CaptionTextRect = {5, 5, 0, 19};
  m.ThreeButtons = true;
  return m;
}

// Centres the text on the host's full width: a host 400 wide and text 100 wide give (400 - 100) /
// 2 = 150, and text wider than the host gives a negative left.
int MainCaptionLeft(int hostWidth, int textWidth) { return (hostWidth - textWidth) / 2; }

}  // namespace cv

TXWSkinFormMain::TXWSkinFormMain(QWidget* host) : cv::TSkinFrameBar(host, 28) {
  SetHotPictures(cv::LoadPicture("Min"), cv::LoadPicture("Max"), cv::LoadPicture("Ext"));
  SetFrame(cv::SkinFormMainMetrics(), cv::LoadPicture("xwSkinFormMain"),
           cv::ColorFromTColor(0x707070));
}

bool TXWSkinFormMain::BoxReleased(cv::TCaptionBox box) {
  switch (box) {
    case cv::TCaptionBox::Min:
      MinimizeApplication();
      return true;
    case cv::TCaptionBox::Max:
      // Only a window created maximised can be restored; nothing enters that state again.
      if (!Maximized()) return false;
      RestoreHost();
      return true;
    case cv::TCaptionBox::Close:
      HostForm()->close();
      return true;
    case cv::TCaptionBox::None:
      break;
  }
  return true;
}

void TXWSkinFormMain::PaintCaption(QPainter& p) {
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(cv::ColorFromTColor(FontColor));
  const QFontMetrics fm(f);
  const QString caption = HostForm()->windowTitle();
  const cv::TRect& band = Metrics().CaptionTextRect;
  const int x = cv::MainCaptionLeft(HostForm()->width(), fm.horizontalAdvance(caption));
  const int y = cv::CentredTextTop(band.Top, band.Bottom, fm.height());
  // drawText takes the baseline, so the ascent is added to the centred top of the text.
  p.drawText(QPoint(x, y + fm.ascent()), caption);
}
