#pragma once
// The compact, read-only image of a whole string table: a small header, one
// fixed-size index entry per cell and a pool of UTF-16LE strings.
//
//   0      kind (low nibble: 3, 4 or 5) and option bits (high nibble)
//   1      TotalSize, 4 bytes: the whole block, header to end of pool
//   5      header number, 1 byte, only with option 0x20
//   5/6    dimensions: kind 3 a word (rows bits 0-11, columns 12-15);
//          kinds 4 and 5 a dword (rows bits 0-23, columns 24-31)
//   next   index: rows x columns entries of W offset bytes and a length byte
//          (W is 2, 3 or 4 for kinds 3, 4, 5); all-ones offset: empty cell
//   next   pool
//
// A block received from the server is checked against its own sizes when it
// is parsed, and every cell against the pool, before any offset, length or
// NUL search is used; a block that fails serves no cells.

#include "protocol/kestError.h"

#include <QByteArray>
#include <QString>

class kestFileDataArchiveHeaderOptions
{
public:
    enum Bit
    {
        option80 = 1,
        option40 = 2,
        option20 = 4,
        option10 = 8
    };

    kestFileDataArchiveHeaderOptions() = default;
    // Only the high nibble of a header byte counts.
    explicit kestFileDataArchiveHeaderOptions(quint8 headerByte);

    void SetHeaderNumber(int headerNumber)
    {
        if (headerNumber >= 0)
            m_bits |= option20;
    }
    void Set(int bit) { m_bits |= bit; }
    bool Has(int bit) const { return (m_bits & bit) != 0; }
    quint8 Apply(quint8 headerByte) const;

private:
    int m_bits = 0;
};

class kestFileDataArchive
{
public:
    kestFileDataArchive() = default;
    virtual ~kestFileDataArchive() = default;

    // Takes the block (shared, never written); with parse the header is read
    // at once. A block that fails its own sizes leaves the table without cells.
    bool Attach(const QByteArray& block, bool parse = true);

    bool GetCell(int row, int column, QString& text) const;
    QString GetCellText(int row, int column) const;
    QString GetCellByIndex(qint64 cell) const;

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int GetKind() const;
    // 255 when the block carries none.
    int GetHeaderNumber() const { return m_blockHeaderNumber; }
    bool GetFlag80() const { return m_flag80; }
    // Whether the block passed the checks of its sizes.
    bool IsParsed() const { return m_rows >= 0; }
    qint64 GetTotalSize() const { return GetTotalSize(m_block); }
    // The size the block's header states; 0 for a block too short to state
    // one or of a kind other than 3 to 5.
    static qint64 GetTotalSize(const QByteArray& block);
    QByteArray GetData(bool copy) const;

    // 13 without a block, 721 for a kind of 0 or a block whose sizes do not hold.
    kestError Validate() const;

private:
    void parse();

    QByteArray m_block;
    int m_rows = -1;
    int m_columns = -1;
    int m_offsetWidth = 0;
    qint64 m_pool = 0;
    qint64 m_index = 0;
    qint64 m_end = 0;
    int m_kind = 0;
    bool m_flag80 = false;
    int m_blockHeaderNumber = 255;
};
