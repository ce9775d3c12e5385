#include "station/windows/common/station_pictures.h"

#include "controls/skin_pictures.h"

// The resource file is compiled into this static library; its initialiser has to be called by
// name because nothing else references it.
static void InitStationPictureResources() { Q_INIT_RESOURCE(cvstationpictures); }

namespace cv {

QImage LoadStationPicture(const QString& Name) {
  static const bool initialised = (InitStationPictureResources(), true);
  (void)initialised;
  // The controls' loader knows the overrides tests set; it finds none of these names otherwise.
  QImage image = LoadPicture(Name);
  if (!image.isNull()) return image;
  const QString key = Name.toLower();
  image = QImage(QStringLiteral(":/cvstation/") + key + QStringLiteral(".bmp"));
  if (!image.isNull()) return image.convertToFormat(QImage::Format_RGB32);
  image = QImage(QStringLiteral(":/cvstation/") + key + QStringLiteral(".png"));
  if (!image.isNull()) return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return image;
}

}  // namespace cv
