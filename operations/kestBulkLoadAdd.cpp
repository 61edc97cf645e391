// The Add of the bulk load: a file or a whole folder into rows of the files
// grid, with the references of CAD documents and DWG drawings.

#include "operations/kestBulkLoad.h"

#include "platform/DxfDrawing.h"

#include "app/CKestServerAdminApp.h"
#include "explorer/BrowseForFolder.h"
#include "explorer/qvFileExplorerShellTreeUtils_c.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestDocumentSummary.h"
#include "model/kestPathNames.h"
#include "operations/kestBulkAddWalk.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"
#include "operations/kestRefInfo.h"
#include "platform/MessageBox.h"
#include "platform/ShellLook.h"
#include "platform/Socket.h"
#include "platform/SystemFileName.h"
#include "protocol/kestConnection.h"
#include "protocol/kestFileStatus.h"
#include "protocol/kestStringUtils.h"
#include "readers/kestAutoCADReferencesUtils.h"
#include "readers/kestPropertyUtils.h"
#include "readers/kestTavrinReferencesUtils.h"
#include "readers/kestToolboxUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bulkadd {

enum : unsigned int
{
    kFileNotFoundText = 296,
    kCannotAddText = 401,
    kHiddenText = 402,
    kNothingAddedText = 442,
    kSelectedItemText = 575,
    kReadOnlyText = 666,
    kLostQuestionText = 9720,
    kSilentQuestionText = 9721,
    kLostStopText = 9722,
    kSilentStopText = 9723,
    kWaitingText = 9724,
    kAnswersAgainText = 9725,
    kLookingText = 9423,
    kLookNotStartedText = 9424,
    kWalkNotStartedText = 9425,
};

// How often a lost server is asked again after Retry.
constexpr int kServerProbeMs = 1000;

// A file of this name from another folder is in the grid already.
constexpr int kNameInListReason = 4;

QString text(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// Said, not left to be found out: a drawing whose references and title block
// cannot be read goes in without them.
void noteUnreadableDrawing(kestBulkAddProgressDialog& log, const QString& path)
{
    if (DxfDrawing::IsBinaryDwg(path))
        log.NoteUnreadableDrawing(path);
    else if (const QString reason = DrawingRefusal(path); !reason.isEmpty())
        log.NoteRefusedDrawing(path, reason);
}

// The type codes each file filter lets through.
bool filterPasses(int index, int type)
{
    switch (index) {
    case 1:
        return type >= 2 && type <= 6;
    case 2:
        return type >= 18 && type <= 20;
    case 3:
        return type == 10 || type == 15;
    case 4:
        return type >= 23 && type <= 25;
    case 5:
        return type == 16;
    case 6:
        return type == 7 || type == 8 || type == 9 || type == 21;
    case 7:
        return type == 13;
    case 8:
        return type == 22;
    case 9:
        return type == 12;
    default:
        return true;
    }
}

QString typeTextFallback(int type)
{
    switch (type) {
    case 2:
        return text(645);
    case 3:
        return text(644);
    case 4:
        return text(646);
    case 10:
        return text(647);
    case 15:
        return text(648);
    default:
        return text(649);
    }
}

QString adminUser()
{
    const CKestServerAdminApp* app = KestApp();
    return app ? app->m_strAdminUser : QString();
}

// The toolbox of the Add in hand, else one made for the caller alone.
kestToolboxUtils& toolboxFor(const std::unique_ptr<kestToolboxUtils>& add, std::optional<kestToolboxUtils>& own,
                             DmApplication* manager)
{
    if (add)
        return *add;
    CKestServerAdminApp* app = KestApp();
    return own.emplace(manager, app ? &app->m_toolboxDataFolders : nullptr);
}

} // namespace bulkadd

QString kestBulkLoad::StripExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool kestBulkLoad::MatchesCustomFilter(const QString& pattern, const QString& fileName)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    for (const QString& part : pattern.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(
                                              part, QRegularExpression::UnanchoredWildcardConversion),
                                          QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression whole(QRegularExpression::anchoredPattern(wildcard.pattern()),
                                       QRegularExpression::CaseInsensitiveOption);
        if (whole.match(fileName).hasMatch())
            return true;
    }
    return false;
}

bool kestBulkLoad::PassesFileFilter(int type, const QString& path) const
{
    if (m_nFilterIndex != kCustomFilter)
        return bulkadd::filterPasses(m_nFilterIndex, type);
    return MatchesCustomFilter(m_strCustomFilter, FileNameFromPath(path));
}

