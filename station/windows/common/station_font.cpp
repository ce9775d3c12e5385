/*
 * Builds the windows' font at PointSize: four families with Chinese glyphs, tried in the order
 * given, and a sans-serif hint for the rest.
 */
#include "station/windows/common/station_font.h"

#include <QStringList>

namespace cv {

QFont StationFont(int PointSize) {
  QFont f;
  f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("Noto Sans SC"), QStringLiteral("Droid Sans Fallback")});
  f.setPointSize(PointSize);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

}  // namespace cv
