#include "protocol/kestMemFile.h"

#include "platform/CException.h"

std::size_t kestMemFile::CapacityFor(std::size_t needed)
{
    constexpr std::size_t MiB = 1048576;
    if (needed < 4096)
        return 4096;
    if (needed < 65536)
        return 65536;
    if (needed < MiB)
        return MiB;
    return (needed / MiB + 1) * MiB;
}

void kestMemFile::GrowFile(std::size_t newLength)
{
    if (newLength <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    const std::size_t capacity = CapacityFor(newLength);
    quint8* block = m_lpBuffer ? Realloc(m_lpBuffer, capacity) : Alloc(capacity);
    if (!block)
        AfxThrowMemoryException();
    m_lpBuffer = block;
    m_nBufferSize = capacity;
}
