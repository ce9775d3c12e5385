#pragma once
// The seat main window's skin: a borderless window with rounded corners whose
// client area is painted as a frame cut from one skin picture (four corners,
// four edges tiled or stretched, a plain inside colour), and a top strip by
// which the customer drags the window. The skin comes from "CltSkin.bmp" and
// "CltSkin.ini" of a folder, else from the picture built into the program.
// Used by TfrmMainClient.
//
// User-interface thread only. The control is a child of the window it skins
// and dies with it.

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <string>

namespace cv {

// What a skin folder gives: the picture and the values of CltSkin.ini's
// [Skin] section (keys without regard to case; a missing file or key gives
// the default shown).
struct TCltSkin {
  QImage Skin;                  // 24-bit picture, RGB32 in memory
  int Chamfer = 4;              // corner size of the window's rounded region
  int Height = 48;              // height of the drag strip
  int LeftWidth = 115;          // "LTWidht" (spelled so in the file)
  int TopHeight = 90;           // "LTHeight"
  int BottomHeight = 35;        // "LBHeight"
  int RightWidth = 55;          // "RTWidth"
  uint32_t FormColor = 15132390;  // "ColorForm", $00BBGGRR: RGB(230, 230, 230)
  bool FromFolder = false;      // false: the built-in picture and every default
};

// The folder text as the skin keeps it: blanks trimmed from both ends and a
// '/' appended unless it is empty or ends with one.
std::string NormaliseSkinPath(const std::string& Value);

// The skin of Folder (already normalised): its CltSkin.bmp with the values of
// its CltSkin.ini when the folder holds a readable CltSkin.bmp, else the
// built-in picture with every default.
TCltSkin LoadCltSkin(const std::string& Folder);

}  // namespace cv

class TXWCltSkinForm : public QWidget {
  Q_OBJECT

 public:
  // Host must be a window; otherwise throws std::invalid_argument("只能用于TForm").
  // Makes the host borderless and starts with the built-in skin.
  explicit TXWCltSkinForm(QWidget* Host);

  QWidget* HostForm() const { return FHost; }
  const std::string& SkinPath() const { return FSkinPath; }
  // Loads the skin of the folder (see cv::LoadCltSkin) and repaints the host.
  void SetSkinPath(const std::string& Value);
  const cv::TCltSkin& Skin() const { return FSkin; }

  // Gives the host its rounded region (none while Chamfer is 0).
  void ApplyRegion();
  // Paints the frame over the whole host (the host's paint event does this).
  void PaintFrame(QPainter& P) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;

 private:
  QWidget* FHost;
  std::string FSkinPath;
  cv::TCltSkin FSkin;
  // A move by hand, where the window manager does not take it over: only
  // while the left button is held.
  bool FDragging = false;
  QPoint FDragStartGlobal;
  QPoint FDragStartPos;
};
