#include "model/kestFileDataArchiveCreator.h"

#include "model/kestFileData.h"
#include "model/kestFileDataArchive.h"
#include "model/kestFileDataArchiveReader.h"
#include "model/kestStdioFile.h"
#include "platform/DebugOutput.h"
#include "platform/LargeBlock.h"
#include "platform/UserFileReplacement.h"
#include "protocol/kestStringUtils.h"

#include <QtEndian>

#include <cstring>
#include <new>

namespace {
constexpr qint64 kGrowStep = 65536;
constexpr qint64 kLargestBlock = 0xFFFFFFFF;
} // namespace

bool kestFileDataArchiveCreator::Begin(int kind, int rows, int columns, int headerNumber)
{
    if (kind < 3 || kind > 5 || rows < 0 || columns < 0)
        return false;
    if (kind == 3 ? rows > 0x0FFF || columns > 15 : rows > 0xFFFFFF || columns > 255)
        return false;
    const qint64 fileTime = m_nFileTime;
    Reset();
    m_nFileTime = fileTime;
    m_nKind = kind;
    m_nOffsetWidth = kind == 3 ? 2 : kind == 4 ? 3 : 4;
    // An offset of all ones marks an empty cell, so no string may start there.
    m_nOffsetLimit = kind == 3 ? 0xFFFF : kind == 4 ? 0xFFFFFF : 0xFFFFFFFF;
    m_nRows = rows;
    m_nColumns = columns;
    m_nExpected = qint64(rows) * columns;
    if (!ensure(kGrowStep)) {
        Reset();
        return false;
    }

    kestFileDataArchiveHeaderOptions options;
    options.Set(kestFileDataArchiveHeaderOptions::option80);
    options.SetHeaderNumber(headerNumber);
    auto* bytes = reinterpret_cast<quint8*>(m_buffer.data());
    bytes[0] = options.Apply(quint8(kind));
    qint64 position = 5;
    if (headerNumber >= 0)
        bytes[position++] = quint8(headerNumber);
    if (kind == 3) {
        qToLittleEndian(quint16(rows + columns * 4096), bytes + position);
        position += 2;
    } else {
        qToLittleEndian(quint32(rows) | quint32(columns) << 24, bytes + position);
        position += 4;
    }
    m_nIndexPos = position;
    m_nPoolStart = position + m_nExpected * (m_nOffsetWidth + 1);
    m_nPoolPos = m_nPoolStart;
    if (m_nPoolStart > kLargestBlock || !ensure(m_nPoolStart)) {
        Reset();
        return false;
    }
    return true;
}

