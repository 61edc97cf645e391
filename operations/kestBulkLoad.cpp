/*
 * Prepares and checks documents for a bulk check-in against the vault, working on the rows of a
 * files grid. Set-up reads the projects, the project info, the status list, the property names and
 * global settings, and the revision defaults of a new document. It also creates the CAD, OLE and
 * DWG property readers, which every later property read or write goes through by file type.
 * Admission decides per file whether a row may be added and, where it can, why not. The revision
 * and status rules compute values, validate them with the server and write grid texts;
 * RefreshBulkRow rebuilds one row from the vault summary and the file's own properties.
 */
#include "operations/kestBulkLoad.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestWaitCursor.h"
#include "model/kestAcadDrawingData.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestDocumentSummary.h"
#include "model/kestPathNames.h"
#include "model/kestProjectInfo.h"
#include "model/kestPropertyInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "model/kestStatusInfo.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"
#include "operations/kestRefInfo.h"
#include "pages/projects/kestProjectList.h"
#include "platform/CompoundDocument.h"
#include "platform/CompoundDocumentManager.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"
#include "protocol/kestFileStatus.h"
#include "protocol/kestReplyCodes.h"
#include "protocol/kestStringUtils.h"
#include "readers/kestAutoCADPropertyUtils.h"
#include "readers/kestOlePropertyUtils.h"
#include "readers/kestStorageFile.h"
#include "readers/kestTavrinPropertyUtils.h"
#include "readers/kestToolboxUtils.h"

#include <QFileInfo>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bulkload {

// String-table ids of the messages shown here.
enum : unsigned int
{
    kLookupFailedText = 33,
    kProjectsFailedText = 141,
    kProjectInfoFailedText = 144,
    kNoParentText = 157,
    kSettingsFailedText = 185,
    kNotRevisionManagedText = 454,
    kNoProjectsText = 466,
    kVaultLockedText = 467,
};

QString text(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// The reply of a connection that could not be made or was lost.
constexpr int kConnectionLostCode = 41;

// Reading also sends types 23, 24 and 25 to the CAD reader besides those IsCadType accepts;
// writing uses IsCadType alone.
bool isCadReadType(int type)
{
    return kestBulkLoad::IsCadType(type) || type == 23 || type == 24 || type == 25;
}

// A file's time against the vault's: within a second, or an hour apart
// either way (a clock change between the two), they count as equal, and a
// time that is not known counts as equal too.
int compareWithVault(qint64 fileTime, qint64 vaultTime)
{
    // A file time of zero or less is treated as unknown, so it counts as equal.
    if (fileTime <= 0)
        return 0;
    const qint64 d = fileTime - vaultTime;
    // Example: file 7201 and vault 3600 give d 3601 and d - 3600 = 1, so equal; file 3603 and
    // vault 0 give d - 3600 = 3, so 1.
    if (qAbs(d) <= 1 || qAbs(d - 3600) <= 1 || qAbs(d + 3600) <= 1)
        return 0;
    return d > 0 ? 1 : -1;
}

} // namespace bulkload

// LoadNewDocumentDefaults asks the vault for the summary of this name to learn the revisions it
// gives a document.
const QString& kestBulkLoad::DummyDocumentName()
{
    static const QString name = QStringLiteral("an absurd xxxx filename.zzz");
    return name;
}

// m_references starts without a grid, and SetGrid rebuilds it once one exists; the report shares
// the box owner for its messages.
kestBulkLoad::kestBulkLoad(kestConnection& connection, kestAdminConnection& adminConnection, QWidget* boxOwner)
    : m_pBoxOwner(boxOwner), m_connection(connection), m_adminConnection(adminConnection), m_report(boxOwner),
      m_references(nullptr, &connection)
{
    // The factory makes the document manager on demand; CreateDocManagerApp calls it at most once.
    m_docManagerFactory = [] { return std::make_unique<CompoundDocumentManager>(); };
}

kestBulkLoad::~kestBulkLoad() = default;

void kestBulkLoad::SetGrid(kestBulkLoadFilesGrid* grid)
{
    m_pGrid = grid;
    // Rebuilt rather than updated, so the references follow the current grid.
    m_references = kestCheckInReferences(grid, &m_connection);
}

void kestBulkLoad::SetClock(kestClock clock)
{
    // The report gets the same clock, so its run name and times follow it.
    m_clock = clock;
    m_report.SetClock(std::move(clock));
}

