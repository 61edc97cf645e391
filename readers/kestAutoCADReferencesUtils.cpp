/*
 * Thin adapters over the DWG utility library: the set file's references, a readability check that
 * reports the DXF reader's error, and a copy of found title blocks into the attribute array.
 */
#include "readers/kestAutoCADReferencesUtils.h"

#include "model/kestAcadAttributeArray.h"

bool kestAutoCADReferencesUtils::GetReferences(QList<DwgReference>* references)
{
    if (GetFilePath().isEmpty() || !references)
        return false;
    return getReferencesFromDwg(GetFilePath(), *references) != 0;
}

QString DrawingRefusal(const QString& path)
{
    DxfDrawing drawing;
    if (DxfDrawing::IsBinaryDwg(path) || DxfDrawing::Read(path, drawing))
        return QString();
    return drawing.error;
}

int GetAttributesFromTitleBlock(const QString& path, kestBaseAcadAttributeArray& blocks, int* blockFlag)
{
    QList<DwgTitleBlock> found;
    // The list overload does the reading; its result is returned unchanged after the copy.
    const int result = GetAttributesFromTitleBlock(path, found, blockFlag);
    for (const DwgTitleBlock& block : found) {
        auto data = std::make_unique<kestBaseAcadBlockAttributeData>(block.blockName);
        data->SetAttributeNames(block.attributeNames);
        blocks.AddUnique(std::move(data));
    }
    return result;
}
