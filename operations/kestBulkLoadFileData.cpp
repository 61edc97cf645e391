/*
 * Holds the runtime-class descriptors of the three bulk-load record classes, their constructors,
 * the base destructor and the factory that picks a record variant from a document type code.
 */
#include "operations/kestBulkLoadFileData.h"

const CRuntimeClass kestBulkLoadFileData::classkestBulkLoadFileData = {"kestBulkLoadFileData", 0xFFFF,
                                                                       nullptr};
const CRuntimeClass kestBulkLoadQvFileData::classkestBulkLoadQvFileData = {"kestBulkLoadQvFileData", 0xFFFF,
                                                                           nullptr};
const CRuntimeClass kestBulkLoadAcadFileData::classkestBulkLoadAcadFileData = {"kestBulkLoadAcadFileData",
                                                                               0xFFFF, nullptr};

kestBulkLoadFileData::kestBulkLoadFileData(const QString& name, int documentType)
    : m_nDocumentType(documentType), m_strName(name)
{
}

kestBulkLoadFileData::~kestBulkLoadFileData()
{
    // The record owns whatever reference information was last handed to SetRefInfo, so it must not
    // be deleted elsewhere.
    delete m_pRefInfo;
    m_pRefInfo = nullptr;
}

kestBulkLoadQvFileData::kestBulkLoadQvFileData(const QString& name, int documentType)
    : kestBulkLoadFileData(name, documentType)
{
}

kestBulkLoadAcadFileData::kestBulkLoadAcadFileData(const QString& name, int documentType)
    : kestBulkLoadFileData(name, documentType)
{
}

// A type code of 2, 3 or 4 gives the CAD variant; any other code, such as 5 or -1, gives the other
// variant.
kestBulkLoadFileData* NewBulkLoadFileData(const QString& name, int documentType)
{
    // Assemblies, parts and drawings.
    if (documentType >= 2 && documentType <= 4)
        return new kestBulkLoadQvFileData(name, documentType);
    return new kestBulkLoadAcadFileData(name, documentType);
}