bool kestBulkLoad::logging() const
{
    return m_pAddLog && m_bAddLogActive && !m_bAddCancelled;
}

void kestBulkLoad::logSkip(void (kestBulkAddProgressDialog::*skip)(const QString&), const QString& path)
{
    if (logging())
        (m_pAddLog->*skip)(path);
}

bool kestBulkLoad::refusedWithoutServerForm(const QString& path)
{
    std::optional<kestToolboxUtils> own;
    if (bulkadd::toolboxFor(m_addToolbox, own, m_pDocManager.get()).HasServerForm(path))
        return false;
    if (logging())
        m_pAddLog->SkipFile(path, SkipBackslashName);
    return true;
}

bool kestBulkLoad::isAllowedRoot(const QString& path, bool volumeRoot) const
{
    if (volumeRoot)
        return true;
    const QString clean = QDir::cleanPath(path);
    const auto same = [&clean](const QString& folder) {
        return !folder.isEmpty() && QDir::cleanPath(folder).compare(clean, Qt::CaseInsensitive) == 0;
    };
    return same(m_strVaultFolder) || same(m_strDocumentsFolder);
}

void kestBulkLoad::placeRow(int row)
{
    m_nPlacedRow = row;
    // Outside an Add nothing comes to show it later.
    if (!m_addToolbox)
        showPlacedRow();
}

void kestBulkLoad::showPlacedRow()
{
    const int row = std::exchange(m_nPlacedRow, 0);
    if (row > 0 && m_pGrid)
        m_pGrid->SetTopRow(std::max(1, row - 2));
}

kestBulkLoadFileData* kestBulkLoad::newRecord(const QString& name, int type) const
{
    kestBulkLoadFileData* record = NewBulkLoadFileData(name, type);
    record->m_nAddMode = m_nAddMode;
    record->m_strAddRoot = m_strAddRoot;
    return record;
}

QString kestBulkLoad::typeText(const QString& name, int type, int libraryKind, bool byKind) const
{
    const QString known = byKind ? CKestServerAdminApp::GetFileTypeNameForKind(name, libraryKind)
                                 : CKestServerAdminApp::GetFileTypeName(name);
    // The desktop knows nothing of the CAD program's own documents and
    // drawings: they carry the names this program gives them.
    const bool desktopKnowsNone = known.isEmpty() || known == QLatin1String("Unknown");
    return desktopKnowsNone && (IsCadType(type) || IsDwgType(type) || known.isEmpty())
               ? bulkadd::typeTextFallback(type)
               : known;
}

