/*
 * Turns stored colour numbers into QColor, loads named pictures from compiled-in resources or from
 * test overrides, and copies picture rectangles to a painter without smoothing.
 */
#include "controls/skin_pictures.h"

#include <QHash>

// The resource file is compiled into this static library; its initialiser has to be called
// by name because nothing else references it.
static void InitPictureResources() { Q_INIT_RESOURCE(cvpictures); }

namespace cv {
namespace {

QHash<QString, QImage>& Overrides() {
  static QHash<QString, QImage> map;
  return map;
}

}  // namespace

QColor ColorFromTColor(uint32_t value) {
  // Red is the low byte: 0xFF8000 gives red 0, green 128, blue 255.
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QImage LoadPicture(const QString& name) {
  // The static's initialiser runs once, on the first call, so the resources are registered before
  // the first lookup.
  static const bool initialised = (InitPictureResources(), true);
  (void)initialised;
  const QString key = name.toLower();
  auto it = Overrides().constFind(key);
  if (it != Overrides().constEnd()) return it->convertToFormat(QImage::Format_RGB32);
  QImage image(QStringLiteral(":/cvpictures/") + key + QStringLiteral(".bmp"));
  if (image.isNull()) return image;
  return image.convertToFormat(QImage::Format_RGB32);
}

void SetPictureOverride(const QString& name, const QImage& image) {
  Overrides().insert(name.toLower(), image);
}

void ClearPictureOverrides() { Overrides().clear(); }

void CopyRect(QPainter& painter, const TRect& dst, const QImage& picture, const TRect& src) {
  // A null picture or an empty or inverted rectangle draws nothing.
  if (picture.isNull() || dst.Width() <= 0 || dst.Height() <= 0 || src.Width() <= 0 ||
      src.Height() <= 0)
    return;
  // save and restore keep the smoothing hint from reaching later drawing.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(dst.ToQRect(), picture, src.ToQRect());
  painter.restore();
}

}  // namespace cv
