#pragma once
// The text of large DXF drawings for the benchmarks: group pairs, a run of
// plain lines to pad a drawing to its size, a drawing of title blocks, the
// same drawing in the binary form, and the floor every drawing read is
// measured against: a bare scan of the group codes through one reused buffer.

#include "platform/DxfGroupReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <charconv>
#include <cstring>
#include <vector>

inline void DxfPair(QByteArray& out, int code, const QByteArray& value)
{
    out += QByteArray::number(code) + '\n' + value + '\n';
}

inline QByteArray DxfLines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        DxfPair(lines, 0, "LINE");
        DxfPair(lines, 8, "0");
        DxfPair(lines, 10, QByteArray::number(i));
        DxfPair(lines, 20, "0.0");
        DxfPair(lines, 11, "1.0");
        DxfPair(lines, 21, "1.0");
    }
    return lines;
}

// Pads the text with lines until it has grown by the size since start.
inline void DxfPad(QByteArray& text, const QByteArray& lines, qsizetype start, qint64 size)
{
    while (text.size() - start < size)
        text += lines;
}

// Closes the section and the drawing and writes it whole.
inline bool DxfEndAndWrite(QByteArray& text, const QString& path)
{
    DxfPair(text, 0, "ENDSEC");
    DxfPair(text, 0, "EOF");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Block definitions with four attribute definitions each, padded with lines
// to reach the size.
inline bool WriteDxfTitleBlocks(const QString& path, int blocks, qint64 bytes)
{
    const QByteArray lines = DxfLines(20);
    QByteArray text;
    text.reserve(bytes + (1 << 20));
    DxfPair(text, 0, "SECTION");
    DxfPair(text, 2, "BLOCKS");
    const qint64 perBlock = bytes / blocks;
    for (int i = 0; i < blocks; ++i) {
        const qsizetype start = text.size();
        DxfPair(text, 0, "BLOCK");
        DxfPair(text, 8, "0");
        DxfPair(text, 2, "Block" + QByteArray::number(i));
        DxfPair(text, 70, "0");
        for (const char* tag : {"NO", "DESC", "REV", "DATE"}) {
            DxfPair(text, 0, "ATTDEF");
            DxfPair(text, 8, "0");
            DxfPair(text, 1, "");
            DxfPair(text, 2, tag);
        }
        DxfPad(text, lines, start, perBlock);
        DxfPair(text, 0, "ENDBLK");
    }
    return DxfEndAndWrite(text, path);
}

// What the bare scan saw: entities by kind.
struct DxfScanCount
{
    qint64 pairs = 0;
    int blocks = 0;
    int attdefs = 0;
    int inserts = 0;
};

// Every line of the file found, every group code parsed, each code 0 value
// compared with the kinds counted; nothing kept or decoded.
inline bool DxfBareScan(const QString& path, DxfScanCount& count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    static std::vector<char> buffer(128 * 1024);
    qsizetype begin = 0, end = 0;
    bool codeLine = true;
    int code = 0;
    for (;;) {
        const char* start = buffer.data() + begin;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', size_t(end - begin)));
        if (!newline) {
            std::memmove(buffer.data(), start, size_t(end - begin));
            end -= begin;
            begin = 0;
            const qint64 read = file.read(buffer.data() + end, qint64(buffer.size()) - end);
            if (read <= 0)
                return read == 0;
            end += read;
            continue;
        }
        qsizetype length = newline - start;
        begin += length + 1;
        if (length > 0 && start[length - 1] == '\r')
            --length;
        if (codeLine) {
            while (length > 0 && *start == ' ') {
                ++start;
                --length;
            }
            if (std::from_chars(start, start + length, code).ec != std::errc())
                return false;
        } else {
            ++count.pairs;
            if (code == 0) {
                const QByteArrayView value(start, length);
                count.blocks += value == "BLOCK";
                count.attdefs += value == "ATTDEF";
                count.inserts += value == "INSERT";
            }
        }
        codeLine = !codeLine;
    }
}

// The size of a value in the binary form for the codes the drawings here
// hold: doubles, 16-bit integers, and strings (0) up to their NUL.
inline int DxfBinaryValueSize(int code)
{
    return code >= 10 && code <= 59 ? 8 : code >= 60 && code <= 79 ? 2 : 0;
}

// A drawing of the text form, as written above, rewritten in the binary form.
inline bool DxfRewriteBinary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QByteArray bytes(DxfGroupReader::kBinarySentinel, sizeof(DxfGroupReader::kBinarySentinel));
    bytes.reserve(qsizetype(lines.size()) * 6);
    char number[8];
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].toInt();
        qToLittleEndian(qint16(code), number);
        bytes.append(number, 2);
        const int size = DxfBinaryValueSize(code);
        if (size == 8)
            qToLittleEndian(lines[i + 1].toDouble(), number);
        else if (size == 2)
            qToLittleEndian(qint16(lines[i + 1].toInt()), number);
        if (size == 0)
            bytes += lines[i + 1] + '\0';
        else
            bytes.append(number, size);
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The bare scan of a binary drawing: every code read and its value stepped
// over, each code 0 value compared with the kinds counted.
inline bool DxfBinaryBareScan(const QString& path, DxfScanCount& count)
{
    QFile file(path);
    constexpr qint64 sentinel = sizeof(DxfGroupReader::kBinarySentinel);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.read(sentinel).size() != sentinel)
        return false;
    static std::vector<char> buffer(128 * 1024);
    qsizetype begin = 0, end = 0;
    bool done = false;
    for (;;) {
        const char* start = buffer.data() + begin;
        const qsizetype available = end - begin;
        const int code = available >= 2 ? qFromLittleEndian<qint16>(start) : -1;
        const int size = DxfBinaryValueSize(code);
        const char* nul = code >= 0 && size == 0
                              ? static_cast<const char*>(std::memchr(start + 2, '\0', size_t(available - 2)))
                              : nullptr;
        if (code < 0 || (size == 0 && !nul) || (size > 0 && available < 2 + size)) {
            if (done)
                return available == 0;
            std::memmove(buffer.data(), start, size_t(available));
            end = available;
            begin = 0;
            const qint64 read = file.read(buffer.data() + end, qint64(buffer.size()) - end);
            if (read < 0)
                return false;
            done = read == 0;
            end += read;
            continue;
        }
        ++count.pairs;
        if (size > 0) {
            begin += 2 + size;
            continue;
        }
        if (code == 0) {
            const QByteArrayView value(start + 2, nul - start - 2);
            count.blocks += value == "BLOCK";
            count.attdefs += value == "ATTDEF";
            count.inserts += value == "INSERT";
        }
        begin = nul + 1 - buffer.data();
    }
}
