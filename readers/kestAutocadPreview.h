#pragma once
// The preview picture inside a DWG drawing: the image-data section that the
// file header points to, recognised by its start sentinel, whose bitmap entry
// is a packed DIB. The drawing itself is not read.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class kestAutocadPreview
{
public:
    virtual ~kestAutocadPreview() = default;

    // The byte count of the picture, 0 when there is none. kind becomes 1 when
    // a bitmap entry is found and is otherwise left alone. An entry that
    // reaches past the end of the file, or a negative address, start or size,
    // gives 0.
    int ReadPreviewBitmap(const QString& path, QByteArray& buffer, int& kind) const;
    // The same over bytes already read.
    static int ReadPreviewBitmapFrom(QByteArrayView file, QByteArray& buffer, int& kind);
};
