#pragma once
// Container panel with a painted 20-pixel title strip (caption, optionally after a small
// picture whose white is transparent) over a plain background and an optional one-pixel frame.
// Child controls paint over it.
//
// Main (GUI) thread only. A child widget owned by its parent; it owns its pictures.

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "controls/skin_pictures.h"

enum TBorderStyle : uint8_t { bsNone, bsSingle };

namespace cv {
// Where the title picture goes (empty when there is none) and where the caption starts.
struct TNavTitleLayout {
  TRect Picture;
  int CaptionLeft;
};
TNavTitleLayout NavTitleLayout(int pictureWidth, int pictureHeight, int titleHeight = 20);
}  // namespace cv

class TXWNavBar : public QWidget {
  Q_OBJECT

 public:
  explicit TXWNavBar(QWidget* parent = nullptr);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  // Background colour ($00BBGGRR), white at first.
  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t c) { FColor = c, update(); }
  uint32_t FontColor() const { return FFontColor; }
  void SetFontColor(uint32_t c) { FFontColor = c, update(); }
  bool ExtendEnable() const { return FExtendEnable; }
  void SetExtendEnable(bool v) { FExtendEnable = v; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle s) { FBorderStyle = s, update(); }

  QString PictureFile() const { return FPictureFile; }
  // Loads the title picture when the file exists; otherwise keeps the old picture and path.
  void SetPictureFile(const QString& path);
  const QImage& Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage FTitleBitmap;
  bool FExtendEnable = false;
  QImage FPicture;  // white made transparent
  QString FPictureFile;
  TBorderStyle FBorderStyle = bsNone;
  QString FCaption;
  uint32_t FColor = 0xFFFFFF;
  uint32_t FFontColor = 0;
};
