#pragma once
// A preview drawer for the connection's preview operations: it draws a 1x1
// picture for the data "ok" (when the stated size is its length) and nothing
// otherwise, plays the bits "wmf" as a metafile, and keeps what it was given.

#include "protocol/kestPreviewDrawer.h"

#include <QList>

class FakePreviewDrawer : public kestPreviewDrawer
{
public:
    bool DrawPreviewImage(int kind, QByteArray data, int size, kestPreviewWindow*, kestPreviewBitmap& bitmap, int,
                          int, int margin) override
    {
        kinds << kind;
        sizes << size;
        margins << margin;
        if (data != "ok" || size != data.size())
            return false;
        bitmap = kestPreviewBitmap(1, 1, QByteArray(4, '\xff'));
        return true;
    }
    QByteArray SetWinMetaFileBits(const QByteArray& bits) override
    {
        return bits == "wmf" ? QByteArray("played") : QByteArray();
    }

    QList<int> kinds;
    QList<int> sizes;
    QList<int> margins;
};