bool kestBulkLoad::AddBulkPath(const QString& selected)
{
    CKestServerAdminApp* app = KestApp();
    const auto error = [&](const QString& message) {
        if (app)
            app->MsgError(m_pBoxOwner, message);
        return false;
    };
    if (selected.isEmpty())
        return error(bulkadd::text(bulkadd::kCannotAddText).arg(bulkadd::text(bulkadd::kSelectedItemText)));
    // Looked at off the window's thread, which waits with its Cancel: a
    // volume that does not answer holds neither. Given up, nothing is added
    // and nothing is said. The folders a hidden or read-only choice may
    // still be are looked at for such a choice alone, in the same look: the
    // default folder may be the program's working folder, anywhere.
    struct Looked
    {
        kestBulkAddWalk::Chosen chosen;
        QString vaultFolder;
        QString documentsFolder;
    };
    const auto looked = std::make_shared<Looked>();
    std::optional<CKestServerAdminApp::DefaultFolder> vaultFolder;
    if (m_strVaultFolder.isEmpty() && app)
        vaultFolder = app->GetDefaultFolder();
    const bool documentsKnown = !m_strDocumentsFolder.isEmpty();
    QString notStarted;
    if (!WaitOffThread(
            bulkadd::text(bulkadd::kLookingText).arg(selected), m_pBoxOwner,
            [looked, selected, vaultFolder, documentsKnown] {
                looked->chosen = kestBulkAddWalk::LookAtChosen(selected);
                if (!looked->chosen.hidden && !looked->chosen.readOnly)
                    return;
                if (vaultFolder)
                    looked->vaultFolder = CKestServerAdminApp::CheckedDefaultFolder(*vaultFolder);
                if (!documentsKnown)
                    looked->documentsFolder =
                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            },
            &notStarted))
        return !notStarted.isEmpty() &&
               error(bulkadd::text(bulkadd::kLookNotStartedText).arg(selected, notStarted));
    const kestBulkAddWalk::Chosen& chosen = looked->chosen;
    if (!chosen.held)
        return error(SystemFileName::RefusalText(selected));
    if (!chosen.exists)
        return error(bulkadd::text(bulkadd::kFileNotFoundText).arg(selected));
    const QString& path = chosen.path;
    if (m_strVaultFolder.isEmpty())
        m_strVaultFolder = looked->vaultFolder;
    if (m_strDocumentsFolder.isEmpty())
        m_strDocumentsFolder = looked->documentsFolder;
    m_bAddCancelled = false;
    if ((chosen.hidden || chosen.readOnly) && !isAllowedRoot(path, chosen.volumeRoot))
        return error(bulkadd::text(chosen.hidden ? bulkadd::kHiddenText : bulkadd::kReadOnlyText).arg(selected));
    // Each file is compared with the library folders' local forms, which
    // the path map finds by following their links on the disk, where a
    // volume may not answer: each folder waits as the chosen path did.
    kestToolboxUtils::LocalFolders libraryFolders;
    for (const QString& folder : std::as_const(m_settings.m_ToolboxFolders)) {
        const auto local = std::make_shared<std::optional<QString>>();
        if (!WaitOffThread(
                qvFileExplorerShellTreeUtils_c::LookingAtText(folder), m_pBoxOwner,
                [local, folder] { *local = kestServerPathMap::ToLocalPath(folder); }, &notStarted))
            return !notStarted.isEmpty() &&
                   error(bulkadd::text(bulkadd::kLookNotStartedText).arg(selected, notStarted));
        libraryFolders.insert(folder, *local);
    }
    ShowAddLog();

    m_strAddRoot = path;
    // Lives for this Add only: the next one reads the mount table afresh.
    m_addToolbox =
        std::make_unique<kestToolboxUtils>(m_pDocManager.get(), app ? &app->m_toolboxDataFolders : nullptr);
    m_addToolbox->SetLocalFolders(std::move(libraryFolders));
    const struct AddToolboxEnd
    {
        std::unique_ptr<kestToolboxUtils>& toolbox;
        ~AddToolboxEnd() { toolbox.reset(); }
    } addToolboxEnd{m_addToolbox};
    m_nRowsBeforeAdd = m_pGrid ? m_pGrid->RowCount() : 0;
    m_nAddFiles = 0;
    m_nAddFilesDone = 0;
    m_addStop.reset();
    m_bAddLogActive = true;
    OnBusyChanged(true);
    // Why no thread could be made for the walk, as the system said.
    QString walkNotStarted;
    {
        // The Add's requests and its walk wait without the contacting
        // window or the status window: the log with its Cancel stays in
        // reach, and Cancel gives a waiting request or walk up at once, and
        // every one after it.
        const auto duringAdd = [this] {
            if (m_duringAdd)
                m_duringAdd();
            return m_bAddCancelled.load();
        };
        const Socket::WaiterScope waiting(duringAdd);
        m_nAddMode = chosen.isFolder ? kestBulkLoadFileData::AddedWithFolder : kestBulkLoadFileData::AddedAsFile;
        if (m_pAddLog)
            m_pAddLog->StartAdd(this, path, chosen.isFolder);
        // The whole tree below a folder is found before anything is added,
        // off the window's thread: given up, the Add ends with nothing added.
        const auto walk = std::make_shared<kestBulkAddWalk>();
        bool walked = false;
        if (chosen.isFolder) {
            const ShellLook::WaitScope walking(duringAdd);
            walked = ShellLook::RunOffThread([walk, path] { *walk = kestBulkAddWalk::Walk(path); },
                                             &walkNotStarted);
        }
        m_nAddFiles = walked ? walk->Files() : chosen.isFolder ? 0 : 1;
        if (logging())
            m_pAddLog->SetFilesToConsider(m_nAddFiles);
        if (walked)
            ScanBulkFolder(*walk, 0);
        else if (!chosen.isFolder)
            AddBulkFile(path, chosen.real);
    }
    showPlacedRow();
    const QString account = m_addStop ? addAccount() : QString();
    if (m_pAddLog && m_addStop)
        m_pAddLog->StopAdd(account);
    else if (!m_bAddCancelled && m_pAddLog)
        m_pAddLog->FinishAdd();
    m_bAddLogActive = false;
    OnBusyChanged(false);

    const int added = m_pGrid ? m_pGrid->RowCount() - m_nRowsBeforeAdd : 0;
    if (added > 0) {
        m_pGrid->SelectLastRows(added);
        m_pGrid->SetTopRow(std::max(1, m_nRowsBeforeAdd - 2));
        m_pGrid->setFocus();
    }
    // A stopped Add says what it did and left instead of "nothing added";
    // one the user cancelled skipped nothing, and says nothing.
    if (app && m_addStop)
        app->MsgWarning(m_pBoxOwner, account);
    else if (app && !walkNotStarted.isEmpty())
        app->MsgError(m_pBoxOwner, bulkadd::text(bulkadd::kWalkNotStartedText).arg(path, walkNotStarted));
    else if (app && added == 0 && !m_bAddCancelled)
        app->MsgInfo(m_pBoxOwner, bulkadd::text(bulkadd::kNothingAddedText));
    m_strAddRoot.clear();
    return added > 0;
}

