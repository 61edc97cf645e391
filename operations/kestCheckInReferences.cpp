/*
 * Builds the configuration entries a check-in sends for a document's references, and reports the
 * creation times of queued records to the vault. Each Add method appends one entry to the given
 * kestConfigInfo and fills it through addItem. The name and revision come from the grid row when
 * the referenced file has one; for CAD references only, they otherwise come from the vault's
 * document summary. rowItem passes on only rows whose record carries reference information.
 * ForwardCreationTimes reads the list filled through RecordsToForward and sends it in a single
 * call.
 */
#include "operations/kestCheckInReferences.h"

#include "model/kestConfigInfo.h"
#include "model/kestDocumentSummary.h"
#include "model/kestItemInfo.h"
#include "model/kestPathNames.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"
#include "platform/Collate.h"
#include "protocol/kestConnection.h"

namespace checkinrefs {

// Strips only leading space characters, not tabs or trailing blanks: "  Bolt" gives "Bolt", and a
// text made only of spaces gives an empty string.
QString trimLeadingBlanks(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

void addItem(kestConfigEntry* entry, bool external, const QString& name, const QString& revision)
{
    // Each call appends a new entry to the external or the ordinary reference list with only the
    // name and revision set; the other texts are empty and the last value is zero.
    kestItemInfo* list = external ? entry->GetExtRefList(true) : entry->GetRefList(true);
    list->AddEntry()->SetValues(name, revision, QString(), QString(), QString(), QString(), 0);
}

// The row's name and revision when it has a record with reference
// information; false leaves the reference out.
bool rowItem(const kestBulkLoadFilesGrid& grid, int row, QString& name, QString& revision, bool& external)
{
    const kestBulkLoadFileData* record = grid.GetRowData(row);
    if (!record || !record->GetRefInfo())
        return false;
    QString type, status, number, description, project, path;
    // A row whose texts cannot be read is skipped as well; only its name and revision are kept,
    // and the other texts are discarded.
    if (!grid.GetRowTexts(row, name, type, revision, status, number, description, project, path))
        return false;
    external = record->GetRefInfo()->m_bExternal;
    return true;
}

} // namespace checkinrefs

bool kestCheckInReferences::AddCadConfigReferences(kestConfigInfo* configInfo, kestBulkLoadFileData* record)
{
    using namespace checkinrefs;
    // The entry is added before the record type is checked, so a record that is not a CAD record
    // still leaves an empty entry.
    kestConfigEntry* entry = configInfo->AddEntry();
    auto* cad = dynamic_cast<kestBulkLoadQvFileData*>(record);
    if (!cad)
        return true;
    QStringList externalNames;
    // Only file names are compared, so an external reference in another folder still matches a
    // reference with the same file name.
    for (const QString& path : *cad->GetExternalReferences())
        externalNames.append(FileNameFromPath(path));
    for (const QString& path : *cad->GetReferences()) {
        const int row = m_pGrid ? m_pGrid->FindRowByPath(path) : -1;
        const QString name = FileNameFromPath(path);
        bool external = false;
        for (const QString& candidate : externalNames)
            if (CollateNoCase(name, candidate) == 0) {
                external = true;
                break;
            }
        if (row < 0) {
            // Not in the grid: the vault's current revision, when the vault
            // knows the document at all.
            QString revision;
            kestDocumentSummary summary;
            int code = 0;
            // The revision stays empty when there is no connection, when the summary request
            // fails, or when the summary has no project; the reference is listed in every case.
            if (m_pConnection && m_pConnection->GetDocumentSummary(name, QString(), &summary, code) &&
                !summary.m_Project.isEmpty())
                revision = summary.m_CurrentRevision;
            addItem(entry, external, name, revision);
            continue;
        }
        QString rowName, revision;
        bool rowExternal = false;
        if (rowItem(*m_pGrid, row, rowName, revision, rowExternal))
            addItem(entry, rowExternal || external, trimLeadingBlanks(rowName), revision);
    }
    return true;
}

bool kestCheckInReferences::AddDwgConfigReferences(kestConfigInfo* configInfo, kestBulkLoadFileData* record)
{
    using namespace checkinrefs;
    kestConfigEntry* entry = configInfo->AddEntry();
    auto* drawing = dynamic_cast<kestBulkLoadAcadFileData*>(record);
    // Without a grid no reference can be listed, but the entry has already been added.
    if (!drawing || !m_pGrid)
        return true;
    for (const DwgReference& reference : *drawing->GetDwgReferences()) {
        const QString name = FileNameFromPath(reference.path);
        const int row = m_pGrid->FindRowByName(name);
        QString rowName, revision;
        bool external = false;
        // Only rows from 1 up count. The name listed is the file name taken from the drawing's
        // path, not the row text; the row supplies only the revision and the external flag.
        if (row >= 1 && rowItem(*m_pGrid, row, rowName, revision, external))
            addItem(entry, external, trimLeadingBlanks(name), revision);
    }
    return true;
}

bool kestCheckInReferences::ForwardCreationTimes()
{
    QStringList names;
    QStringList configurations;
    QList<qint64> times;
    for (const kestBulkLoadFileData* record : std::as_const(m_forward)) {
        const kestRefInfo* info = record ? record->GetRefInfo() : nullptr;
        // Null records, records without reference information and external ones are left out. The
        // three lists stay parallel, with one empty configuration per name.
        if (!info || info->m_bExternal)
            continue;
        names.append(record->GetName());
        configurations.append(QString());
        times.append(info->m_nCreationTime);
    }
    if (!names.isEmpty() && m_pConnection)
        m_pConnection->SetForwardDocsCreatedTime(names, configurations, times);
    return true;
}