void kestBulkLoad::step()
{
    // Does nothing without a before-step hook; with one, the row placed last is shown before the
    // hook runs.
    if (m_beforeStep) {
        // What the pump paints shows the row placed last.
        showPlacedRow();
        m_beforeStep();
    }
}

// A failed vault lookup: the connection-lost box for 41, else the server
// error with the lookup's context.
bool kestBulkLoad::boxLookupFailure(int code)
{
    // Without an application no box appears. The result is false either way, so callers can return
    // it as their own failure.
    CKestServerAdminApp* app = KestApp();
    if (!app)
        return false;
    // The box lets the grid paint: it shows the row the Add placed last.
    showPlacedRow();
    if (code == bulkload::kConnectionLostCode)
        app->MsgConnectionLost(m_pBoxOwner);
    else
        app->MsgServerError(m_pBoxOwner, code, bulkload::text(bulkload::kLookupFailedText));
    return false;
}

int kestBulkLoad::typeCode(const QString& nameOrPath) const
{
    // m_settings must already have been read by ReadPropertyNamesAndSettings for the
    // short-extension flag to reflect the vault.
    return GetFileTypeFromExtension(nameOrPath, m_settings.m_RecognizeShortExtensionsAsQV != 0);
}

// --- set-up

bool kestBulkLoad::CreateDocManagerApp()
{
    // A null factory, or a null result from it, leaves false, and CreateCadReader then fails too.
    if (!m_pDocManager && m_docManagerFactory)
        m_pDocManager = m_docManagerFactory();
    return m_pDocManager != nullptr;
}

bool kestBulkLoad::FillProjectList(QStringList& entries, int& selected)
{
    CKestServerAdminApp* app = KestApp();
    // Cleared first, so a failed read leaves no stale description or revision flag.
    m_strProjectDescription.clear();
    m_bRevisionManaged = false;
    kestProjectList projects;
    if (const int code = projects.Read(m_adminConnection)) {
        if (app)
            app->MsgServerError(m_pBoxOwner, code, bulkload::text(bulkload::kProjectsFailedText));
        return false;
    }
    entries.clear();
    selected = 0;
    int index = 0;
    // Only offered projects are listed. selected is the index of the entry whose name matches the
    // current project, ignoring case, and 0 when none matches.
    for (const kestProjects* node : projects.Offered()) {
        entries.append(kestProjectList::Entry(*node));
        if (node->m_Name.compare(m_strProjectName, Qt::CaseInsensitive) == 0)
            selected = index;
        ++index;
    }
    // An empty list gives an empty project name, which LoadProjectInfo answers with the
    // no-projects warning.
    m_strProjectName = entries.isEmpty() ? QString() : entries.at(selected).trimmed();
    m_strProjectParent.clear();
    LoadProjectInfo();
    return true;
}

void kestBulkLoad::LoadProjectInfo()
{
    CKestServerAdminApp* app = KestApp();
    m_strProjectDescription.clear();
    m_strProjectParent.clear();
    m_bRevisionManaged = false;
    if (m_strProjectName.isEmpty()) {
        if (app)
            app->MsgWarning(m_pBoxOwner, bulkload::text(bulkload::kNoProjectsText));
        return;
    }
    kestProjectInfo info;
    if (const int code = m_adminConnection.GetProjectInfo(m_strProjectName, info)) {
        if (app)
            app->MsgServerError(m_pBoxOwner, code, bulkload::text(bulkload::kProjectInfoFailedText));
        return;
    }
    m_strProjectDescription = info.m_Description;
    // A project without a parent shows the no-parent text instead of an empty field.
    m_strProjectParent = info.m_Parent.isEmpty() ? bulkload::text(bulkload::kNoParentText) : info.m_Parent;
    // Only a value of exactly 1 counts as revision managed; any other value warns the user.
    m_bRevisionManaged = info.m_RevisionManaged == 1;
    if (!m_bRevisionManaged && app)
        app->MsgWarning(m_pBoxOwner, bulkload::text(bulkload::kNotRevisionManagedText));
}

