/*
 * Applies the station's fixed date form to a date edit; a null edit is ignored.
 */
#include "station/windows/common/date_format.h"

#include <QDateTimeEdit>

namespace cv {

void UseStationDateFormat(QDateTimeEdit* Edit) {
  if (Edit != nullptr) Edit->setDisplayFormat(StationDateFormat());
}

}  // namespace cv
