/*
 * Finds the PNG named by the id in the current resource set's bitmaps folder and loads it.
 */
#include "platform/ui/ResourceBitmap.h"

#include "platform/ResourceSet.h"

QPixmap LoadResourceBitmap(unsigned int bitmapId)
{
    const QString path = ResourceSet::Find(QStringLiteral("bitmaps"), QStringLiteral("%1.png").arg(bitmapId));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}