QStringList kestBulkLoad::FillStatusList()
{
    // Each fill starts the rule again from the vault's status.
    m_nStatusRule = StatusFromVault;
    // Global settings are refreshed before the permission to change status is read from them.
    if (CKestServerAdminApp* app = KestApp())
        app->RefreshGlobalSettings();
    kestStatusInfo info;
    int code = 0;
    const bool read = m_connection.GetStatusInfo(&info, code) && code == 0;
    const CKestServerAdminApp* app = KestApp();
    // Needs a successful read, an active status list and the global permission; if any is missing,
    // the list comes back empty and ComputeBulkStatus does nothing.
    m_bStatusOptionsEnabled =
        read && info.m_Active && app && app->m_globalSettings.m_AllowStatusChangeOnCheckIn != 0;
    QStringList statuses;
    if (!m_bStatusOptionsEnabled)
        return statuses;
    info.ResetIterator();
    while (kestStatusItem* item = info.GetNext())
        statuses.append(item->GetValue());
    return statuses;
}

bool kestBulkLoad::ReadPropertyNamesAndSettings()
{
    // The property names belong to the vault's settings: without them every
    // document would be checked in without its own properties.
    int code = m_adminConnection.GetPropertyNames(m_propertyNames);
    // Settings are read only after the names succeed, so the first failing code is the one shown.
    if (code == 0)
        code = m_adminConnection.GetGlobalSettings(m_settings);
    if (code != 0) {
        if (CKestServerAdminApp* app = KestApp())
            app->MsgServerError(m_pBoxOwner, code, bulkload::text(bulkload::kSettingsFailedText));
        return false;
    }
    return true;
}

bool kestBulkLoad::CreatePropertyReaders()
{
    if (!ReadPropertyNamesAndSettings())
        return false;
    // All three are tried even when one fails, so each reader that can be made exists; the result
    // is true only when all three succeed.
    const bool cad = CreateCadReader();
    const bool ole = CreateOleReader();
    const bool dwg = CreateDwgReader();
    return cad && ole && dwg;
}

bool kestBulkLoad::CreateCadReader()
{
    if (m_pCadReader)
        return true;
    // Needs the document manager from CreateDocManagerApp, which must run first.
    if (!m_pDocManager)
        return false;
    kestQvOleMappingInfo mapping;
    if (m_connection.GetQvMappingInfo(&mapping).GetErrorCode() != 0)
        return false;
    m_pCadReader = std::make_unique<kestTavrinPropertyUtils>(m_pDocManager.get(), &mapping.GetMap(),
                                                            &m_propertyNames);
    return true;
}

bool kestBulkLoad::CreateOleReader()
{
    if (m_pOleReader)
        return true;
    kestQvOleMappingInfo mapping;
    if (m_connection.GetOleMappingInfo(&mapping).GetErrorCode() != 0)
        return false;
    m_pOleReader = std::make_unique<kestOlePropertyUtils>(&mapping.GetMap(), &m_propertyNames);
    return true;
}

bool kestBulkLoad::CreateDwgReader()
{
    if (m_pDwgReader)
        return true;
    kestAcadDrawingDataMap definitions;
    kestAcadTitleBlockOptions options;
    if (m_connection.GetAcadDrawingInfo(&definitions, &options).GetErrorCode() != 0)
        return false;
    // With no title-block definitions no DWG reader is made, yet this still counts as success;
    // later reads then find a null DWG reader.
    if (definitions.GetSize() > 0)
        m_pDwgReader = std::make_unique<kestAutoCADPropertyUtils>(&definitions, &options, &m_propertyNames);
    return true;
}

void kestBulkLoad::DeletePropertyReaders()
{
    m_pCadReader.reset();
    m_pOleReader.reset();
    m_pDwgReader.reset();
}

void kestBulkLoad::LoadNewDocumentDefaults()
{
    // The revision rule goes back to the vault's default each time.
    m_nRevisionRule = RevisionFromVault;
    kestDocumentSummary summary;
    int code = 0;
    // A failed lookup leaves the revision fields and the choices as they were.
    if (!m_connection.GetDocumentSummary(DummyDocumentName(), QString(), &summary, code) || code != 0) {
        boxLookupFailure(code);
        return;
    }
    m_strPrimaryRev = summary.m_PrimaryRev;
    m_strSecondaryRev = summary.m_SecondaryRev;
    m_strTertiaryRev = summary.m_TertiaryRev;
    m_strWorkingRev = summary.m_WorkingRev;
    m_strDefaultRev = summary.m_DefaultRev;
    // Choices keep the order primary, secondary, tertiary, working, with empty ones left out.
    for (const QString& revision : {m_strPrimaryRev, m_strSecondaryRev, m_strTertiaryRev, m_strWorkingRev})
        if (!revision.isEmpty())
            m_revisionChoices.append(revision);
    m_nRevisionChoice = m_revisionChoices.isEmpty() ? -1 : 0;
    if (!m_strDefaultRev.isEmpty()) {
        // The search starts after the first entry and wraps round to it.
        for (int i = 1; i <= m_revisionChoices.size(); ++i) {
            // Example: choices A, B, C with default C: i = 1 checks B, i = 2 finds C at 2; default
            // A is found only at i = 3, where 3 % 3 is 0.
            const int at = i % int(m_revisionChoices.size());
            if (m_revisionChoices.at(at).compare(m_strDefaultRev, Qt::CaseInsensitive) == 0) {
                m_nRevisionChoice = at;
                break;
            }
        }
    }
    // Called once the index is set, whether or not a default matched.
    OnRevisionChoicesChanged();
}

