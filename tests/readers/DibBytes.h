#pragma once
// Packed DIBs and metafile bits built field by field for the reader tests.

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <initializer_list>

inline void PutLe16(QByteArray& out, quint16 value)
{
    char b[2];
    qToLittleEndian(value, b);
    out.append(b, 2);
}

inline void PutLe32(QByteArray& out, quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

struct DibLayout
{
    qint32 width = 2;
    qint32 height = 2;
    quint16 planes = 1;
    quint16 bitCount = 24;
    quint32 compression = 0;
    quint32 clrUsed = 0;
    quint32 headerSize = 40;
    QList<quint32> palette = {};// 0x00RRGGBB entries, written as B, G, R, 0
    QList<quint32> masks = {};  // written after a 40-byte header, or inside a longer one
    QByteArray rows = {};       // the pixel rows exactly as they are stored
};

inline QByteArray MakeDib(const DibLayout& s)
{
    QByteArray out;
    PutLe32(out, s.headerSize);
    PutLe32(out, quint32(s.width));
    PutLe32(out, quint32(s.height));
    PutLe16(out, s.planes);
    PutLe16(out, s.bitCount);
    PutLe32(out, s.compression);
    PutLe32(out, quint32(s.rows.size()));
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, s.clrUsed);
    PutLe32(out, 0);
    if (s.headerSize > 40) {
        // Longer headers carry the masks at offset 40, then zeros.
        QByteArray rest;
        for (quint32 m : s.masks)
            PutLe32(rest, m);
        rest.resize(s.headerSize - 40, '\0');
        out += rest;
    } else {
        for (quint32 m : s.masks)
            PutLe32(out, m);
    }
    for (quint32 c : s.palette)
        PutLe32(out, c & 0x00FFFFFF);
    return out + s.rows;
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A metafile: header (type 1, nine words, version 3), the records, end of file.
struct WmfBuilder
{
    QByteArray records;
    quint16 objects = 0;

    WmfBuilder& Record(quint16 function, std::initializer_list<int> words, const QByteArray& tail = QByteArray())
    {
        PutLe32(records, quint32(3 + words.size() + tail.size() / 2));
        PutLe16(records, function);
        for (int w : words)
            PutLe16(records, quint16(w));
        records += tail;
        return *this;
    }

    QByteArray Bits(bool withEof = true) const
    {
        QByteArray body = records;
        if (withEof) {
            PutLe32(body, 3);
            PutLe16(body, 0);
        }
        QByteArray out;
        PutLe16(out, 1);
        PutLe16(out, 9);
        PutLe16(out, 0x0300);
        PutLe32(out, quint32((18 + body.size()) / 2));
        PutLe16(out, objects);
        PutLe32(out, 0);
        PutLe16(out, 0);
        return out + body;
    }
};
