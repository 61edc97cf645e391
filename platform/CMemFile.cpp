/*
 * Implements the heap-block file. Reads copy from the block up to the file size. A write that does
 * not fit goes through GrowFile, which reallocates in whole grow steps. Seeks only move the
 * position. Blocks come from the allocation hooks and go back through Free only while the file
 * owns them, so a caller's block wrapped by the second constructor is never freed.
 */
#include "platform/CMemFile.h"

#include "platform/CException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CMemFile::CMemFile(quint32 growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(quint8* buffer, std::size_t size, quint32 growBytes)
    : m_nGrowBytes(growBytes), m_nBufferSize(size), m_nFileSize(growBytes == 0 ? size : 0),
      m_lpBuffer(buffer), m_bAutoDelete(false)
{
}

CMemFile::~CMemFile()
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
}

quint8* CMemFile::Alloc(std::size_t bytes)
{
    return static_cast<quint8*>(std::malloc(bytes));
}

quint8* CMemFile::Realloc(quint8* block, std::size_t bytes)
{
    return static_cast<quint8*>(std::realloc(block, bytes));
}

void CMemFile::Free(quint8* block)
{
    std::free(block);
}

void CMemFile::GrowFile(std::size_t newLength)
{
    // When there is already room nothing moves, even for a file that may not grow.
    if (newLength <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    // At least half again what the block holds, in whole steps: a file
    // written a few bytes at a time to many megabytes is then moved a few
    // times over, not once for every step of its growth.
    const std::size_t wanted = std::max(newLength, m_nBufferSize + m_nBufferSize / 2);
    // Example: a 1000-byte block, grow step 1024 and newLength 1010 give wanted = max(1010, 1500)
    // = 1500, steps = (500 + 1023) / 1024 = 1, and a new size of 2024.
    const std::size_t steps = (wanted - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    const std::size_t newSize = m_nBufferSize + steps * m_nGrowBytes;
    quint8* block = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    // realloc leaves the old block alone when it fails, so the block and the sizes stay as they
    // were.
    if (!block)
        AfxThrowMemoryException();
    m_lpBuffer = block;
    m_nBufferSize = newSize;
}

void CMemFile::Reserve(std::size_t capacity)
{
    // Unlike GrowFile, a file that may not grow is left as it is instead of throwing, and the
    // capacity is taken exactly, not rounded to grow steps.
    if (capacity <= m_nBufferSize || m_nGrowBytes == 0)
        return;
    quint8* block = m_lpBuffer ? Realloc(m_lpBuffer, capacity) : Alloc(capacity);
    if (!block)
        AfxThrowMemoryException();
    m_lpBuffer = block;
    m_nBufferSize = capacity;
}

quint32 CMemFile::Read(void* buffer, quint32 count)
{
    // A position that was seeked past the end reads nothing instead of copying from outside the
    // content.
    if (count == 0 || m_nPosition >= m_nFileSize)
        return 0;
    std::size_t n = std::min<std::size_t>(count, m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return quint32(n);
}

void CMemFile::writeGrowing(const void* buffer, quint32 count)
{
    if (count == 0)
        return;
    std::size_t end = m_nPosition + count;
    // GrowFile throws for a file that may not grow, before any byte is copied or the position
    // moves.
    if (end > m_nBufferSize)
        GrowFile(end);
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = end;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

qint64 CMemFile::Seek(qint64 offset, int from)
{
    // Any from value other than begin or current counts from the end of the file.
    qint64 base = from == begin ? 0 : from == current ? qint64(m_nPosition) : qint64(m_nFileSize);
    qint64 target = base + offset;
    if (target < 0)
        AfxThrowFileException(CFileException::badSeek);
    // A target past the end is accepted: a read there returns 0, and a write grows the file.
    m_nPosition = std::size_t(target);
    return target;
}

void CMemFile::SetLength(std::size_t newLength)
{
    if (newLength > m_nBufferSize)
        GrowFile(newLength);
    // Truncating pulls the position back so it never lies past the new end.
    if (newLength < m_nPosition)
        m_nPosition = newLength;
    m_nFileSize = newLength;
}

void CMemFile::Attach(quint8* buffer, std::size_t size, quint32 growBytes)
{
    // The earlier block is freed only when this file owned it.
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = buffer;
    m_nBufferSize = size;
    m_nFileSize = size;
    m_nPosition = 0;
    m_nGrowBytes = growBytes;
    // From now on the file owns the attached block, and its destructor frees it unless it is
    // detached or given up.
    m_bAutoDelete = true;
}

quint8* CMemFile::Detach()
{
    quint8* block = m_lpBuffer;
    // With no block left the destructor frees nothing; m_bAutoDelete keeps its value for the next
    // Attach.
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    return block;
}
