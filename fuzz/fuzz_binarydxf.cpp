// A drawing in the binary DXF form: the sentinel, then arbitrary bytes, read
// for its title blocks, inserts and references.

#include "platform/DwgUtility.h"
#include "platform/DxfGroupReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The sentinel is given, so every input reaches the binary form's reader.
    QByteArray bytes(DxfGroupReader::kBinarySentinel, sizeof(DxfGroupReader::kBinarySentinel));
    bytes.append(reinterpret_cast<const char*>(data), qsizetype(size));
    DxfDrawing drawing;
    DxfDrawing::Read(bytes, drawing);
    QList<DwgTitleBlock> blocks;
    int flag = 0;
    ReadTitleBlocksFromDxf(bytes, blocks, &flag);
    return 0;
}