bool kestBulkLoad::listedElsewhere(int row, const QString& path, const QString& real) const
{
    const kestBulkLoadFileData* listed = m_pGrid->GetRowData(row);
    if (listed && !listed->m_strRealPath.isEmpty() && !real.isEmpty())
        return listed->m_strRealPath != real;
    // A row no Add's look told of (a reference's) is known by its path alone.
    QString rowName, type, revision, status, number, description, project, rowPath;
    m_pGrid->GetRowTexts(row, rowName, type, revision, status, number, description, project, rowPath);
    return QDir::cleanPath(rowPath) != QDir::cleanPath(path);
}

void kestBulkLoad::fileConsidered()
{
    ++m_nAddFilesDone;
    if (logging())
        m_pAddLog->FileConsidered();
}

QString kestBulkLoad::addAccount() const
{
    const AddStop& stop = *m_addStop;
    const QString added = QString::number(m_pGrid ? m_pGrid->RowCount() - m_nRowsBeforeAdd : 0);
    const QString left = QString::number(std::max(1, m_nAddFiles - m_nAddFilesDone));
    const QString why = stop.silent ? stop.silentFor : QString::number(stop.code);
    return bulkadd::text(stop.silent ? bulkadd::kSilentStopText : bulkadd::kLostStopText)
        .arg(stop.name, why, added, left);
}

bool kestBulkLoad::addLookup(const QString& name, const std::function<bool(int& code)>& request, int& code)
{
    for (;;) {
        code = 0;
        if (addEnded())
            return false;
        m_nLostCode = 0;
        m_bLostSilent = false;
        if (request(code) && code == 0)
            return true;
        // After a Cancel or a Stop the failure is the Add's end, not news.
        if (!m_bAddLogActive || m_bAddCancelled || !IsConnectionLostCode(noteReply(code)))
            return false;
        // The server is gone: one question, not one box per file.
        const int remaining = std::max(1, m_nAddFiles - m_nAddFilesDone);
        const int answer = askLostConnection(name, code, remaining, bulkadd::kLostQuestionText,
                                             bulkadd::kSilentQuestionText);
        if (answer == IDRETRY && waitForAddServer(name)) {
            if (logging())
                m_pAddLog->AddNote(bulkadd::text(bulkadd::kAnswersAgainText).arg(name));
            continue;
        }
        // Stop, or the log's Cancel while Retry waits for a server still
        // gone: the user gave up on the server, not on being told what the
        // Add left.
        if (answer == IDRETRY || !m_bAddCancelled) {
            m_addStop = AddStop{name, code, m_bLostSilent, m_strSilentFor};
            m_bAddCancelled = true;
        }
        return false;
    }
}

bool kestBulkLoad::waitForAddServer(const QString& name)
{
    if (logging())
        m_pAddLog->AddNote(bulkadd::text(bulkadd::kWaitingText).arg(name));
    // The Add's waiter scope keeps the log painting and gives the wait up
    // at its Cancel.
    while (!m_bAddCancelled) {
        int code = 0;
        if (m_connection.Request10(code) && code == 0)
            return true;
        if (!Socket::Pause(bulkadd::kServerProbeMs))
            break;
    }
    return false;
}

