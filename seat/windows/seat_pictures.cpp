/*
 * Loads pictures from the compiled-in seatpictures resource and converts each one to a 32-bit
 * format. A function-local static registers the resource on the first call only.
 */
#include "seat/windows/seat_pictures.h"

static void InitSeatPictureResources() { Q_INIT_RESOURCE(seatpictures); }

namespace cv {

QImage SeatPicture(const QString& FileName) {
  static const bool initialised = (InitSeatPictureResources(), true);
  (void)initialised;
  QImage image(QStringLiteral(":/seatpictures/") + FileName);
  if (image.isNull()) return image;
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace cv
