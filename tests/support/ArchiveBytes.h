#pragma once
// Storing a record into a framework archive and loading bytes back, the way
// an exchange would, without a socket.

#include "platform/CArchive.h"
#include "platform/CMemFile.h"
#include "platform/CObject.h"

#include <QByteArray>
#include <QtEndian>

#include <functional>

inline QByteArray StoredBytes(const std::function<void(CArchive&)>& store)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        ar.Close();
    }
    file.Seek(0, CFile::begin);
    QByteArray bytes(qsizetype(file.GetLength()), '\0');
    file.Read(bytes.data(), quint32(bytes.size()));
    return bytes;
}

inline QByteArray StoredBytes(CObject& object)
{
    return StoredBytes([&](CArchive& ar) { object.Serialize(ar); });
}

// Loads through the given call over a copy of the bytes; the archive's
// exceptions pass to the caller.
inline void LoadFrom(const QByteArray& bytes, const std::function<void(CArchive&)>& load)
{
    QByteArray copy = bytes;
    CMemFile file(reinterpret_cast<quint8*>(copy.data()), size_t(copy.size()));
    CArchive ar(&file, CArchive::load);
    load(ar);
}

inline void LoadFrom(const QByteArray& bytes, CObject& object)
{
    LoadFrom(bytes, [&](CArchive& ar) { object.Serialize(ar); });
}

inline QByteArray ArInt(qint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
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

inline QByteArray ArList(const QStringList& strings)
{
    QByteArray out = ArInt(qint32(strings.size()));
    for (const QString& s : strings)
        out += ArString(s);
    return out;
}
