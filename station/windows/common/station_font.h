#pragma once
// The font of the station's windows. The windows were designed for a 9-point Chinese system
// font; here it is a system family with Chinese glyphs (WenQuanYi Micro Hei, else Noto Sans CJK
// SC, else whatever the desktop offers for Chinese) at the same point size.
//
// Main (GUI) thread only.

#include <QFont>

namespace cv {

QFont StationFont(int PointSize = 9);

}  // namespace cv