void kestBulkLoad::ScanBulkFolder(const kestBulkAddWalk& walk, int index)
{
    if (m_bAddCancelled)
        return;
    step();
    const kestBulkAddWalk::Folder& folder = walk.FolderAt(index);
    if (m_bAddCancelled || !folder.entered)
        return;
    // Entries whose names the program cannot hold: the listing in text
    // leaves them out without a word; the log says which and why.
    for (const SystemFileName::UnheldEntry& unheld : folder.unheld) {
        const QString path = kestBulkAddWalk::PathIn(folder.path, unheld.name);
        if (unheld.isFolder) {
            if (logging())
                m_pAddLog->AddNote(path + QStringLiteral(" : ") + SkipReasonText(SkipUnheldName));
        } else {
            if (logging())
                m_pAddLog->SkipFile(path, SkipUnheldName);
            fileConsidered();
        }
    }
    for (const kestBulkAddWalk::Entry& entry : folder.entries) {
        if (m_bAddCancelled)
            return;
        switch (entry.kind) {
        case kestBulkAddWalk::Kind::HiddenFolder:
            logSkip(&kestBulkAddProgressDialog::SkipHiddenFolder, folder.path);
            break;
        case kestBulkAddWalk::Kind::HiddenFile:
            logSkip(&kestBulkAddProgressDialog::SkipHiddenFile, entry.path);
            fileConsidered();
            break;
        case kestBulkAddWalk::Kind::BrokenLink:
            if (logging())
                m_pAddLog->SkipFile(entry.path, entry.linkReason);
            fileConsidered();
            break;
        case kestBulkAddWalk::Kind::ReadOnlyFolder:
            logSkip(&kestBulkAddProgressDialog::SkipReadOnlyFolder, folder.path);
            break;
        case kestBulkAddWalk::Kind::ReadOnlyFile:
            logSkip(&kestBulkAddProgressDialog::SkipReadOnlyFile, entry.path);
            fileConsidered();
            break;
        case kestBulkAddWalk::Kind::Folder:
            ScanBulkFolder(walk, entry.folder);
            break;
        case kestBulkAddWalk::Kind::File:
            AddBulkFile(entry.path, entry.real);
            break;
        }
    }
}

void kestBulkLoad::AddBulkFile(const QString& path, const QString& real)
{
    if (path.isEmpty() || m_bAddCancelled)
        return;
    step();
    if (m_bAddCancelled || refusedWithoutServerForm(path))
        return;
    // A file looked at to its end counts as done, added or passed over; the
    // one a Stop or a Cancel came in is left to the account.
    bool listed = false;
    const auto considered = qScopeGuard([&] {
        if (listed || !m_bAddCancelled)
            fileConsidered();
    });
    const QString name = FileNameFromPath(path);
    int existingRow = 0;
    if (IsNameInGrid(name, existingRow)) {
        // The same file again is no news; another file of the same name would
        // be lost without a word. Each is known by where its Add's look found
        // it really is: the listed one may lie on a volume that no longer
        // answers, and is not looked at again.
        if (listedElsewhere(existingRow, path, real) && logging())
            m_pAddLog->SkipFile(path, bulkadd::kNameInListReason);
        return;
    }
    const int type = typeCode(path);
    if (!PassesFileFilter(type, path)) {
        logSkip(&kestBulkAddProgressDialog::SkipFileFiltered, path);
        return;
    }
    kestDocumentSummary summary;
    int code = 0;
    if (!addLookup(
            name, [&](int& reply) { return m_connection.GetDocumentSummary(name, QString(), &summary, reply); },
            code)) {
        if (!addEnded())
            boxLookupFailure(code);
        return;
    }
    QString target;
    if (summary.m_Project.isEmpty()) {
        target = BulkTargetProject(name, path, m_nAddMode, m_strAddRoot);
    } else if (summary.m_Access != 1) {
        if (logging())
            m_pAddLog->SkipFile(path, SkipNoAccess);
        return;
    } else {
        target = summary.m_Project;
    }
    const QString typeName = typeText(name, type, 0, false);
    auto info = std::make_unique<kestRefInfo>();
    FillBulkRefInfo(path, name, info.get(), &summary);
    QList<qint64> times;
    qint64 vaultTime = -1;
    const bool timesRead = addLookup(
        name, [&](int& reply) { return m_connection.GetDocumentModifiedTimes(true, {name}, times, reply); },
        code);
    if (addEnded())
        return;
    if (timesRead && !times.isEmpty())
        vaultTime = times.first();
    int kind = OtherRow;
    int reason = 0;
    if (!AdmitBulkFile(info.get(), kind, vaultTime, &summary, reason)) {
        if (logging())
            m_pAddLog->SkipFile(path, reason);
        return;
    }
    QString number = summary.m_Number;
    QString description = summary.m_Description;
    QString status;
    ReadFileProperties(path, number, description, status, info->m_values);
    QString revision;
    if (info->m_bRevisionManaged) {
        ComputeBulkRevision(name, path, revision, &summary);
        if (revision.isEmpty())
            revision = m_strDefaultRev;
    } else {
        revision = kestBulkLoadFilesGrid::NotRevisionManaged();
    }
    if (info->m_bRevisionManaged) {
        info->m_strDefaultRevision = revision;
        info->m_strRevision = revision;
    }
    const int row =
        m_pGrid->AddFileRow(kind, name, typeName, revision, status, number, description, target, path);
    listed = true;
    if (logging()) {
        m_pAddLog->FileAdded();
        if (IsDwgType(type))
            bulkadd::noteUnreadableDrawing(*m_pAddLog, path);
    }
    MergeRevisionChoices(summary);
    placeRow(row);
    kestBulkLoadFileData* record = newRecord(name, type);
    record->m_strRealPath = real;
    m_pGrid->SetRowData(row, record);
    record->SetRefInfo(info.release());
    if (!m_bReferences)
        return;
    if (IsCadType(type))
        GatherCadReferences(path, kAddSearchMode, record);
    else if (IsDwgType(type))
        GatherDwgReferences(path, record);
}

