#pragma once
// Pictures of the station's windows, drawn at build time by tools/station_picture_generator and
// compiled into this library: the list grids' header ("listheader", 10 x 20), the toolbar
// separator ("toolbarseparator", 3 x 76), the song list's marks ("songplaying" 12 x 13,
// "songpaused" 12 x 12), the toolbar pictures (one per button, named by the button in lower
// case: "pngsetgood", 36 x 36 with transparency), the hover frame ("hoverframe", 64 x 63), the
// lucky draw's buttons ("pngstart", "pngstop", as toolbar pictures), the lock screen's
// padlocks ("lockopen", "lockclosed", 64 x 64), the short-list editors' add button ("listadd",
// 16 x 16 with transparency), the song library window's buttons ("songadd", "songdelete",
// "songfolder", "songreload", 36 x 36) and the settings window's flat buttons ("speedpick",
// "speedplay", 16 x 16).
//
// Main (GUI) thread only.

#include <QImage>
#include <QString>

namespace cv {

// The picture called Name (case-insensitive): a test's override set with SetPictureOverride
// (controls/skin_pictures.h) when there is one, else this library's picture; a null image when
// neither exists. Bitmaps come as RGB32, pictures with transparency as ARGB32 premultiplied.
QImage LoadStationPicture(const QString& Name);

}  // namespace cv