void kestBulkLoad::CheckVaultLock()
{
    qint32 locked = 0;
    // Only a successful query that reports a lock warns; a failed query stays silent.
    if (m_adminConnection.IsVaultLocked(locked) == 0 && locked != 0)
        if (CKestServerAdminApp* app = KestApp())
            app->MsgWarning(m_pBoxOwner, bulkload::text(bulkload::kVaultLockedText));
}

// --- admission

bool kestBulkLoad::AdmitBulkFile(kestRefInfo* info, int& kind, qint64 vaultTime,
                                 const kestDocumentSummary* summary, int& reason)
{
    // reason stays 0 for refusals without a message of their own: external, read-only or busy
    // files.
    reason = 0;
    kind = OtherRow;
    if (!info || !summary)
        return false;
    if (info->m_bMissing) {
        // A pipe or a device in the folder is there, only no file to send:
        // "cannot be found" would send the user looking for it.
        const QFileInfo there(info->m_strPath);
        // A path that exists but is no regular file, such as a pipe, gets its own reason.
        reason = there.exists() && !there.isFile() ? SkipNotRegularFile : SkipFileNotFound;
        return false;
    }
    const CKestServerAdminApp* app = KestApp();
    const QString user = app ? app->m_strAdminUser : QString();
    // A vault document owned by another user, compared without case, is refused; a new document or
    // an empty owner passes.
    if (!info->m_bNewDocument && !summary->m_Owner.isEmpty() &&
        summary->m_Owner.compare(user, Qt::CaseInsensitive) != 0) {
        reason = SkipOwnedByOtherUser;
        return false;
    }
    // External references are refused with no reason, and kind stays OtherRow.
    if (info->m_bExternal)
        return false;
    if (info->m_bNewDocument) {
        kind = NewDocumentRow;
        // A vaultTime of -1 means there is nothing to compare. Otherwise the new file's creation
        // time must match within compareWithVault's tolerance.
        if (vaultTime != -1 && CompareCreationTimeWithVault(info->m_strPath, vaultTime) != 0) {
            reason = SkipCreationTimeDiffers;
            return false;
        }
    } else {
        kind = VaultDocumentRow;
    }
    const QFileInfo file(info->m_strPath);
    const bool readOnly = IsReadOnly(file);
    // A read-only file is refused unless m_nLibraryKind is non-zero; a writable one is refused
    // while another program holds a lock on it.
    const bool refused = readOnly ? info->m_nLibraryKind == 0 : IsFileBusy(info->m_strPath);
    if (refused) {
        // Logged only when logging is on; the file is refused either way.
        if (logging())
            m_pAddLog->SkipReadOnlyFile(info->m_strPath);
        return false;
    }
    return true;
}

bool kestBulkLoad::IsReadOnly(const QFileInfo& info)
{
    // The owner's bit alone: all of the permissions would ask the file
    // system three more times for this user's, which isWritable has asked.
    return !info.isWritable() || !info.permission(QFileDevice::WriteOwner);
}