bool kestBulkLoad::FillBulkRefInfo(const QString& path, const QString& name, kestRefInfo* info,
                                   const kestDocumentSummary* summary)
{
    if (!info || !summary)
        return false;
    // Without the component a CAD document is still listed, only not read as
    // one (it cannot be checked in); every other file needs no component.
    std::optional<kestToolboxUtils> own;
    info->m_nLibraryKind =
        bulkadd::toolboxFor(m_addToolbox, own, m_pDocManager.get()).GetLibraryKind(path, &m_settings);
    info->m_values = QStringList(m_propertyNames.size(), QString());
    info->m_bExternal = false;
    info->m_bMissing = false;
    info->m_bNewDocument = summary->m_ModifiedDateTime.isEmpty();
    if (info->m_bNewDocument) {
        info->m_strDefaultRevision = kestBulkLoadFilesGrid::NotRevisionManaged();
        info->m_strRevision = kestBulkLoadFilesGrid::NotRevisionManaged();
        if (info->m_nLibraryKind != 0 && m_settings.m_ToolboxAllowCheckIn == 0)
            info->m_bRevisionManaged = false;
    } else if (!info->m_bRevisionManaged) {
        info->m_strDefaultRevision = kestBulkLoadFilesGrid::NotRevisionManaged();
        info->m_strRevision = kestBulkLoadFilesGrid::NotRevisionManaged();
    }
    info->m_strPath = path;
    // Only a regular file can be read and sent; anything else counts as missing.
    info->m_bMissing = !QFileInfo(path).isFile();
    fillVaultValues(path, name, info);
    return true;
}

// A new document takes its file's creation time; one the vault has takes the
// values of its latest revision.
void kestBulkLoad::fillVaultValues(const QString& path, const QString& name, kestRefInfo* info)
{
    if (info->m_bNewDocument) {
        GetFileCreationTime(path, info->m_nCreationTime);
        return;
    }
    kestDocumentInfo2 document;
    int code = 0;
    if (!addLookup(name, [&](int& reply) { return m_connection.GetDocumentInfo(name, &document, reply); }, code)) {
        if (!addEnded())
            boxLookupFailure(code);
        return;
    }
    // The vault answered: a record without values of the document's own
    // configuration (a plain file's never has one) leaves the values empty.
    // Told as a server error it said "error 0" once for every such file.
    kestPropertyUtils values(&m_propertyNames);
    values.SetFile(name);
    values.GetValuesFromDocumentInfo(&info->m_values, &document);
}

void kestBulkLoad::MergeRevisionChoices(const kestDocumentSummary& summary)
{
    bool changed = false;
    for (const QString& revision : {summary.m_PrimaryRev, summary.m_SecondaryRev, summary.m_TertiaryRev,
                                    summary.m_WorkingRev, summary.m_DefaultRev}) {
        if (revision.isEmpty())
            continue;
        const bool known = std::any_of(m_revisionChoices.cbegin(), m_revisionChoices.cend(), [&](const QString& c) {
            return c.compare(revision, Qt::CaseInsensitive) == 0;
        });
        if (!known) {
            m_revisionChoices.append(revision);
            changed = true;
        }
    }
    if (changed)
        OnRevisionChoicesChanged();
}

// --- references

