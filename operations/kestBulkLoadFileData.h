#pragma once
// The record each row of the bulk-load files grid carries: where the file
// came from, what kind of document it is, and what the Add learned about it.
// CAD parts, assemblies and drawings keep their reference lists; every other
// file keeps the external references of a drawing. A record is deleted
// through the base, which frees the variant's lists and the reference
// information with it.

#include "operations/kestRefInfo.h"
#include "platform/CObject.h"
#include "platform/DwgUtility.h"

#include <QList>
#include <QString>
#include <QStringList>

class kestBulkLoadFileData : public CObject
{
public:
    static const CRuntimeClass classkestBulkLoadFileData;
    const CRuntimeClass* GetRuntimeClass() const override { return &classkestBulkLoadFileData; }

    // How the row came in.
    enum AddMode : int
    {
        AddedWithFolder = 1,
        AddedAsFile = 2,
    };

    ~kestBulkLoadFileData() override;
    kestBulkLoadFileData(const kestBulkLoadFileData&) = delete;
    kestBulkLoadFileData& operator=(const kestBulkLoadFileData&) = delete;

    QString GetName() const { return m_strName; }
    kestRefInfo* GetRefInfo() const { return m_pRefInfo; }
    // Replaces the pointer only; a previous one stays with whoever held it.
    void SetRefInfo(kestRefInfo* refInfo) { m_pRefInfo = refInfo; }

    int m_nAddMode = 0;
    // The folder or file the Add started from.
    QString m_strAddRoot;
    // Where the file really is, its links followed, as the Add's look found
    // it; empty where no look told.
    QString m_strRealPath;
    // The type code of the file's extension; -1 until a variant sets it.
    int m_nDocumentType = -1;

protected:
    kestBulkLoadFileData(const QString& name, int documentType);

private:
    kestRefInfo* m_pRefInfo = nullptr;
    // The file's name; the grid keeps the row under it.
    QString m_strName;
};

// Parts, assemblies and drawings (types 3, 2 and 4).
class kestBulkLoadQvFileData : public kestBulkLoadFileData
{
public:
    static const CRuntimeClass classkestBulkLoadQvFileData;
    const CRuntimeClass* GetRuntimeClass() const override { return &classkestBulkLoadQvFileData; }

    kestBulkLoadQvFileData(const QString& name, int documentType);

    // The documents this one references, as the CAD reader found them in
    // the Add's search mode, without an assembly's virtual components.
    QStringList* GetReferences() { return &m_references; }
    // For parts and assemblies, what the reader gives in search mode 2: a
    // reference also found here is checked in as an external reference.
    QStringList* GetExternalReferences() { return &m_externalReferences; }

private:
    QStringList m_references;
    QStringList m_externalReferences;
};

// Every other file; a drawing's external references as the DWG reader gives
// them. The references are values, so the record frees them with itself.
class kestBulkLoadAcadFileData : public kestBulkLoadFileData
{
public:
    static const CRuntimeClass classkestBulkLoadAcadFileData;
    const CRuntimeClass* GetRuntimeClass() const override { return &classkestBulkLoadAcadFileData; }

    kestBulkLoadAcadFileData(const QString& name, int documentType);

    QList<DwgReference>* GetDwgReferences() { return &m_dwgReferences; }

private:
    QList<DwgReference> m_dwgReferences;
};

// The record for a file of the given type: the CAD variant for parts,
// assemblies and drawings, the other one for everything else.
kestBulkLoadFileData* NewBulkLoadFileData(const QString& name, int documentType);
