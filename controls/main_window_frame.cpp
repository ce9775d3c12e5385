#include "controls/main_window_frame.h"

#include <QPainter>

#include "controls/dialog_frame.h"

namespace cv {

// The sizeable dialog frame's slices and boxes; only the caption band starts a row higher.
TFrameMetrics SkinFormMainMetrics() {
  TFrameMetrics m = SkinFormMetrics(fmSizeable);
  m.CaptionTextRect.Top = 5;
  return m;
}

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
  const int textWidth = QFontMetrics(TitleFont()).horizontalAdvance(HostForm()->windowTitle());
  DrawTitle(p, FontColor, cv::MainCaptionLeft(HostForm()->width(), textWidth));
}