bool kestBulkLoad::GatherCadReferences(const QString& path, int mode, kestBulkLoadFileData* record)
{
    auto* cad = dynamic_cast<kestBulkLoadQvFileData*>(record);
    if (!cad || !m_pDocManager)
        return false;
    const int type = typeCode(path);
    kestTavrinReferencesUtils reader(m_pDocManager.get(), path);
    QStringList virtualComponents;
    if (type == 2)
        reader.GetVirtualComponents(QString(), &virtualComponents);
    if (!reader.GetReferences(mode, cad->GetReferences()))
        return false;
    if (type == 3 || type == 2)
        reader.GetReferences(kExternalSearchMode, cad->GetExternalReferences());
    QStringList& references = *cad->GetReferences();
    if (!references.isEmpty() && !virtualComponents.isEmpty()) {
        references.removeIf([&virtualComponents](const QString& reference) {
            const QString title = FileTitleFromPath(reference).toLower();
            return std::any_of(virtualComponents.cbegin(), virtualComponents.cend(),
                               [&title](const QString& v) { return v.compare(title, Qt::CaseInsensitive) == 0; });
        });
    }
    // A part's references stay in its record but get no rows.
    if (references.isEmpty() || type == 3)
        return true;
    QStringList names;
    for (const QString& reference : references)
        names.append(FileNameFromPath(reference));
    std::vector<std::unique_ptr<kestDocumentSummary>> summaries;
    if (!referenceSummaries(path, names, summaries))
        return false;
    QList<qint64> times;
    int timesCode = 0;
    const bool timesRead = addLookup(
        FileNameFromPath(path),
        [&](int& reply) { return m_connection.GetDocumentModifiedTimes(true, names, times, reply); }, timesCode);
    if (addEnded())
        return false;
    // The list is the record's: a descent must not change it under this loop.
    const QStringList ownReferences = references;
    for (qsizetype i = 0; i < ownReferences.size(); ++i) {
        const QString& reference = ownReferences.at(i);
        const QString& name = names.at(i);
        const kestDocumentSummary* summary = i < qsizetype(summaries.size()) ? summaries[size_t(i)].get() : nullptr;
        const qint64 vaultTime = timesRead && i < times.size() ? times.at(i) : -1;
        int row = 0;
        if (reference.isEmpty() || IsNameInGrid(name, row) || !summary)
            continue;
        // Every CAD reference gets the CAD record, whatever its own type.
        std::unique_ptr<kestBulkLoadFileData> child(new kestBulkLoadQvFileData(name, typeCode(name)));
        child->m_nAddMode = m_nAddMode;
        child->m_strAddRoot = m_strAddRoot;
        auto* info = new kestRefInfo;
        child->SetRefInfo(info);
        FillReferenceRefInfo(path, reference, name, info, summary);
        if (addEnded())
            return false;
        kestBulkLoadFileData* added = addReferenceRow(std::move(child), reference, *summary, vaultTime, true);
        if (!added)
            continue;
        if (MayGatherReferences(reference, info))
            GatherCadReferences(reference, mode, added);
    }
    return true;
}

bool kestBulkLoad::referenceSummaries(const QString& path, const QStringList& names,
                                      std::vector<std::unique_ptr<kestDocumentSummary>>& summaries)
{
    const QStringList projects(names.size(), m_strProjectName);
    int code = 0;
    if (addLookup(
            FileNameFromPath(path),
            [&](int& reply) { return m_connection.GetDocumentSummaries(names, projects, summaries, reply); }, code))
        return true;
    if (!addEnded())
        boxLookupFailure(code);
    return false;
}

// What both gatherers do once a reference's information is filled: its
// properties and revision, the admission check and its row. The record is
// the grid's afterwards, or gone when the reference was refused.
kestBulkLoadFileData* kestBulkLoad::addReferenceRow(std::unique_ptr<kestBulkLoadFileData> record,
                                                    const QString& reference, const kestDocumentSummary& summary,
                                                    qint64 vaultTime, bool cadReference)
{
    if (refusedWithoutServerForm(reference))
        return nullptr;
    kestRefInfo* info = record->GetRefInfo();
    const QString name = record->GetName();
    QString number = summary.m_Number;
    QString description = summary.m_Description;
    QString status;
    ReadFileProperties(reference, number, description, status, info->m_values);
    if (number.isEmpty())
        number = summary.m_Number;
    if (description.isEmpty())
        description = summary.m_Description;
    // A CAD reference kept without revisions keeps its mark.
    if (info->m_bRevisionManaged || !cadReference) {
        QString revision;
        ComputeBulkRevision(name, reference, revision, &summary);
        if (!revision.isEmpty()) {
            info->m_strDefaultRevision = revision;
            info->m_strRevision = revision;
        } else if (!m_strDefaultRev.isEmpty()) {
            info->m_strDefaultRevision = m_strDefaultRev;
        }
    }
    const int type = typeCode(name);
    const QString typeName = typeText(name, type, info->m_nLibraryKind, true);
    int kind = OtherRow;
    int reason = 0;
    if (!AdmitBulkFile(info, kind, vaultTime, &summary, reason))
        return nullptr;
    QString target = summary.m_Project;
    if (target.isEmpty() && (info->m_bRevisionManaged || !cadReference))
        target = BulkTargetProject(name, reference, kestBulkLoadFileData::AddedAsFile, m_strAddRoot);
    const int row = m_pGrid->AddFileRow(kind, name, typeName, info->m_strDefaultRevision, status, number,
                                        description, target, reference);
    if (logging()) {
        m_pAddLog->FileAdded();
        if (IsDwgType(typeCode(reference)))
            bulkadd::noteUnreadableDrawing(*m_pAddLog, reference);
    }
    MergeRevisionChoices(summary);
    kestBulkLoadFileData* added = record.release();
    m_pGrid->SetRowData(row, added);
    placeRow(row);
    return added;
}

