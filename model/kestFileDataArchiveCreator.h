#pragma once
// Builds a compact string-table block (see kestFileDataArchive.h) cell by
// cell in row-major order, from a table or from a tab-separated text file.

#include "protocol/kestError.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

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
    bool AddCell(const char16_t* text, qsizetype length)
    {
        // The common cell, written where the buffer already has room; the
        // rest (growth, a refusal, a shared buffer, a NUL-ended text) goes
        // the long way.
        if (text && length > 0 && m_nWritten < m_nExpected) {
            const qint64 byteLength = qint64(length) * 2;
            const bool terminated = byteLength > 254 || m_nKind == 5;
            const qint64 offset = m_nPoolPos - m_nPoolStart;
            const qint64 end = m_nPoolPos + byteLength + (terminated ? 2 : 0);
            if (end <= m_nRoom && offset < m_nOffsetLimit) {
                writeCell(text, byteLength, terminated, offset, end);
                return true;
            }
        }
        return addCellSlowly(text, length);
    }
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
    // sizes had to be measured is rewritten with its header lines: the file
    // read, while the path still leads to it, and no other; so is an empty
    // file removed, when removeIfEmpty.
    kestError CreateFromFile(const QString& path, bool removeIfEmpty = false);
    // A kind-5 block of the table's cells; 13 for no table, 724 when the
    // counts do not fit or a cell cannot be added.
    kestError CreateFromTable(const kestFileData* table);

private:
    bool ensure(qint64 size);
    bool addCellSlowly(const char16_t* text, qsizetype length);
    // The buffer's address and size once it is this creator's alone (a
    // shared buffer is copied first, as any write would); dropRoom sends
    // every later cell the long way until then.
    void takeRoom();
    void dropRoom() const
    {
        m_pData = nullptr;
        m_nRoom = 0;
    }
    void writeCell(const char16_t* text, qint64 byteLength, bool terminated, qint64 offset, qint64 end)
    {
        quint8* entry = m_pData + m_nIndexPos;
        switch (m_nOffsetWidth) {
        case 4:
            qToLittleEndian(quint32(offset), entry);
            break;
        case 3:
            entry[2] = quint8(offset >> 16);
            [[fallthrough]];
        default:
            qToLittleEndian(quint16(offset), entry);
            break;
        }
        entry[m_nOffsetWidth] = terminated ? (m_nKind == 5 ? 1 : 0) : quint8(byteLength);
        std::memcpy(m_pData + m_nPoolPos, text, size_t(byteLength));
        if (terminated)
            m_pData[end - 2] = m_pData[end - 1] = 0;
        m_nPoolPos = end;
        m_nIndexPos += m_nOffsetWidth + 1;
        ++m_nWritten;
    }

    QByteArray m_buffer;
    // The buffer's bytes and how far cells may be written into them without
    // growing it; no room while the buffer is shared with a block handed out.
    mutable quint8* m_pData = nullptr;
    mutable qint64 m_nRoom = 0;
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
