#pragma once
// A record's archive form: stored through Serialize into memory, or loaded
// from given bytes; and expected archive values spelled by hand (ints are
// Le32 of WireBytes.h).

#include "support/ArchiveFixture.h"
#include "support/WireBytes.h"

#include "platform/CObject.h"

#include <QStringList>

inline QByteArray StoredBytes(CObject& object)
{
    return ArchiveBytes([&](CArchive& ar) { object.Serialize(ar); });
}

inline void LoadFrom(const QByteArray& bytes, CObject& object)
{
    LoadArchive(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

// The wide form for texts shorter than 255 units: FF FE FF, length, UTF-16LE.
inline QByteArray ArString(const QString& text)
{
    QByteArray out = QByteArray::fromHex("fffeff");
    out.append(char(text.size()));
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A string list: a 32-bit count, then the strings.
inline QByteArray ArList(const QStringList& strings)
{
    QByteArray out = Le32(qint32(strings.size()));
    for (const QString& s : strings)
        out += ArString(s);
    return out;
}
