/*
 * Sends madvise hints for blocks of at least 8 MiB, covering only the whole pages inside each
 * block. A fill asks for huge pages; a read tries MADV_POPULATE_READ, then MADV_SEQUENTIAL if that
 * is undefined or refused; every failure is ignored.
 */
#include "platform/LargeBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Below a few large pages the advice buys nothing.
constexpr std::size_t kWorthIt = std::size_t(8) << 20;

// The whole pages inside [data, data + size).
bool innerPages(const void* data, std::size_t size, std::uintptr_t& from, std::uintptr_t& to)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Start rounds up and end rounds down: with 4096-byte pages, data 0x1010 and size 0x3000 give
    // from 0x2000 and to 0x4000.
    from = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    to = (std::uintptr_t(data) + size) & ~(page - 1);
    return to > from;
}

} // namespace

namespace LargeBlock {

void AdviseSequentialFill(void* data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    if (data && size >= kWorthIt && innerPages(data, size, from, to))
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace LargeBlock

void LargeBlock::AdviseSequentialRead(const void* data, std::size_t size)
{
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    if (!data || size < kWorthIt || !innerPages(data, size, from, to))
        return;
#ifdef MADV_POPULATE_READ
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ) == 0)
        return;
#endif
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_SEQUENTIAL);
}
