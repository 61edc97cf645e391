#pragma once
// Builds a compact string-table block (see kestFileDataArchive.h) cell by
// cell in row-major order, from a table or from a tab-separated text file.

#include "protocol/kestError.h"

#include <QByteArray>
#include <QString>

class kestFileData;

class kestFileDataArchiveCreator
{
public:
    kestFileDataArchiveCreator() = default;
    virtual ~kestFileDataArchiveCreator() = default;

    // Starts a block of the kind (3, 4 or 5). False, and nothing started, for
    // another kind or counts the kind's dimension fields cannot hold.
    bool Begin(int kind, int rows, int columns, int headerNumber);
    // The next cell; length in UTF-16 units, or -1 up to a NUL. False when
    // every expected cell is written, the pool outgrows the kind's offsets,
    // or the buffer cannot grow.
    bool AddCell(const char16_t* text, qsizetype length);
    bool AddCell(const QString& text)
    {
        return AddCell(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    }
    // Stores TotalSize and returns exactly the used bytes; with keep the
    // creator holds that trimmed block in place of its working buffer.
    QByteArray Finish(bool keep);
    // Room for a block of that many bytes in one allocation, when the caller
    // knows the size ahead; the block still grows past it when needed.
    bool Reserve(qint64 bytes);
    qint64 GetPoolStart() const { return m_nPoolStart; }
    // Hands the buffer over; the creator no longer grows it.
    QByteArray Release();
    QByteArray GetData(bool copy) const;
    void Reset();

    qint64 GetFileTime() const { return m_nFileTime; }
    void SetFileTime(qint64 time) { m_nFileTime = time; }
    bool HasData() const { return m_bHasData; }
    void SetHasData(bool hasData) { m_bHasData = hasData; }
    bool IsStarted() const { return m_nKind != 0; }

    // 52 for a missing file, 50 (with the system's text) when it cannot be
    // opened, 54 for an empty file, a reader's error, else 0. A file whose
    // sizes had to be measured is rewritten with its header lines.
    kestError CreateFromFile(const QString& path);
    // A kind-5 block of the table's cells; 13 for no table, 724 when the
    // counts do not fit or a cell cannot be added.
    kestError CreateFromTable(const kestFileData* table);

private:
    bool ensure(qint64 size);

    QByteArray m_buffer;
    bool m_bOwnsBuffer = true;
    int m_nRows = 0;
    int m_nColumns = 0;
    int m_nKind = 0;
    qint64 m_nPoolStart = 0;
    qint64 m_nPoolPos = 0;
    qint64 m_nIndexPos = 0;
    int m_nOffsetWidth = 0;
    qint64 m_nOffsetLimit = 0;
    qint64 m_nExpected = 0;
    qint64 m_nWritten = 0;
    bool m_bHasData = false;
    qint64 m_nFileTime = -1;
};
