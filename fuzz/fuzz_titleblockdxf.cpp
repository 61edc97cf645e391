// Reading a drawing's title blocks from arbitrary bytes.

#include "platform/DwgUtility.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<DwgTitleBlock> blocks;
    int flag = 0;
    ReadTitleBlocksFromDxf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), blocks, &flag);
    return 0;
}