bool kestBulkLoad::IsFileBusy(const QString& path, bool forWriting)
{
    // Non-blocking, so a pipe that no one writes cannot hold the Add.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that cannot be opened counts as busy, so it is refused like a locked one.
    if (fd < 0)
        return true;
    // Record locks (fcntl and lockf, whole-file or not) and whole-file locks
    // (flock) live apart: a program may hold either. Reading is kept from a
    // file another program writes; writing from one it uses at all.
    struct flock lock = {};
    lock.l_type = forWriting ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // Start 0 with length 0 covers the whole file.
    lock.l_len = 0;
    // F_OFD_GETLK reports a conflicting record lock; l_type comes back as F_UNLCK when none would
    // block.
    bool locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (!locked) {
        // Asked by taking the lock for a moment; it goes with the descriptor.
        locked = ::flock(fd, (forWriting ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    ::close(fd);
    return locked;
}

int kestBulkLoad::CompareCreationTimeWithVault(const QString& path, qint64 vaultTime) const
{
    qint64 fileTime = -1;
    kestStorageFile storage;
    // The storage's own creation time is preferred; when it cannot be read, the file system's
    // created time is used.
    if (!storage.GetCreationTime(path, fileTime)) {
        const kestFileStatus status = kestFileStatus::GetFileStatus(path);
        fileTime = status.GetCreatedTime();
    }
    return bulkload::compareWithVault(fileTime, vaultTime);
}

int kestBulkLoad::CompareModifiedTimeWithVault(const QString& path, qint64 vaultTime) const
{
    return bulkload::compareWithVault(kestFileStatus::GetFileStatus(path).GetModifiedTime(), vaultTime);
}

bool kestBulkLoad::GetFileCreationTime(const QString& path, qint64& time) const
{
    // The file's own creation time, as the run reads it before it writes
    // the file: the vault is told one time for the document, whichever of
    // the two tells it.
    time = kestFileStatus::GetFileStatus(path).GetCreatedTime();
    // Always true, whatever time the status reports.
    return true;
}

bool kestBulkLoad::MayGatherReferences(const QString&, const kestRefInfo* info) const
{
    // A null info is refused as well as an external reference.
    return info && !info->m_bExternal;
}

bool kestBulkLoad::IsNameInGrid(const QString& name, int& row) const
{
    // Reset first, so the early returns leave row at 0.
    row = 0;
    if (name.isEmpty() || !m_pGrid)
        return false;
    return m_pGrid->IsNameInGrid(name, row);
}

bool kestBulkLoad::IsRevisionAccepted(const QString& document, const QString& revision, int& error)
{
    QStringList list;
    QString answer;
    error = 0;
    // Only a request that was sent and came back with error 0 accepts the revision; the returned
    // list and answer go unused.
    const bool sent = m_connection.ValidateRevision(document, revision, QString(), list, answer, error);
    return sent && error == 0;
}

// --- properties

// The reader of the file's type. Any other file goes to the OLE reader, which
// itself refuses a file that is no compound document and reads nothing from
// one it cannot open: asking first opened every file once more.
kestPropertyUtils* kestBulkLoad::readerFor(const QString& path, bool forWriting)
{
    const int type = typeCode(FileNameFromPath(path));
    // Reading sends three more types to the CAD reader than writing does.
    if (forWriting ? IsCadType(type) : bulkload::isCadReadType(type))
        return m_pCadReader.get();
    if (IsDwgType(type))
        return forWriting ? nullptr : m_pDwgReader.get();
    return m_pOleReader.get();
}

// One property of the file, through the reader of its type; DWG drawings
// answer from their title blocks.
QString kestBulkLoad::readProperty(const QString& path, const QString& name)
{
    QString value;
    // DWG files answer through GetTitleBlockValue, not the generic call; an absent reader yields
    // an empty value.
    if (IsDwgType(typeCode(path))) {
        if (m_pDwgReader) {
            m_pDwgReader->SetFile(path);
            m_pDwgReader->GetTitleBlockValue(name, value);
        }
    } else if (kestPropertyUtils* reader = readerFor(path, false)) {
        reader->SetFile(path);
        reader->GetPropertyValue(name, &value);
    }
    return value;
}

QString kestBulkLoad::ReadRevisionProperty(const QString& path)
{
    return readProperty(path, QStringLiteral("Revision"));
}

QString kestBulkLoad::ReadStatusProperty(const QString& path)
{
    return readProperty(path, QStringLiteral("Status"));
}

bool kestBulkLoad::ReadFileProperties(const QString& path, QString& number, QString& description,
                                      QString& status, QStringList& values)
{
    kestPropertyUtils* reader = readerFor(path, false);
    // With no reader for the type, every output stays as passed in and the call still succeeds.
    if (!reader)
        return true;
    reader->SetFile(path);
    const auto read = [&](const QString& name, QString& out) {
        QString value;
        // The DWG reader answers from title blocks, the others from document properties.
        const bool found = reader == m_pDwgReader.get() ? m_pDwgReader->GetTitleBlockValue(name, value)
                                                         : reader->GetPropertyValue(name, &value);
        // An output changes only on a found, non-empty value, so the vault's value passed in stays
        // otherwise.
        if (found && !value.isEmpty())
            out = value;
    };
    read(QStringLiteral("Description"), description);
    read(QStringLiteral("Number"), number);
    read(QStringLiteral("Status"), status);
    QStringList fileValues;
    // A failing GetPropertyValues leaves values as they are; only indices present in both lists
    // are compared.
    if (reader->GetPropertyValues(&fileValues)) {
        // A file's own value wins; where it has none the vault's stays.
        for (qsizetype i = 0; i < fileValues.size() && i < values.size(); ++i)
            if (!fileValues.at(i).isEmpty())
                values[i] = fileValues.at(i);
    }
    return true;
}

bool kestBulkLoad::WriteFileProperties(const QString& path, const QString& name, const QString& number,
                                       const QString& description, const QString& revision,
                                       const QString& status, const QString& project, const QStringList& values)
{
    const CKestServerAdminApp* app = KestApp();
    // The author written into the file is the logged-in admin user.
    const QString author = app ? app->m_strAdminUser : QString();
    const int type = typeCode(name);
    // CAD files are written through the CAD reader; without it nothing is written and true is
    // returned.
    if (IsCadType(type)) {
        if (!m_pCadReader)
            return true;
        m_pCadReader->SetFile(path);
        return m_pCadReader->WriteDocumentProperties(number, description, revision, project, author, &values,
                                                     &status);
    }
    // DWG files and files that are not compound storage are left unwritten but count as success.
    if (IsDwgType(type) || !m_pOleReader || !CompoundDocument::IsStorageFile(path))
        return true;
    m_pOleReader->SetFile(path);
    return m_pOleReader->WritePropertiesWithStatus(number, description, revision, project, author, status,
                                                   &values);
}

bool kestBulkLoad::FillRevisionProperties(const QString& path, const QString& name, const QString& number,
                                          const QString& description, const QString& revision,
                                          const QString& status, const QString& project,
                                          const QString& projectEntry, const QStringList& values,
                                          kestDocRevInfo2* revisionInfo)
{
    Q_UNUSED(project);
    // The only failure before any reading: there is no revision info to fill.
    if (!revisionInfo)
        return false;
    const CKestServerAdminApp* app = KestApp();
    kestPropertyInfo* properties = revisionInfo->GetPropertyInfo();
    const auto add = [properties](const QString& label, const QString& value) {
        properties->AddEntry()->SetLabelValue(label, value);
    };
    // The six fixed entries come first, in this order; Project holds the project entry rather than
    // the project name.
    add(QStringLiteral("Number"), number);
    add(QStringLiteral("Description"), description);
    add(QStringLiteral("Revision"), revision);
    add(QStringLiteral("Author"), app ? app->m_strAdminUser : QString());
    add(QStringLiteral("Project"), projectEntry);
    add(QStringLiteral("Status"), status);
    const int type = typeCode(name);
    if (IsCadType(type)) {
        if (!m_pCadReader)
            return true;
        m_pCadReader->SetFile(path);
        // CAD files, and OLE storage files below, add the file's own properties after the fixed
        // entries.
        return m_pCadReader->ReadPropertyInfo(properties, nullptr);
    }
    if (!IsDwgType(type) && m_pOleReader && CompoundDocument::IsStorageFile(path)) {
        m_pOleReader->SetFile(path);
        return m_pOleReader->ReadPropertyInfo(properties, nullptr);
    }
    // Any other file adds one entry per vault property name, with the value at the same index, or
    // empty when values is shorter.
    for (qsizetype i = 0; i < m_propertyNames.size(); ++i)
        add(m_propertyNames.at(i), values.value(i));
    return true;
}

// --- rules

bool kestBulkLoad::ComputeBulkRevision(const QString& name, const QString& path, QString& revision,
                                       const kestDocumentSummary* known)
{
    // Cleared, so every false return leaves it empty.
    revision.clear();
    int error = 0;
    if (m_nRevisionRule == RevisionFromDocument) {
        // Under the document rule, the file's Revision property is kept only if the server accepts
        // it for this name.
        revision = ReadRevisionProperty(path);
        if (!revision.isEmpty() && !IsRevisionAccepted(name, revision, error))
            revision.clear();
    }
    // The vault's default revision is the answer of the vault rule and the fallback of the
    // document rule; a known summary saves the lookup.
    if (revision.isEmpty() && (m_nRevisionRule == RevisionFromVault || m_nRevisionRule == RevisionFromDocument)) {
        kestDocumentSummary summary;
        int code = 0;
        if (known)
            summary = *known;
        else if (!m_connection.GetDocumentSummary(name, QString(), &summary, code) || code != 0)
            return boxLookupFailure(code);
        revision = summary.m_DefaultRev;
    }
    // The chosen and typed rules replace any earlier value with the dialog's.
    if (m_nRevisionRule == RevisionChosen)
        revision = m_strRevisionChoice;
    else if (m_nRevisionRule == RevisionTyped)
        revision = m_strTypedRevision;
    // Every result is validated with the server, including a document revision already accepted
    // above.
    if (!revision.isEmpty() && IsRevisionAccepted(name, revision, error))
        return true;
    revision.clear();
    return false;
}

// Gives every row what the rule computes from its name and file; a row the
// rule has no answer for keeps its text.
void kestBulkLoad::applyRule(bool revisionColumn)
{
    // Does nothing for an empty grid or none; rows are numbered from 1.
    if (!m_pGrid || m_pGrid->RowCount() == 0)
        return;
    kestWaitCursor wait;
    for (int row = 1; row <= m_pGrid->RowCount(); ++row) {
        QString name, type, revision, status, number, description, project, path;
        if (!m_pGrid->GetRowTexts(row, name, type, revision, status, number, description, project, path))
            continue;
        QString computed;
        if (!revisionColumn) {
            // Names are trimmed before the rule runs; an empty computed status keeps the row's
            // text.
            ComputeBulkStatus(name.trimmed(), path, computed);
            if (!computed.isEmpty())
                m_pGrid->SetStatusText(row, computed);
            continue;
        }
        // A file the vault keeps no revisions of gets none.
        if (revision.compare(kestBulkLoadFilesGrid::NotRevisionManaged(), Qt::CaseInsensitive) == 0)
            continue;
        ComputeBulkRevision(name.trimmed(), path, computed);
        if (!computed.isEmpty())
            m_pGrid->SetRevisionText(row, computed);
    }
}

void kestBulkLoad::ApplyRevisionRule()
{
    applyRule(true);
}

bool kestBulkLoad::IsValidBulkStatus(const QString& name, const QString& status, int& code)
{
    // An empty name is never valid; an empty status always is, with no server call.
    code = 0;
    if (name.isEmpty())
        return false;
    if (status.isEmpty())
        return true;
    QList<kestError> results;
    // One name and one status go as one-element arrays; the transport error and the item's result
    // are checked separately.
    const kestError error = m_connection.ArrayValidateStatusValue({name}, {status}, results);
    if (error.GetErrorCode() != 0) {
        code = error.GetErrorCode();
        return false;
    }
    // An answer without a result for the one name sent accepts nothing.
    if (results.isEmpty()) {
        code = kestReplyCodes::kCommunication;
        return false;
    }
    // Only the first result counts, since one item was sent.
    code = results.first().GetErrorCode();
    return code == 0;
}

bool kestBulkLoad::ComputeBulkStatus(const QString& name, const QString& path, QString& status)
{
    status.clear();
    // With status options off, the status stays empty and the call succeeds.
    if (!m_bStatusOptionsEnabled)
        return true;
    int code = 0;
    if (m_nStatusRule == StatusFromDocument) {
        status = ReadStatusProperty(path);
        if (!status.isEmpty() && !IsValidBulkStatus(name, status, code))
            status.clear();
    }
    // The vault's current status is the answer of the vault rule and the fallback of the document
    // rule.
    if (status.isEmpty() && (m_nStatusRule == StatusFromVault || m_nStatusRule == StatusFromDocument)) {
        bool isNew = false;
        const kestError error = m_connection.GetDocStatus(name, QString(), status, isNew);
        if (error.GetErrorCode() != 0) {
            // A failed lookup shows the server's own message and leaves the status empty.
            if (CKestServerAdminApp* app = KestApp())
                app->MsgServerError(m_pBoxOwner, error.GetErrorCode(), error.GetErrorMessage());
            status.clear();
            return false;
        }
    }
    if (m_nStatusRule == StatusChosen)
        status = m_strStatusChoice;
    // Every result is validated, including an empty one, which IsValidBulkStatus accepts.
    if (!IsValidBulkStatus(name, status, code)) {
        status.clear();
        return false;
    }
    return true;
}

void kestBulkLoad::ApplyStatusRule()
{
    applyRule(false);
}

QString kestBulkLoad::BulkTargetProject(const QString& name, const QString& path, int addMode,
                                        const QString& addRoot) const
{
    const QString& project = m_strProjectName;
    // Without sub-projects every file goes to the selected project.
    if (!m_bSubProjects)
        return project;
    // The folders between a base and the file, as sub-projects of the project.
    const auto below = [&](const QString& base) -> std::optional<QString> {
        const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
        if (name.isEmpty() || !path.startsWith(prefix) || !path.endsWith(QLatin1Char('/') + name))
            return std::nullopt;
        // Example: project P, base "/a", path "/a/b/c/f.dwg" and name "f.dwg": the prefix is
        // "/a/", middle starts as "/b/c/f.dwg" and is chopped to "/b/c", giving "P\b\c"; a file
        // directly in "/a" gives "P".
        QString middle = path.mid(prefix.size() - 1);
        middle.chop(name.size() + 1);
        return project + QString(middle).replace(QLatin1Char('/'), QLatin1Char('\\'));
    };
    // Files added with a folder place themselves by their path below it; a path outside it goes to
    // the project.
    if (addMode == kestBulkLoadFileData::AddedWithFolder)
        return below(addRoot).value_or(project);
    if (addMode != kestBulkLoadFileData::AddedAsFile)
        return project;
    // A file added alone needs a root with a slash after its first character; otherwise, as for
    // any other mode, the project is used.
    if (addRoot.lastIndexOf(QLatin1Char('/')) <= 0)
        return project;
    // A CAD document added on its own places its references by its folder.
    QString base = addRoot;
    const QString lower = addRoot.toLower();
    for (const char* extension : {".tvrprt", ".tvrasm", ".tvrdrw", ".prt", ".asm", ".drw"})
        if (lower.endsWith(QLatin1String(extension))) {
            // When the root is itself one of these CAD files, its folder becomes the base, so
            // files found below it land in sub-projects.
            base = addRoot.left(addRoot.lastIndexOf(QLatin1Char('/')));
            break;
        }
    if (const std::optional<QString> target = below(base))
        return *target;
    // A file outside the base goes to a sub-project named after the base's last folder; for
    // example base "/a/b" gives "P\b".
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    const QString last = slash > 0 ? base.mid(slash + 1) : QString();
    return last.isEmpty() ? project : project + QLatin1Char('\\') + last;
}

void kestBulkLoad::RefreshBulkRow(int row)
{
    if (!m_pGrid)
        return;
    QString name, type, revision, status, number, description, project, path;
    if (!m_pGrid->GetRowTexts(row, name, type, revision, status, number, description, project, path))
        return;
    name = name.trimmed();
    if (name.isEmpty() || path.isEmpty())
        return;
    QString computed;
    ComputeBulkRevision(name, path, computed);
    // An empty result falls back to the default revision learned by LoadNewDocumentDefaults.
    if (computed.isEmpty())
        computed = m_strDefaultRev;
    kestDocumentSummary summary;
    int code = 0;
    // On a failed lookup the box is shown and the row is left untouched.
    if (!m_connection.GetDocumentSummary(name, QString(), &summary, code) || code != 0) {
        boxLookupFailure(code);
        return;
    }
    kestRefInfo info;
    FillBulkRefInfo(path, name, &info, &summary);
    // The vault's number and description come first; ReadFileProperties overwrites them, and the
    // row's status, with the file's non-empty values.
    number = summary.m_Number;
    description = summary.m_Description;
    ReadFileProperties(path, number, description, status, info.m_values);
    const kestBulkLoadFileData* record = m_pGrid->GetRowData(row);
    const int addMode = record ? record->m_nAddMode : 0;
    const QString addRoot = record ? record->m_strAddRoot : QString();
    // A document the vault already places in a project keeps it; only the others get one from
    // BulkTargetProject.
    const QString target =
        summary.m_Project.isEmpty() ? BulkTargetProject(name, path, addMode, addRoot) : summary.m_Project;
    m_pGrid->SetFileRow(row, 0, name, type, computed, status, number, description, target, path);
}

void kestBulkLoad::RefreshAllBulkRows()
{
    if (!m_pGrid)
        return;
    kestWaitCursor wait;
    // Each row makes its own vault lookups; a failed one shows a box and the loop goes on.
    for (int row = 1; row <= m_pGrid->RowCount(); ++row)
        RefreshBulkRow(row);
}
