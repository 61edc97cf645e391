#pragma once
// Hand-built positional-stream bytes, written from the stream's layout and
// not from any record's code: an int is 4 bytes little-endian, a text is the
// marker 1, its byte count, then UTF-16LE.

#include <QByteArray>
#include <QString>
#include <QtEndian>

inline QByteArray I32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray Str(const QString& text)
{
    QByteArray bytes = I32(1) + I32(qint32(text.size() * 2));
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}