bool kestFileDataArchiveCreator::Reserve(qint64 bytes)
{
    if (!m_bOwnsBuffer || bytes <= m_buffer.capacity() || bytes > kLargestBlock)
        return false;
    QByteArray fresh;
    try {
        fresh.reserve(qsizetype(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // All of it is usable at once, uninitialised: every byte the block keeps
    // is written before it is handed out. The advice comes before the first
    // write, and only what is written so far moves over, not the whole
    // reserved index a reallocation would copy.
    fresh.resize(fresh.capacity());
    LargeBlock::AdviseSequentialFill(fresh.data(), size_t(fresh.capacity()));
    const qint64 indexWritten = qMin<qint64>(m_nIndexPos, m_buffer.size());
    std::memcpy(fresh.data(), m_buffer.constData(), size_t(indexWritten));
    if (m_nPoolPos > m_nPoolStart)
        std::memcpy(fresh.data() + m_nPoolStart, m_buffer.constData() + m_nPoolStart,
                    size_t(m_nPoolPos - m_nPoolStart));
    m_buffer = std::move(fresh);
    takeRoom();
    return true;
}

bool kestFileDataArchiveCreator::ensure(qint64 size)
{
    const qint64 have = m_buffer.size();
    if (size <= have)
        return true;
    if (!m_bOwnsBuffer)
        return false;
    try {
        const qint64 grown = qMax(size, have + kGrowStep);
        // The memory underneath grows by half again, so building a large
        // block copies it only a few times.
        if (grown > m_buffer.capacity())
            m_buffer.reserve(qsizetype(qMax(grown, m_buffer.capacity() + m_buffer.capacity() / 2)));
        // Uninitialised: every index entry and pool byte is written before
        // the block is handed out, so zero-filling would only cost time.
        m_buffer.resize(qsizetype(grown));
    } catch (const std::bad_alloc&) {
        return false;
    }
    takeRoom();
    return true;
}

void kestFileDataArchiveCreator::takeRoom()
{
    m_pData = reinterpret_cast<quint8*>(m_buffer.data());
    m_nRoom = qMin<qint64>(m_buffer.size(), kLargestBlock);
}

bool kestFileDataArchiveCreator::addCellSlowly(const char16_t* text, qsizetype length)
{
    if (!IsStarted() || m_nWritten >= m_nExpected)
        return false;
    if (text && length < 0)
        length = qsizetype(std::char_traits<char16_t>::length(text));
    if (!text || length <= 0) {
        const int entrySize = m_nOffsetWidth + 1;
        std::memset(m_buffer.data() + m_nIndexPos, 0xFF, size_t(entrySize));
        m_nIndexPos += entrySize;
        ++m_nWritten;
        return true;
    }
    const qint64 byteLength = qint64(length) * 2;
    const bool terminated = byteLength > 254 || m_nKind == 5;
    const qint64 offset = m_nPoolPos - m_nPoolStart;
    const qint64 end = m_nPoolPos + byteLength + (terminated ? 2 : 0);
    if (offset >= m_nOffsetLimit || end > kLargestBlock || !ensure(end))
        return false;
    takeRoom();
    writeCell(text, byteLength, terminated, offset, end);
    return true;
}

QByteArray kestFileDataArchiveCreator::Finish(bool keep)
{
    if (!IsStarted())
        return QByteArray();
    // Index entries of cells never added read as they did when the block
    // was zero-filled.
    const qint64 indexEnd = m_nPoolStart;
    if (m_nIndexPos < indexEnd)
        std::memset(m_buffer.data() + m_nIndexPos, 0, size_t(indexEnd - m_nIndexPos));
    qToLittleEndian(quint32(m_nPoolPos), m_buffer.data() + 1);
    // The block is handed out and shared from here on.
    dropRoom();
    if (!keep)
        return QByteArray(m_buffer.constData(), qsizetype(m_nPoolPos));
    // Trimmed in place: a block of hundreds of megabytes is not copied again.
    m_buffer.truncate(qsizetype(m_nPoolPos));
    m_buffer.squeeze();
    return m_buffer;
}

QByteArray kestFileDataArchiveCreator::Release()
{
    dropRoom();
    m_bOwnsBuffer = false;
    return m_buffer;
}

QByteArray kestFileDataArchiveCreator::GetData(bool copy) const
{
    if (!copy) {
        dropRoom();
        return m_buffer;
    }
    return QByteArray(m_buffer.constData(), m_buffer.size());
}

void kestFileDataArchiveCreator::Reset()
{
    m_buffer = QByteArray();
    dropRoom();
    m_bOwnsBuffer = true;
    m_nRows = m_nColumns = m_nKind = m_nOffsetWidth = 0;
    m_nPoolStart = m_nPoolPos = m_nIndexPos = m_nOffsetLimit = 0;
    m_nExpected = m_nWritten = 0;
    m_bHasData = false;
    m_nFileTime = -1;
}

kestError kestFileDataArchiveCreator::CreateFromFile(const QString& path, bool removeIfEmpty)
{
    Reset();
    kestStdioFile file;
    kestFileDataArchiveReader reader(this);
    // Set before opening, so the file's time reaches the block's creator.
    file.SetTokenHandler(&reader);
    UserFileReplacement::ClearLastError();
    const int opened = file.Open(path);
    if (opened == 2)
        return kestError(52);
    if (opened != 0) {
        // A conversion the writer refused says why in the writer's words
        // (another program holds the file, it moved); the bare system error
        // would only say the file was busy.
        const QString refused = UserFileReplacement::LastErrorString();
        return kestError(50, QStringLiteral("kestFileDataArchiveCreator::CreateFromFile(%1) failed: %2")
                                 .arg(path, refused.isEmpty() ? QStringLiteral("%1 (%2)")
                                                                    .arg(FormatErrorMessage(opened))
                                                                    .arg(opened)
                                                              : refused));
    }
    if (file.GetFileSize() == 0) {
        // Only the empty file read goes, never one the path leads to now.
        if (removeIfEmpty && file.RemoveFileRead(path) != 0)
            OutputDebugString(QStringLiteral("Could not remove the empty table %1: %2")
                                  .arg(path, UserFileReplacement::LastErrorString()));
        return kestError(54);
    }
    const kestError result = file.Tokenize();
    if (result.GetErrorCode() == 725) {
        // The file gets the header lines it lacked, so the next read need
        // not measure: written over the file that was read, while the path
        // still leads to it, and never over another the path leads to now.
        kestFileData table;
        table.AttachArchive(m_buffer);
        table.SetFileTime(m_nFileTime);
        if (file.ReplaceFileRead(path, table.TextFileBytes(false)) != 0)
            OutputDebugString(QStringLiteral("Could not add the header to %1: %2")
                                  .arg(path, UserFileReplacement::LastErrorString()));
        file.Close();
        return kestError(0);
    }
    file.Close();
    return result;
}

kestError kestFileDataArchiveCreator::CreateFromTable(const kestFileData* table)
{
    if (!table)
        return kestError(13);
    Reset();
    m_nFileTime = table->GetFileTime();
    const int rows = table->GetRowCount();
    const int columns = table->GetColumnCount();
    if (!Begin(5, rows, columns, table->GetHeaderNumber())) {
        Reset();
        return kestError(724);
    }
    QString text;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            table->GetCell(row, column, text);
            if (!AddCell(text)) {
                Reset();
                return kestError(724);
            }
        }
    }
    SetHasData(true);
    Finish(true);
    return kestError(0);
}
