// The DWG picture reader over arbitrary bytes: header, image-data section and
// its entries.

#include "readers/kestAutocadPreview.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray buffer;
    int kind = 0;
    const int count = kestAutocadPreview::ReadPreviewBitmapFrom(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), buffer, kind);
    if (count != buffer.size() || qsizetype(count) > qsizetype(size))
        __builtin_trap();
    return 0;
}
