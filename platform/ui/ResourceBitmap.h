#pragma once
// A bitmap of the current resource set by its id (bitmaps/<id>.png); a null
// pixmap when the set has none.

#include <QPixmap>

QPixmap LoadResourceBitmap(unsigned int bitmapId);
