// A bitmap of the language folder (bitmaps/<id>.png; the reader goes by the
// content, so any image kind Qt reads arrives here): loaded by id and cut
// into an image list's 16x16 images with a mask colour, as the trees and
// grids use their strips.

#include "FuzzLanguageFolder.h"

#include "platform/ui/CImageList.h"
#include "platform/ui/ResourceBitmap.h"

#include <QColor>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLanguageApplication();
    if (!FuzzLanguageFile(QStringLiteral("bitmaps"), QStringLiteral("1.png"), data, size))
        return 0;
    CImageList images;
    images.Create(16, 16, 0, 0, 0);
    if (images.AddBitmap(1, QColor(0, 255, 0)) >= 0)
        images.GetImage(0);
    LoadResourceBitmap(1);
    return 0;
}
