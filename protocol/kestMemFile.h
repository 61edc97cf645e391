#pragma once
// The memory buffer of the positional value stream. It grows in a few large
// steps (4 KiB, 64 KiB, 1 MiB, then whole MiB) so a large record is
// reallocated only a few times, and past them by half again what it holds.

#include "platform/CMemFile.h"

class kestMemFile : public CMemFile
{
public:
    kestMemFile() : CMemFile(1024) {}
    static std::size_t CapacityFor(std::size_t needed);

protected:
    void GrowFile(std::size_t newLength) override;
};
