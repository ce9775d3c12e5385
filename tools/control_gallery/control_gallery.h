#pragma once
// A set of sample windows carrying every skinned control, for looking at them (the control_gallery
// program shows them; a test writes a picture of them).
//
// Main (GUI) thread only. The windows are owned by the TGallery.

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

class TXWBtnPageMgr;

namespace cv {

struct TGallery {
  TGallery();
  ~TGallery();
  std::vector<std::unique_ptr<QWidget>> Windows;  // main window first
  std::unique_ptr<TXWBtnPageMgr> Toolbar;
};

std::unique_ptr<TGallery> CreateGallery();

// All gallery windows rendered side by side on one picture.
QImage GrabGallery(const TGallery& g);

}  // namespace cv
