/*
 * Gives the three frame modes their look and caption-box actions on top of the base frame bar.
 * SkinFormMetrics supplies the border widths and box rectangles, SetFormMode pairs them with the
 * matching picture, and the hooks turn box releases and double-clicks into window actions.
 */
#include "controls/dialog_frame.h"

#include <QPainter>

namespace cv {

// A box's Left counts from the host's right edge, so on a 400-wide host the close box's Left of 21
// puts it at x 379. Only the sizeable mode sets the minimise and maximise boxes.
TFrameMetrics SkinFormMetrics(TFormMode mode) {
  TFrameMetrics m;
  if (mode == fmSizeable) {
    m.FrameLeft = 10, m.FrameTop = 53, m.FrameBottom = 30, m.FrameRight = 60;
    m.MinButtonRect = {57, 6, 42, 19};
    m.MaxButtonRect = {39, 6, 24, 19};
    m.CloseButtonRect = {21, 6, 6, 19};
    m.CaptionTextRect = {5, 6, 0, 19};
    m.ThreeButtons = true;
  } else {
    m.FrameLeft = 28, m.FrameTop = 32, m.FrameBottom = 55, m.FrameRight = 21;
    m.CloseButtonRect = {21, 6, 6, 20};
    m.CaptionTextRect = {10, 6, 0, 20};
  }
  return m;
}

}  // namespace cv

TXWSkinForm::TXWSkinForm(QWidget* host) : cv::TSkinFrameBar(host, 24) {
  FDialogBitmap = cv::LoadPicture("xwDialog");
  FSizeableBitmap = cv::LoadPicture("xwSizeable");
  FToolBitmap = cv::LoadPicture("xwTool");
  SetHotPictures(cv::LoadPicture("Min1"), cv::LoadPicture("Max1"), cv::LoadPicture("Ext1"));
  SetFormMode(fmSizeable);
}

void TXWSkinForm::SetFormMode(TFormMode value) {
  FFormMode = value;
  SetBarHeight(24);
  const QImage* frame = nullptr;
  switch (value) {
    case fmDialog:
      frame = &FDialogBitmap;
      break;
    case fmSizeable:
      frame = &FSizeableBitmap;
      break;
    case fmTool:
      frame = &FToolBitmap;
      break;
  }
  // For a value outside the three modes frame stays null: the mode is stored, but the earlier
  // metrics and picture remain.
  if (frame != nullptr) SetFrame(cv::SkinFormMetrics(value), *frame, cv::ColorFromTColor(0xC9C9C9));
  update();
}

bool TXWSkinForm::BoxReleased(cv::TCaptionBox box) {
  switch (box) {
    case cv::TCaptionBox::Min:
      MinimizeApplication();
      break;
    case cv::TCaptionBox::Max:
      ToggleMaximize();
      break;
    case cv::TCaptionBox::Close:
      HostForm()->close();
      break;
    case cv::TCaptionBox::None:
      break;
  }
  // Returning true lets the base bar emit OnMouseUp after each box action.
  return true;
}

void TXWSkinForm::DoubleClicked() {
  if (FFormMode != fmSizeable) return;
  // The native maximised flag is dropped first, so only the bar's own geometry toggle maximises.
  HostForm()->setWindowState(HostForm()->windowState() & ~Qt::WindowMaximized);
  ToggleMaximize();
}

void TXWSkinForm::PaintCaption(QPainter& p) {
  DrawTitle(p, FontColor, Metrics().CaptionTextRect.Left);
}
