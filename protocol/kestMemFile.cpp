#include "protocol/kestMemFile.h"

#include "platform/CException.h"

#include <algorithm>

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
    // Past a few MiB the steps grow with the block, so a long record is
    // moved only a few times however long it gets.
    const std::size_t capacity = CapacityFor(std::max(newLength, m_nBufferSize + m_nBufferSize / 2));
    quint8* block = m_lpBuffer ? Realloc(m_lpBuffer, capacity) : Alloc(capacity);
    if (!block)
        AfxThrowMemoryException();
    m_lpBuffer = block;
    m_nBufferSize = capacity;
}
