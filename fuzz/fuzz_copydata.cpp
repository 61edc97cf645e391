// Copy-data blocks come from other programs of the user (the help viewer's
// answers): a block must be refused or read whole, never read past its bytes.

#include "platform/CopyData.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CopyDataMessage message;
    qsizetype used = 0;
    if (DecodeCopyData(bytes, 2132, &message, &used) == CopyDataDecode::Complete &&
        (used > bytes.size() || message.data.size() != used - kCopyDataHeaderSize))
        __builtin_trap();
    return 0;
}