bool kestBulkLoad::GatherDwgReferences(const QString& path, kestBulkLoadFileData* record)
{
    auto* drawing = dynamic_cast<kestBulkLoadAcadFileData*>(record);
    if (!drawing)
        return false;
    kestAutoCADReferencesUtils reader(path);
    if (!reader.GetReferences(drawing->GetDwgReferences()))
        return false;
    const QList<DwgReference> references = *drawing->GetDwgReferences();
    if (references.isEmpty())
        return true;
    QStringList names;
    for (const DwgReference& reference : references)
        names.append(FileNameFromPath(reference.path));
    std::vector<std::unique_ptr<kestDocumentSummary>> summaries;
    if (!referenceSummaries(path, names, summaries))
        return false;
    for (qsizetype i = 0; i < references.size(); ++i) {
        const DwgReference& reference = references.at(i);
        const QString& name = names.at(i);
        const kestDocumentSummary* summary = i < qsizetype(summaries.size()) ? summaries[size_t(i)].get() : nullptr;
        int row = 0;
        if (!reference.found || !summary || IsNameInGrid(name, row))
            continue;
        const int type = typeCode(name);
        std::unique_ptr<kestBulkLoadFileData> child(new kestBulkLoadAcadFileData(name, type));
        child->m_nAddMode = m_nAddMode;
        child->m_strAddRoot = m_strAddRoot;
        auto* info = new kestRefInfo;
        child->SetRefInfo(info);
        FillReferenceRefInfo(QString(), reference.path, name, info, summary);
        if (addEnded())
            return false;
        info->m_nLibraryKind = 0;
        kestBulkLoadFileData* added = addReferenceRow(std::move(child), reference.path, *summary, -1, false);
        if (!added)
            continue;
        if (MayGatherReferences(reference.path, info))
            GatherDwgReferences(reference.path, added);
    }
    return true;
}

bool kestBulkLoad::FillReferenceRefInfo(const QString& referencingPath, const QString& referencePath,
                                        const QString& name, kestRefInfo* info, const kestDocumentSummary* summary)
{
    if (!info || !summary)
        return false;
    std::optional<kestToolboxUtils> own;
    info->m_nLibraryKind =
        bulkadd::toolboxFor(m_addToolbox, own, m_pDocManager.get()).GetLibraryKind(referencePath, &m_settings);
    info->m_values = QStringList(m_propertyNames.size(), QString());
    info->m_bNewDocument = summary->m_ModifiedDateTime.isEmpty();
    const int referencingType = referencingPath.isEmpty() ? 0 : typeCode(referencingPath);
    info->m_bExternal = referencingType == 3;
    if (referencingType == 2 && typeCode(referencePath) == 2 && m_pDocManager) {
        kestTavrinReferencesUtils reader(m_pDocManager.get(), referencingPath);
        QStringList external;
        if (reader.GetReferences(kExternalSearchMode, &external))
            for (const QString& entry : std::as_const(external))
                if (entry.compare(referencePath, Qt::CaseInsensitive) == 0)
                    info->m_bExternal = true;
    }
    info->m_strPath = referencePath;
    info->m_bMissing = !QFileInfo(referencePath).isFile();
    if (info->m_nLibraryKind == 0 || m_settings.m_ToolboxAllowCheckIn != 0) {
        info->m_strDefaultRevision = summary->m_DefaultRev;
        info->m_strRevision = summary->m_CurrentRevision;
        if (info->m_bNewDocument)
            info->m_strRevision = summary->m_DefaultRev;
        if (info->m_bExternal)
            info->m_strRevision = summary->m_CurrentRevision;
    } else {
        info->m_strDefaultRevision = kestBulkLoadFilesGrid::NotRevisionManaged();
        info->m_strRevision = kestBulkLoadFilesGrid::NotRevisionManaged();
        info->m_bRevisionManaged = false;
    }
    fillVaultValues(referencePath, name, info);
    return true;
}
