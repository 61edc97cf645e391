#pragma once
// Pictures the preview tests put into documents: a length-prefixed stream, a
// PNG file and a packed 24-bit DIB of one colour.

#include "DibBytes.h"
#include "readers/kestDibDecoder.h"

#include <QBuffer>
#include <QImage>

inline QByteArray Prefixed(qint32 length, const QByteArray& bytes)
{
    QByteArray out;
    PutLe32(out, quint32(length));
    return out + bytes;
}

inline QByteArray Png(QRgb colour, QSize size = QSize(4, 2))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer device(&png);
    device.open(QIODevice::WriteOnly);
    image.save(&device, "PNG");
    return png;
}

inline QByteArray Dib(QRgb colour, QSize size = QSize(2, 2))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return kestDibDecoder::Encode24(image);
}
