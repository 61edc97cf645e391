#pragma once
// Expected positional-stream bytes, spelled value by value: an int32, or a
// text as marker 1, byte count and UTF-16LE units.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

inline QByteArray Le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A positional block: its int32 length, then the bytes.
inline QByteArray block(const QByteArray& body)
{
    return Le32(qint32(body.size())) + body;
}

inline QByteArray Wstr(const QString& text)
{
    QByteArray bytes = Le32(1) + Le32(qint32(text.size() * 2));
    for (QChar c : text) {
        char unit[2];
        qToLittleEndian(quint16(c.unicode()), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

// A string list: its count, then every string.
inline QByteArray WstrList(const QStringList& strings)
{
    QByteArray bytes = Le32(qint32(strings.size()));
    for (const QString& s : strings)
        bytes += Wstr(s);
    return bytes;
}
