/*
 * Turns folder text into a skin and applies it to a host window. NormaliseSkinPath and LoadCltSkin
 * produce a TCltSkin; TXWCltSkinForm, a strip child along the host's top, keeps it. The form
 * filters the host's events to paint the frame before the host paints and to cut the rounded
 * region again on show and resize, and its own mouse handlers drag the host. SetSkinPath is how a
 * new skin arrives: it reloads, resizes the strip, cuts the region and repaints.
 */
#include "seat/windows/client_skin.h"

#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include "controls/frame_bar.h"
#include "controls/skin_pictures.h"
#include "desktop/error_boundary.h"
#include "desktop/text_file.h"
#include "protocol/ini_text.h"
#include "protocol/text_numbers.h"
#include "seat/windows/seat_pictures.h"

namespace cv {

std::string NormaliseSkinPath(const std::string& Value) {
  // Only spaces are trimmed: "  skins/blue " becomes "skins/blue/", and all-blank text becomes
  // empty, which LoadCltSkin treats as no folder.
  size_t b = 0, e = Value.size();
  while (b < e && Value[b] == ' ') ++b;
  while (e > b && Value[e - 1] == ' ') --e;
  std::string s = Value.substr(b, e - b);
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

TCltSkin LoadCltSkin(const std::string& Folder) {
  TCltSkin skin;
  if (!Folder.empty()) {
    const QString dir = QString::fromStdString(Folder);
    QImage picture;
    // All three must hold, else the built-in picture below is used with every default; the file
    // names are appended directly, so Folder must already end in '/'.
    if (QFileInfo(dir).isDir() && QFileInfo::exists(dir + "CltSkin.bmp") && picture.load(dir + "CltSkin.bmp")) {
      skin.Skin = picture.convertToFormat(QImage::Format_RGB32);
      skin.FromFolder = true;
      // Written by hand or by tools of the other system: trimmed lines,
      // sections and keys without regard to case.
      TIniFile32 ini;
      for (const std::string& line : ReadTextFileLines(Folder + "CltSkin.ini"))
        ini.Lines.Add(std::string(TrimText(line)));
      // A key missing from the ini keeps the default already in skin.
      skin.Chamfer = ini.ReadInteger("Skin", "Chamfer", skin.Chamfer);
      skin.Height = ini.ReadInteger("Skin", "Height", skin.Height);
      skin.LeftWidth = ini.ReadInteger("Skin", "LTWidht", skin.LeftWidth);
      skin.TopHeight = ini.ReadInteger("Skin", "LTHeight", skin.TopHeight);
      skin.BottomHeight = ini.ReadInteger("Skin", "LBHeight", skin.BottomHeight);
      skin.RightWidth = ini.ReadInteger("Skin", "RTWidth", skin.RightWidth);
      skin.FormColor = static_cast<uint32_t>(ini.ReadInteger("Skin", "ColorForm", static_cast<int>(skin.FormColor)));
      return skin;
    }
  }
  skin.Skin = SeatPicture(QStringLiteral("xwCltSkin.bmp"));
  return skin;
}

}  // namespace cv

TXWCltSkinForm::TXWCltSkinForm(QWidget* Host) : QWidget(cv::CheckedHost(Host)), FHost(Host) {
  FHost->setWindowFlag(Qt::FramelessWindowHint, true);
  setAttribute(Qt::WA_NoSystemBackground);
  setFont(FHost->font());
  SetSkinPath("");
  FHost->installEventFilter(this);
}

void TXWCltSkinForm::SetSkinPath(const std::string& Value) {
  FSkinPath = cv::NormaliseSkinPath(Value);
  FSkin = cv::LoadCltSkin(FSkinPath);
  // The strip sits one pixel in from the top and from both sides; a negative Height gives a
  // zero-height strip.
  setGeometry(1, 1, FHost->width() - 2, std::max(0, FSkin.Height));
  ApplyRegion();
  FHost->update();
}

void TXWCltSkinForm::ApplyRegion() {
  if (FSkin.Chamfer <= 0) {
    FHost->clearMask();
    return;
  }
  QPainterPath path;
  // The radius is half the chamfer, so the default 4 gives corners of radius 2; the path is
  // flattened to a polygon because a widget mask is a pixel region.
  path.addRoundedRect(QRectF(0, 0, FHost->width(), FHost->height()), FSkin.Chamfer / 2.0, FSkin.Chamfer / 2.0);
  FHost->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TXWCltSkinForm::PaintFrame(QPainter& P) const {
  const int w = FHost->width(), h = FHost->height();
  // The whole host gets FormColor first, so whatever the slices leave uncovered shows that colour;
  // a null picture leaves only the colour.
  P.fillRect(0, 0, w, h, cv::ColorFromTColor(FSkin.FormColor));
  if (FSkin.Skin.isNull()) return;
  for (const cv::TFrameSlice& s : cv::FrameSlices(FSkin.Skin.width(), FSkin.Skin.height(), w, h, FSkin.LeftWidth,
                                                  FSkin.TopHeight, FSkin.BottomHeight, FSkin.RightWidth))
    cv::CopyRect(P, s.Dest, FSkin.Skin, s.Source);
}

bool TXWCltSkinForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FHost) {
    cv::Guarded([&] {
      switch (Event->type()) {
        case QEvent::Paint: {
          // Runs before the host's own paint handler, which draws over it.
          QPainter p(FHost);
          PaintFrame(p);
          break;
        }
        case QEvent::Show:
          ApplyRegion();
          break;
        case QEvent::Resize:
          // Only the width follows the host; the height stays as SetSkinPath set it, and the
          // region is cut again for the new size.
          setGeometry(1, 1, FHost->width() - 2, height());
          ApplyRegion();
          break;
        default:
          break;
      }
    });
  }
  // The event is never consumed here, so the host's own handlers still run.
  return QWidget::eventFilter(Watched, Event);
}

void TXWCltSkinForm::mousePressEvent(QMouseEvent* E) {
  E->accept();
  if (E->button() != Qt::LeftButton) return;
  cv::Guarded([&] {
    // The window manager moves the window while the button is held (Wayland
    // ignores a window's own moves); by hand only where it declines.
    QWindow* win = FHost->windowHandle();
    if (win != nullptr && win->startSystemMove()) return;
    FDragging = true;
    // A hand move keeps the press point and the host's position; mouseMoveEvent offsets that
    // position by how far the cursor has gone.
    FDragStartGlobal = E->globalPosition().toPoint();
    FDragStartPos = FHost->pos();
  });
}

void TXWCltSkinForm::mouseMoveEvent(QMouseEvent* E) {
  E->accept();
  cv::Guarded([&] {
    // Host at (100, 50), pressed at (300, 60), cursor now at (310, 72): the host moves to (110,
    // 62). A move with the left button up ends the drag, covering a release that was missed.
    if (FDragging && (E->buttons() & Qt::LeftButton))
      FHost->move(FDragStartPos + E->globalPosition().toPoint() - FDragStartGlobal);
    else
      FDragging = false;
  });
}

void TXWCltSkinForm::mouseReleaseEvent(QMouseEvent* E) {
  E->accept();
  if (E->button() == Qt::LeftButton) FDragging = false;
}
