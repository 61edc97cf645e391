#include "platform/GetAttributesFromTitleBlock.h"

#include "platform/DwgUtility.h"

namespace {

// The blocks that define attributes, then the attribute definitions that
// stand outside every block as one block without a name.
int titleBlocksOf(const DxfDrawing& drawing, QList<kestTitleBlockAttributes>& blocks, int* blockFlag)
{
    for (const DxfDrawing::Block& block : drawing.blocks)
        if (!block.name.isEmpty() && !block.attributeTags.isEmpty())
            blocks.append({block.name, block.attributeTags});
    if (!drawing.ownAttributeTags.isEmpty()) {
        blocks.append({QString(), drawing.ownAttributeTags});
        if (blockFlag)
            *blockFlag = 1;
    }
    return 1;
}

} // namespace

int ReadTitleBlocksFromDxf(const QByteArray& drawing, QList<kestTitleBlockAttributes>& blocks, int* blockFlag)
{
    DxfDrawing read;
    if (!DxfDrawing::Read(drawing, read))
        return 0;
    return titleBlocksOf(read, blocks, blockFlag);
}

int GetAttributesFromTitleBlock(const QString& path, QList<kestTitleBlockAttributes>& blocks, int* blockFlag)
{
    // A binary drawing cannot be read here.
    DxfDrawing read;
    if (DxfDrawing::IsBinaryDwg(path) || !DxfDrawing::Read(path, read))
        return 0;
    return titleBlocksOf(read, blocks, blockFlag);
}
