#pragma once
// The one date form of the station's windows, "yyyy-MM-dd" whatever the desktop's locale, as
// the database keeps dates. Date edits of every window show and read it.
//
// Main (GUI) thread only.

#include <QString>

class QDateTimeEdit;

namespace cv {

inline QString StationDateFormat() { return QStringLiteral("yyyy-MM-dd"); }
// Sets Edit's display format to the station's date form.
void UseStationDateFormat(QDateTimeEdit* Edit);

}  // namespace cv
