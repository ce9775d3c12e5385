#pragma once
// Frame of the station's main window: the sizeable frame's three caption boxes on its own dark
// picture, the caption centred across the window. It neither resizes by the pointer nor
// maximises: a host created maximised can only be restored.
//
// Main (GUI) thread only. Create it with the host window as parent, before the host is shown.

#include <cstdint>

#include "controls/frame_bar.h"

namespace cv {
TFrameMetrics SkinFormMainMetrics();
// x of a caption of `textWidth` centred across a host of `hostWidth` (rounded toward zero).
int MainCaptionLeft(int hostWidth, int textWidth);
}  // namespace cv

class TXWSkinFormMain : public cv::TSkinFrameBar {
  Q_OBJECT

 public:
  // Throws std::invalid_argument("只能用于TForm") when `host` is not a window.
  explicit TXWSkinFormMain(QWidget* host);

  static constexpr uint32_t FontColor = 0xE2E2E2;

 protected:
  bool BoxReleased(cv::TCaptionBox box) override;
  void PaintCaption(QPainter& p) override;
};
