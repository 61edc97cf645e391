#pragma once
// A net container as the server sends it: the 8-byte header (image length,
// compressed length) and the zlib body; an empty image is the bare header.

#include "support/WireBytes.h"

#include <QByteArray>

#include <zlib.h>

inline QByteArray ContainerBytes(const QByteArray& image)
{
    if (image.isEmpty())
        return QByteArray(8, '\0');
    uLongf length = compressBound(uLong(image.size()));
    QByteArray body(qsizetype(length), '\0');
    compress2(reinterpret_cast<Bytef*>(body.data()), &length, reinterpret_cast<const Bytef*>(image.constData()),
              uLong(image.size()), 1);
    body.resize(qsizetype(length));
    return Le32(qint32(image.size())) + Le32(qint32(body.size())) + body;
}
