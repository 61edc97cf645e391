#pragma once
// Builds expected positional-stream bytes by hand, value by value, so a test
// states the wire form independently of the code that writes it.

#include <QByteArray>
#include <QString>
#include <QtEndian>

inline QByteArray PosInt(qint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// Marker 1, byte count, UTF-16LE units, no terminator.
inline QByteArray PosString(const QString& text)
{
    QByteArray out = PosInt(1) + PosInt(qint32(text.size() * 2));
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

inline QByteArray PosArray(const QStringList& strings)
{
    QByteArray out = PosInt(qint32(strings.size()));
    for (const QString& s : strings)
        out += PosString(s);
    return out;
}
