// The document-manager stand-in's own stream: parsed, written and parsed
// again to the same data.

#include "platform/CompoundDocumentManager.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parsed =
        DocumentManagerData::Parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed)
        return 0;
    const auto again = DocumentManagerData::Parse(parsed->Write());
    // Texts with tabs or line breaks cannot come out of a line of the stream.
    if (!again || *again != *parsed)
        __builtin_trap();
    return 0;
}
