/*
 * Writes the server's string table in one of two archive forms. WriteBlock packs the table into
 * one compact block through Block, using the kind that ChooseKind estimates when none is given.
 * When Block returns empty, WriteBlock falls back to WriteRows, which writes each row as a
 * string-array object. Both forms end with the column count and the row count, and the widest row
 * sets the column count.
 */
#include "testvault/TestVaultFileData.h"

#include "testvault/TestVaultWriter.h"

#include <QtEndian>

namespace {

constexpr quint16 kNewClassTag = 0xFFFF;
constexpr quint16 kClassTag = 0x8000;
const QByteArray kRowClass = QByteArrayLiteral("CStringArray");

// The length of the longest row, or 0 when there are no rows; every row is padded or indexed up to
// it.
int columnsOf(const QList<QStringList>& rows)
{
    int columns = 0;
    for (const QStringList& row : rows)
        columns = qMax(columns, int(row.size()));
    return columns;
}

// Stores the low width bytes of value at position at, least significant first; those bytes must
// already exist in block.
void putLe(QByteArray& block, qsizetype at, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        block[at + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

namespace TestVaultFileData {

void WriteRows(TestVaultWriter& out, const QList<QStringList>& rows)
{
    const int columns = columnsOf(rows);
    out.Byte(2);
    out.ArchiveCount(quint32(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The row class is named once; later rows refer to it by its index,
        // which is 1 because the class takes the first index of the archive.
        if (i == 0) {
            out.Word(kNewClassTag);
            out.Word(0);
            out.Word(quint16(kRowClass.size()));
            out.Raw(kRowClass);
        } else {
            out.Word(kClassTag | 1);
        }
        // Every array carries the same count, because a row shorter than the widest gains empty
        // cells.
        QStringList cells = rows[i];
        while (cells.size() < columns)
            cells.append(QString());
        out.ArchiveStringArray(cells);
    }
    out.Int(columns);
    out.Int(qint32(rows.size()));
}

// Estimates the smallest kind. Each cell counts its UTF-16 bytes plus two, and each index entry
// counts 3 or 4 bytes. Two rows of three "ab" cells give a pool of 36 plus 18, which is within
// 0xFFFF, and with 3 columns and 2 rows that gives kind 3. Block can still refuse the estimate,
// and the table then goes out as rows.
int ChooseKind(const QList<QStringList>& rows)
{
    const qint64 r = rows.size();
    const qint64 k = columnsOf(rows);
    qint64 pool = 0;
    for (const QStringList& row : rows) {
        for (const QString& cell : row)
            pool += 2 * (cell.size() + 1);
    }
    if (pool + 3 * r * k <= 0xFFFF)
        return (k <= 15 && r <= 4095) ? 3 : 4;
    return pool + 4 * r * k <= 0x1000000 ? 4 : 5;
}

QByteArray Block(const QList<QStringList>& rows, int kind, int headerNumber)
{
    const qint64 r = rows.size();
    const qint64 k = columnsOf(rows);
    // Each index entry is an offset of width bytes followed by one length byte.
    const int width = kind == 3 ? 2 : kind == 4 ? 3 : kind == 5 ? 4 : 0;
    if (width == 0 || (kind == 3 && (r > 0xFFF || k > 0xF)) || r > 0xFFFFFF || k > 0xFF)
        return {};
    const qint64 limit = kind == 3 ? 0x10000 : kind == 4 ? 0x1000000 : (qint64(1) << 32) - 1;

    QByteArray block;
    // The first byte holds the kind, with bit 0x20 set when a header number follows. The next four
    // bytes hold the block's total size, which is patched in at the end.
    block.append(char(kind | 0x80 | (headerNumber >= 0 ? 0x20 : 0)));
    block.append(4, '\0');
    if (headerNumber >= 0)
        block.append(char(headerNumber & 0xFF));
    const qsizetype dims = block.size();
    // Kind 3 packs rows into the low 12 bits and columns into the top 4 bits of 16, hence the
    // limits above: 2 rows and 3 columns give 2 + 3*4096 = 0x3002. The other kinds keep rows in 24
    // bits and columns in the top 8.
    if (kind == 3) {
        block.append(2, '\0');
        putLe(block, dims, quint32(r + k * 4096), 2);
    } else {
        block.append(4, '\0');
        putLe(block, dims, quint32(r | (k << 24)), 4);
    }
    qsizetype index = block.size();
    block.append(QByteArray(r * k * (width + 1), '\0'));
    const qsizetype poolStart = block.size();

    for (const QStringList& row : rows) {
        for (qint64 c = 0; c < k; ++c) {
            // A row shorter than k yields empty cells here. Like any empty cell, these take an
            // index entry of all 0xFF bytes and nothing in the pool.
            const QString cell = row.value(c);
            if (cell.isEmpty()) {
                block.replace(index, width + 1, QByteArray(width + 1, char(0xFF)));
            } else {
                // Offsets count from the start of the pool, and one that reaches the kind's limit
                // makes Block refuse the whole table.
                const qint64 offset = block.size() - poolStart;
                if (offset >= limit)
                    return {};
                const qint64 bytes = 2 * cell.size();
                // A string longer than 254 bytes, or any string in kind 5, ends with two zero
                // bytes and gets length byte 0 (1 in kind 5). Otherwise the length byte holds the
                // string's byte count, for example 4 for "ab".
                const bool terminated = bytes > 254 || kind == 5;
                putLe(block, index, quint32(offset), width);
                block[index + width] = char(terminated ? (kind == 5 ? 1 : 0) : bytes);
                block.append(TestVaultWriter::Utf16Le(cell));
                if (terminated)
                    block.append(2, '\0');
            }
            index += width + 1;
        }
    }
    // The total size is known only once the pool is complete.
    putLe(block, 1, quint32(block.size()), 4);
    return block;
}

void WriteBlock(TestVaultWriter& out, const QList<QStringList>& rows, int kind)
{
    // Kind 0 lets ChooseKind pick, and no header number byte is written.
    const QByteArray block = Block(rows, kind == 0 ? ChooseKind(rows) : kind);
    if (block.isEmpty()) {
        // A table the kind cannot hold travels as rows.
        WriteRows(out, rows);
        return;
    }
    out.Byte(1);
    out.Int(qint32(block.size()));
    out.Raw(block);
    out.Int(columnsOf(rows));
    out.Int(qint32(rows.size()));
}

} // namespace TestVaultFileData
