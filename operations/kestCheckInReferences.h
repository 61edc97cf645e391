#pragma once
// The references a bulk check-in sends with a CAD document or a DWG drawing:
// one configuration entry on the revision, listing each referenced document
// by name and revision, as a reference or as an external reference. A
// referenced file that has a row in the files grid is listed with the row's
// revision; a CAD reference the grid does not hold is listed with what the
// vault says of it, a DWG reference the grid does not hold not at all.
//
// The bulk load dialog owns one of these beside its grid and connection.

#include <QList>

class kestBulkLoadFileData;
class kestBulkLoadFilesGrid;
class kestConfigInfo;
class kestConnection;

class kestCheckInReferences
{
public:
    kestCheckInReferences(kestBulkLoadFilesGrid* grid, kestConnection* connection)
        : m_pGrid(grid), m_pConnection(connection)
    {
    }

    // For parts, assemblies and drawings (the record's reference lists).
    bool AddCadConfigReferences(kestConfigInfo* configInfo, kestBulkLoadFileData* record);
    // For DWG and DXF drawings (the record's DWG references).
    bool AddDwgConfigReferences(kestConfigInfo* configInfo, kestBulkLoadFileData* record);
    // Tells the vault the creation times of the records to forward; nothing
    // is sent when none of them has a time to give.
    bool ForwardCreationTimes();

    // The records whose creation times go to the vault before the run; the
    // grid owns them.
    QList<kestBulkLoadFileData*>& RecordsToForward() { return m_forward; }

private:
    kestBulkLoadFilesGrid* m_pGrid;
    kestConnection* m_pConnection;
    QList<kestBulkLoadFileData*> m_forward;
};
