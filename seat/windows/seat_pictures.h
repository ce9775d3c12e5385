#pragma once
// The pictures compiled into the seat program (drawn by tools/seat_pictures):
// the built-in skin "xwCltSkin.bmp", the caption buttons, the grid header, the
// mark of the song now playing, the tray icon, the call button's bell and the
// goods placeholder "nopic.jpg". Used by the seat's windows.
//
// Thread contract: user-interface thread (QImage loading from resources is
// safe elsewhere too, but nothing else needs it).

#include <QImage>
#include <QString>

namespace cv {

// The picture of that file name, converted to RGB32 (ARGB32 where it has
// transparency); a null image when there is none.
QImage SeatPicture(const QString& FileName);

}  // namespace cv
