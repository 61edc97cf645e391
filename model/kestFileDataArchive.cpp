/*
 * Serves the cells of a compact string-table block. Attach stores the block and clears the parsed
 * state, and parse checks the header against the block's real size and its stated TotalSize. Only
 * when every check passes does parse set the row and column counts. GetCell needs those counts, so
 * a block that fails any check serves no cells. GetCell finds a cell's index entry, reads its
 * offset and length byte, and copies UTF-16 units out of the pool. GetCellText and GetCellByIndex
 * are wrappers around it.
 */
#include "model/kestFileDataArchive.h"

#include <QtEndian>

#include <cstring>

// The memcpy into QString's storage is only correct on a little-endian host.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the pool's UTF-16LE strings are copied as they stand");

// The low nibble, which holds the kind, is ignored here.
kestFileDataArchiveHeaderOptions::kestFileDataArchiveHeaderOptions(quint8 headerByte)
{
    if (headerByte & 0x80)
        m_bits |= option80;
    if (headerByte & 0x40)
        m_bits |= option40;
    if (headerByte & 0x20)
        m_bits |= option20;
    if (headerByte & 0x10)
        m_bits |= option10;
}

// For example, kind 5 with option80 and option20 set gives 0x05 | 0x80 | 0x20 = 0xA5.
quint8 kestFileDataArchiveHeaderOptions::Apply(quint8 headerByte) const
{
    if (Has(option80))
        headerByte |= 0x80;
    if (Has(option40))
        headerByte |= 0x40;
    if (Has(option20))
        headerByte |= 0x20;
    if (Has(option10))
        headerByte |= 0x10;
    return headerByte;
}

bool kestFileDataArchive::Attach(const QByteArray& block, bool parseNow)
{
    m_block = block;
    // A row count of -1 keeps IsParsed false, so GetCell refuses every cell until parse succeeds.
    m_rows = -1;
    m_columns = -1;
    m_kind = 0;
    m_flag80 = false;
    m_blockHeaderNumber = 255;
    if (parseNow)
        parse();
    return true;
}

void kestFileDataArchive::parse()
{
    const auto* bytes = reinterpret_cast<const quint8*>(m_block.constData());
    const qint64 available = m_block.size();
    if (available < 1)
        return;
    m_kind = bytes[0] & 0x0F;
    const kestFileDataArchiveHeaderOptions options(bytes[0]);
    m_flag80 = options.Has(kestFileDataArchiveHeaderOptions::option80);
    // The kind and flag are still recorded for a block too short to state a TotalSize.
    if (available < 5)
        return;
    const qint64 total = qFromLittleEndian<quint32>(bytes + 1);
    // From here on every bound is checked against total, so bytes past it are never read.
    if (total > available)
        return;
    qint64 position = 5;
    if (options.Has(kestFileDataArchiveHeaderOptions::option20)) {
        if (position + 1 > total)
            return;
        m_blockHeaderNumber = bytes[position++];
    }
    int rows;
    int columns;
    if (m_kind == 3) {
        if (position + 2 > total)
            return;
        const quint16 word = qFromLittleEndian<quint16>(bytes + position);
        rows = word & 0x0FFF;
        // For example, word 0x3064 gives 0x064 = 100 rows of 3 columns.
        columns = word >> 12;
        m_offsetWidth = 2;
        position += 2;
    } else if (m_kind == 4 || m_kind == 5) {
        if (position + 4 > total)
            return;
        const quint32 word = qFromLittleEndian<quint32>(bytes + position);
        rows = int(word & 0x00FFFFFF);
        columns = int(word >> 24);
        m_offsetWidth = m_kind == 4 ? 3 : 4;
        position += 4;
    } else {
        return;
    }
    // Computed in 64 bits: 16777215 rows × 255 columns × 5 bytes would overflow an int.
    const qint64 indexBytes = qint64(rows) * columns * (m_offsetWidth + 1);
    if (position + indexBytes > total)
        return;
    m_index = position;
    m_pool = position + indexBytes;
    m_end = total;
    m_rows = rows;
    m_columns = columns;
}

int kestFileDataArchive::GetKind() const
{
    return m_block.isEmpty() ? 0 : quint8(m_block.at(0)) & 0x0F;
}

qint64 kestFileDataArchive::GetTotalSize(const QByteArray& block)
{
    if (block.size() < 5)
        return 0;
    const int kind = quint8(block.at(0)) & 0x0F;
    if (kind < 3 || kind > 5)
        return 0;
    return qFromLittleEndian<quint32>(block.constData() + 1);
}

QByteArray kestFileDataArchive::GetData(bool copy) const
{
    if (!copy)
        return m_block;
    const qint64 total = GetTotalSize();
    if (total > m_block.size())
        return QByteArray();
    return QByteArray(m_block.constData(), qsizetype(total));
}

bool kestFileDataArchive::GetCell(int row, int column, QString& text) const
{
    text.clear();
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return false;
    const auto* bytes = reinterpret_cast<const quint8*>(m_block.constData());
    const quint8* entry = bytes + m_index + (qint64(row) * m_columns + column) * (m_offsetWidth + 1);
    qint64 offset;
    bool empty;
    switch (m_kind) {
    case 3:
        offset = qFromLittleEndian<quint16>(entry);
        // An empty cell yields true with empty text, unlike an out-of-range cell.
        empty = offset == 0xFFFF;
        break;
    case 4:
        offset = qint64(entry[0]) | qint64(entry[1]) << 8 | qint64(entry[2]) << 16;
        empty = offset == 0xFFFFFF;
        break;
    default:
        offset = qFromLittleEndian<quint32>(entry);
        empty = offset == 0xFFFFFFFF;
        break;
    }
    if (empty)
        return true;
    const qint64 start = m_pool + offset;
    if (start > m_end)
        return false;
    const quint8 lengthByte = entry[m_offsetWidth];
    qint64 byteLength;
    // For kinds 3 and 4, a nonzero length byte is the byte length. A zero length byte, or any
    // kind-5 cell, means the string runs to a NUL.
    if (m_kind != 5 && lengthByte != 0) {
        byteLength = lengthByte;
        if (start + byteLength > m_end)
            return false;
    } else {
        // A string ends at its NUL, which must lie inside the pool.
        qint64 at = start;
        // This steps whole UTF-16 units, so a zero byte inside a unit does not end the string.
        while (at + 2 <= m_end && (bytes[at] != 0 || bytes[at + 1] != 0))
            at += 2;
        if (at + 2 > m_end)
            return false;
        byteLength = at - start;
    }
    // An odd byte length loses its last byte here.
    text.resize(qsizetype(byteLength / 2));
    std::memcpy(text.data(), bytes + start, size_t(text.size()) * 2);
    return true;
}

QString kestFileDataArchive::GetCellText(int row, int column) const
{
    QString text;
    GetCell(row, column, text);
    return text;
}

QString kestFileDataArchive::GetCellByIndex(qint64 cell) const
{
    if (m_columns <= 0 || cell < 0)
        return QString();
    QString text;
    // For example, cell 7 of a 3-column table is row 2, column 1.
    const qint64 row = cell / m_columns;
    if (row < m_rows)
        GetCell(int(row), int(cell % m_columns), text);
    return text;
}

kestError kestFileDataArchive::Validate() const
{
    if (m_block.isEmpty())
        return kestError(13);
    // A parse that never ran or failed gives 721, even with a valid kind.
    if (GetKind() == 0 || !IsParsed())
        return kestError(721);
    return kestError(0);
}
