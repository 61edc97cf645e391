#pragma once
// A file held in one heap block. Growth goes through the virtual GrowFile so a
// subclass can choose its own capacities; a grow step of 0 refuses to grow.

#include "platform/CFile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

class CMemFile : public CFile
{
public:
    explicit CMemFile(quint32 growBytes = 1024);
    // Wraps a caller's block; with growBytes 0 the block is never reallocated.
    CMemFile(quint8* buffer, std::size_t size, quint32 growBytes = 0);
    ~CMemFile() override;

    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;

    quint32 Read(void* buffer, quint32 count) override;
    // Records are written a few bytes a value: while the block has room they
    // are copied in here, without a call.
    void Write(const void* buffer, quint32 count) override
    {
        if (count != 0 && count <= m_nBufferSize - std::min(m_nPosition, m_nBufferSize) &&
            m_lpBuffer != nullptr) {
            std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
            m_nPosition += count;
            if (m_nPosition > m_nFileSize)
                m_nFileSize = m_nPosition;
            return;
        }
        writeGrowing(buffer, count);
    }
    qint64 Seek(qint64 offset, int from) override;
    qint64 GetPosition() const override { return qint64(m_nPosition); }
    qint64 GetLength() const override { return qint64(m_nFileSize); }
    void SetLength(std::size_t newLength);
    // Room for capacity bytes in one allocation, for a writer that knows how
    // much is coming; a file that may not grow keeps its block.
    void Reserve(std::size_t capacity);

    // Takes over a block allocated with malloc; the file frees it when done
    // unless it is detached again.
    void Attach(quint8* buffer, std::size_t size, quint32 growBytes = 0);
    // Hands the block to the caller (who frees it with free()) and empties the file.
    quint8* Detach();
    // The file goes on reading its block but leaves freeing it (with free())
    // to whoever took it over.
    void GiveUpBlock() { m_bAutoDelete = false; }

    // The next count bytes in place, moving past them; null, and no move,
    // when fewer are left. Readers that would copy bytes out one value at a
    // time read them here instead.
    const quint8* TakeBytes(std::size_t count)
    {
        if (m_nPosition >= m_nFileSize || count > m_nFileSize - m_nPosition)
            return nullptr;
        const quint8* at = m_lpBuffer + m_nPosition;
        m_nPosition += count;
        return at;
    }
    // How many bytes are left to read.
    std::size_t Remaining() const { return m_nPosition < m_nFileSize ? m_nFileSize - m_nPosition : 0; }

    std::size_t GetBufferSize() const { return m_nBufferSize; }
    const quint8* GetBuffer() const { return m_lpBuffer; }

protected:
    // Write's way when the block must grow first (or count is 0).
    void writeGrowing(const void* buffer, quint32 count);
    virtual void GrowFile(std::size_t newLength);
    // Allocation hooks, so subclasses and tests can see every (re)allocation.
    virtual quint8* Alloc(std::size_t bytes);
    virtual quint8* Realloc(quint8* block, std::size_t bytes);
    virtual void Free(quint8* block);

    quint32 m_nGrowBytes;
    std::size_t m_nPosition = 0;
    std::size_t m_nBufferSize = 0;
    std::size_t m_nFileSize = 0;
    quint8* m_lpBuffer = nullptr;
    bool m_bAutoDelete = true;
};
