#pragma once
// Frame of the dialog windows: a caption bar that turns its host window into a borderless
// window with a painted frame. Modes: a dialog or tool frame with a close box, or a sizeable
// frame with minimise, maximise and close boxes, double-click maximising and a bottom-right
// resize zone (empty while CornerSize is 0).
//
// Main (GUI) thread only. Create it with the host window as parent, before the host is shown;
// it lives and dies with the host.

#include <cstdint>

#include "controls/frame_bar.h"

enum TFormMode : uint8_t { fmDialog, fmSizeable, fmTool };

namespace cv {
// Slice sizes, caption boxes and caption band of a frame mode.
TFrameMetrics SkinFormMetrics(TFormMode mode);
}  // namespace cv

class TXWSkinForm : public cv::TSkinFrameBar {
  Q_OBJECT

 public:
  // Throws std::invalid_argument("只能用于TForm") when `host` is not a window.
  explicit TXWSkinForm(QWidget* host);

  TFormMode FormMode() const { return FFormMode; }
  // Font white and bold, bar 24 high, the mode's metrics and frame picture. A value outside the
  // enumeration keeps the earlier metrics.
  void SetFormMode(TFormMode value);

  static constexpr uint32_t FontColor = 0xFFFFFF;

 protected:
  bool BoxReleased(cv::TCaptionBox box) override;
  void DoubleClicked() override;
  void PaintCaption(QPainter& p) override;
  bool Resizable() const override { return FFormMode == fmSizeable; }

 private:
  TFormMode FFormMode = fmSizeable;
  QImage FDialogBitmap, FSizeableBitmap, FToolBitmap;
};
