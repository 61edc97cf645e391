#pragma once
// The external references of a DWG or DXF drawing, through the DWG utility
// library; and the title blocks of a sample drawing for the property mapping.

#include "platform/DwgUtility.h"
#include "readers/kestReferencesUtils.h"

class kestBaseAcadAttributeArray;

class kestAutoCADReferencesUtils : public kestReferencesUtils
{
public:
    explicit kestAutoCADReferencesUtils(const QString& path) : kestReferencesUtils(path) {}

    // One entry per external reference: its file name, its path and whether
    // it was found. 0 for an empty path or a drawing that cannot be read.
    bool GetReferences(QList<DwgReference>* references);
};

// Why the drawing cannot be read, in the reader's words: a DXF drawing that
// is damaged or cut short. Empty for one that reads, and for a binary DWG,
// which is read for nothing here.
QString DrawingRefusal(const QString& path);

// The title blocks the drawing defines, with their attribute names, added to
// the array (a name already held is not added again): first the drawing's own
// attribute definitions as a block without a name, which sets the flag, then
// each named block holding attribute definitions, in file order. Zero when
// the drawing cannot be read.
int GetAttributesFromTitleBlock(const QString& path, kestBaseAcadAttributeArray& blocks, int* blockFlag);
