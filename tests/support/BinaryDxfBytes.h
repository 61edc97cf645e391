#pragma once
// A DXF drawing in its binary form, written from group-code pairs as the
// text form spells them: the sentinel, then each code (two bytes, or one with
// 255 announcing two in the oldest form) and its value stored as the code's
// range says.

#include "platform/DxfGroupReader.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <cstring>

using DxfPairs = QList<QPair<int, QByteArray>>;

// The pairs of a drawing in the text form, values as they stand on their lines.
inline DxfPairs TextDxfPairs(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    DxfPairs pairs;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        QByteArray value = lines[i + 1];
        if (value.endsWith('\r'))
            value.chop(1);
        pairs.append({lines[i].trimmed().toInt(), value});
        if (pairs.last().first == 0 && value.trimmed() == "EOF")
            break;
    }
    return pairs;
}

// How many bytes a code's value takes in the binary form: 0 for a
// NUL-terminated string, -1 for a chunk behind its length byte.
inline int BinaryDxfValueSize(int code)
{
    static const struct
    {
        int first;
        int last;
        int size;
    } ranges[] = {
        {10, 59, 8},      {60, 79, 2},     {90, 99, 4},     {110, 149, 8},   {160, 169, 8},
        {170, 179, 2},    {210, 239, 8},   {270, 289, 2},   {290, 299, 1},   {310, 319, -1},
        {370, 389, 2},    {400, 409, 2},   {420, 429, 4},   {440, 459, 4},   {460, 469, 8},
        {1004, 1004, -1}, {1010, 1059, 8}, {1060, 1070, 2}, {1071, 1071, 4},
    };
    for (const auto& range : ranges)
        if (code >= range.first && code <= range.last)
            return range.size;
    return 0;
}

template <typename T> QByteArray BinaryDxfLittleEndian(T value)
{
    QByteArray bytes(qsizetype(sizeof(T)), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray BinaryDxfValue(int code, const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    switch (BinaryDxfValueSize(code)) {
    case 1:
        return QByteArray(1, char(trimmed.toInt()));
    case 2:
        return BinaryDxfLittleEndian(qint16(trimmed.toInt()));
    case 4:
        return BinaryDxfLittleEndian(qint32(trimmed.toLong()));
    case 8: {
        if (code >= 160 && code <= 169)
            return BinaryDxfLittleEndian(qint64(trimmed.toLongLong()));
        const double value = trimmed.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return BinaryDxfLittleEndian(bits);
    }
    case -1: {
        const QByteArray chunk = QByteArray::fromHex(trimmed);
        return char(quint8(chunk.size())) + chunk;
    }
    default:
        return text + '\0';
    }
}

// The drawing in the binary form; wideCodes false writes the oldest form.
inline QByteArray BinaryDxfBytes(const DxfPairs& pairs, bool wideCodes = true)
{
    QByteArray bytes(DxfGroupReader::kBinarySentinel, sizeof(DxfGroupReader::kBinarySentinel));
    for (const auto& [code, value] : pairs) {
        if (wideCodes)
            bytes += BinaryDxfLittleEndian(qint16(code));
        else if (code >= 0 && code < 255)
            bytes += char(code);
        else
            bytes += char(255) + BinaryDxfLittleEndian(qint16(code));
        bytes += BinaryDxfValue(code, value);
    }
    return bytes;
}
