/*
 * Runs the sheet's page of toolbox and standard-library folders. ReadPage reads the global
 * settings and the vault's project list, then looks off the window's thread for the toolbox data
 * folder. It fills the list with one row per folder; each row's item data points at a
 * kestToolboxFolderItem owned by m_entries. The add, change and delete handlers wait on dialogs,
 * looks or the server, and those waits run the window's events, so they guard the page with a
 * QPointer and hold their row with a QPersistentModelIndex. SaveSettings reads the settings again,
 * creates or updates one project per row below the library project, and writes the folders and
 * project names back as parallel lists.
 */
#include "pages/server/kestToolboxSettingsPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestWaitCursor.h"
#include "explorer/BrowseForFolder.h"
#include "model/kestFileData.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "operations/kestCleanupTBDocListDialog.h"
#include "pages/server/kestAddFolderDialog.h"
#include "pages/server/kestChgFolderDialog.h"
#include "platform/Collate.h"
#include "platform/MessageBox.h"
#include "protocol/kestFileUtils.h"
#include "protocol/kestServerPathMap.h"

#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QStandardItemModel>

#include <memory>

namespace {

// The server's answer to deleting a project it does not hold.
constexpr int kUnknownProjectReply = 302;

// Ids of the page's controls, passed to OnCommand, SetChecked, EnableItem and ShowItem.
enum : int
{
    TBX_FOLDERS = 1099,
    TBX_ADD = 1094,
    TBX_CHANGE = 1095,
    TBX_DELETE = 1096,
    TBX_CHECKIN_ALLOWED = 1453,
    TBX_CHECKIN_REFUSED = 1454,
    TBX_DELETE_LOCAL = 1101,
    TBX_SHOW_LIBRARY = 1455,
    TBX_REFRESH_STATE = 1202,
    TBX_CLEANUP = 1582,
    TBX_CLEANUP_TEXT1 = 1588,
    TBX_CLEANUP_TEXT2 = 1589,
    TBX_LOGGED_IN = 1232,
    TBX_SAVE = 1098,
    TBX_CLOSE = 1097,
    TBX_CLOSE2 = 1103,
    TBX_HELP = 1102,
};

// readProjects turns this reply into success with an empty list, so a server without projects does
// not fail a load or a save.
constexpr int kNoProjects = 304;

// String ids for the wait's text and for the message shown when the wait is given up.
enum : unsigned int
{
    kLookingForToolboxDataString = 10123,
    kLookingForToolboxDataAllString = 10124,
    kToolboxLookCancelledString = 10125,
};

QString toolboxText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// The projects the server lists, or the reply code when it lists none it may.
int readProjects(kestAdminConnection& admin, QList<kestListedProject>& listed)
{
    // Walks the list GetProjects builds through m_Next; the seen set stops the walk if a node
    // comes round again. The list is freed on every path, failed or not, and nothing is appended
    // on a failure.
    kestProjects root;
    const int rc = admin.GetProjects(root);
    if (rc == 0) {
        QSet<const kestProjects*> seen;
        for (const kestProjects* node = &root; node && !seen.contains(node); node = node->m_Next) {
            seen.insert(node);
            listed.append({node->m_Name, node->m_Description, node->m_Kind});
        }
    }
    kestProjects::DeleteList(root);
    // For example, reply 304 gives 0 with listed empty, and reply 5 gives 5 with listed empty.
    return rc == kNoProjects ? 0 : rc;
}

// Finds the first project whose name matches, ignoring case; the pointer points into projects and
// is good only while that list is unchanged.
const kestListedProject* findProject(const QList<kestListedProject>& projects, const QString& name)
{
    for (const kestListedProject& project : projects)
        if (CollateNoCase(project.Name, name) == 0)
            return &project;
    return nullptr;
}

// Toolbox data is looked for only where the path map turns a server folder
// into a local one.
bool isToolboxData(const QString& folder, const QList<kestServerPathMapping>& mappings)
{
    // A folder with no mapping gives an empty optional and counts as no toolbox data without
    // walking anything.
    const std::optional<QString> local = kestServerPathMap::ToLocalPath(folder, mappings);
    return local && IsToolboxDataFolder(*local);
}

} // namespace

kestToolboxSettingsPP::kestToolboxSettingsPP()
    : kestAdminPageBase(kTemplateId, TBX_SAVE, {TBX_CLOSE, TBX_CLOSE2}, TBX_HELP)
{
    SetSettingsPage(TBX_LOGGED_IN);
    // Save sends the whole folder list with its projects: a list shown
    // empty for want of either read would go back empty.
    DeclareReads({{1035, 185, ReadNeed::Required, {}}, {1034, 141, ReadNeed::Required, {}}});
    OnCommand(TBX_ADD, [this] { OnAddFolder(); });
    OnCommand(TBX_CHANGE, [this] { OnChangeFolder(); });
    OnCommand(TBX_DELETE, [this] { OnDeleteFolder(); });
    // The two check-in buttons act as a pair: each click checks one, clears the other and swaps
    // which of delete-local and show-library is enabled.
    OnCommand(TBX_CHECKIN_ALLOWED, [this] {
        SetPageModified(true);
        SetChecked(TBX_CHECKIN_ALLOWED, true);
        SetChecked(TBX_CHECKIN_REFUSED, false);
        EnableItem(TBX_DELETE_LOCAL, true);
        EnableItem(TBX_SHOW_LIBRARY, false);
        // The warning comes on every click of this button, but only while the settings as loaded
        // refused check-in.
        if (!m_checkInAllowedAsLoaded)
            KestApp()->MsgWarning(this, toolboxText(251));
    });
    OnCommand(TBX_CHECKIN_REFUSED, [this] {
        SetPageModified(true);
        SetChecked(TBX_CHECKIN_REFUSED, true);
        SetChecked(TBX_CHECKIN_ALLOWED, false);
        EnableItem(TBX_SHOW_LIBRARY, true);
        EnableItem(TBX_DELETE_LOCAL, false);
    });
    OnCommand(TBX_DELETE_LOCAL, [this] { SetPageModified(true); });
    OnCommand(TBX_SHOW_LIBRARY, [this] { SetPageModified(true); });
    // Only re-enables delete-local to match the current check-in choice; it changes no check mark.
    OnCommand(TBX_REFRESH_STATE, [this] {
        SetPageModified(true);
        EnableItem(TBX_DELETE_LOCAL, IsChecked(TBX_CHECKIN_ALLOWED));
    });
    // Opens the cleanup dialog modally with no parent; it leaves the page's state alone.
    OnCommand(TBX_CLEANUP, [] {
        kestCleanupTBDocListDialog dialog(nullptr);
        dialog.DoModal();
    });
}

kestToolboxSettingsPP::~kestToolboxSettingsPP() = default;

bool kestToolboxSettingsPP::OnInitDialog()
{
    // When the list cannot be attached, the page still reports success with m_list null, which
    // every other method checks for.
    kestAdminPageBase::OnInitDialog();
    m_list = AttachListCtrl(TBX_FOLDERS);
    if (!m_list)
        return true;
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionsMovable(true);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Column 0 shows the description and column 1 the folder, the order appendRow inserts them in
    // and the one GetItemText(row, 1) relies on.
    m_list->InsertColumn(0, toolboxText(674));
    m_list->InsertColumn(1, toolboxText(675));
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    auto* model = qobject_cast<QStandardItemModel*>(m_list->model());
    // An edited description arrives as a changed cell; a refused one goes back.
    connect(model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        // m_editing is set while the page writes cells itself, so only a user's edit of column 0
        // reaches OnEndLabelEdit.
        if (m_editing || item->column() != 0)
            return;
        kestToolboxFolderItem* entry = EntryAt(item->row());
        if (!entry || item->text() == entry->m_Description)
            return;
        const QString edited = item->text();
        // OnEndLabelEdit works on the selected row, so the edited cell's row is made current
        // first.
        m_list->setCurrentIndex(item->index());
        OnEndLabelEdit(&edited);
        // A taken text is the entry's description now; a refused one is not.
        m_editing = true;
        // The cell is reset to the entry's description: the edited text when it was taken, the old
        // one when it was refused.
        item->setText(entry->m_Description);
        m_editing = false;
    });
    return true;
}

void kestToolboxSettingsPP::DestroyWindow()
{
    // Rows and entries are dropped before the base takes the window down, and m_list is nulled
    // after it, so later handlers find no list.
    clearRows();
    kestAdminPageBase::DestroyWindow();
    m_list = nullptr;
}

kestToolboxFolderItem* kestToolboxSettingsPP::EntryAt(int row) const
{
    if (!m_list || row < 0 || row >= m_list->GetItemCount())
        return nullptr;
    // The item data is the raw pointer appendRow stored; ownership stays with m_entries, and an
    // out-of-range row gives null.
    return reinterpret_cast<kestToolboxFolderItem*>(m_list->GetItemData(row));
}

kestToolboxFolderItem* kestToolboxSettingsPP::heldEntry(const QPersistentModelIndex& held) const
{
    // A list read again removed every row it held, and a window taken
    // down took its model along: either leaves the index invalid.
    if (!held.isValid())
        return nullptr;
    return EntryAt(held.row());
}

// Reads the flag each entry got when it was made; folders are not looked at again.
bool kestToolboxSettingsPP::HoldsToolboxData() const
{
    for (const auto& entry : m_entries)
        if (entry->m_bToolboxData)
            return true;
    return false;
}

int kestToolboxSettingsPP::appendRow(std::unique_ptr<kestToolboxFolderItem> entry, const QString& folder)
{
    // The insert and setEditable raise itemChanged; m_editing keeps the handler from treating them
    // as an edit.
    m_editing = true;
    const int row =
        m_list->InsertItem(m_list->GetItemCount(), {entry->m_Description, folder}, reinterpret_cast<qintptr>(entry.get()));
    if (auto* model = qobject_cast<QStandardItemModel*>(m_list->model()))
        model->item(row, 0)->setEditable(true);
    m_editing = false;
    // The row already holds entry.get(); moving the unique_ptr into m_entries does not move the
    // object, so that pointer stays good.
    m_entries.push_back(std::move(entry));
    return row;
}

void kestToolboxSettingsPP::clearRows()
{
    // The rows go before the entries, so no row is ever left pointing at a freed entry.
    if (m_list)
        m_list->DeleteAllItems();
    m_entries.clear();
}

int kestToolboxSettingsPP::selectedRow() const
{
    if (!m_list || !m_list->selectionModel())
        return -1;
    // Returns the smallest selected row, or -1 when nothing is selected; single selection leaves
    // at most one.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

int kestToolboxSettingsPP::rowOfFolder(const QString& folder) const
{
    // Compares the folder column ignoring case and returns the first row that matches.
    for (int row = 0; m_list && row < m_list->GetItemCount(); ++row)
        if (CollateNoCase(m_list->GetItemText(row, 1), folder) == 0)
            return row;
    return -1;
}

void kestToolboxSettingsPP::UpdateButtons()
{
    const bool selected = selectedRow() >= 0;
    EnableItem(TBX_CHANGE, selected);
    EnableItem(TBX_DELETE, selected);
}

QString kestToolboxSettingsPP::MakeProjectName(bool toolboxData) const
{
    // Only one toolbox data folder gets past the add and change checks, so its name needs no
    // number.
    if (toolboxData)
        return QStringLiteral("Toolbox References");
    const QString base = QStringLiteral("Standard Library References");
    // Takes the lowest free number: with "-1" and "-3" taken, n = 1 is taken and n = 2 is
    // returned.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1-%2").arg(base).arg(n);
        bool taken = false;
        for (const auto& entry : m_entries)
            taken = taken || CollateNoCase(entry->m_ProjectName, candidate) == 0;
        if (!taken)
            return candidate;
    }
}

std::optional<QList<bool>> kestToolboxSettingsPP::lookForToolboxData(const QStringList& folders)
{
    // An empty list returns an empty result at once, with no wait shown.
    if (folders.isEmpty())
        return QList<bool>();
    // The result lives in a shared_ptr that the off-thread work holds, and folders and mappings
    // are copied into it, so it reads nothing of the page.
    const auto found = std::make_shared<QList<bool>>();
    const QString text = folders.size() == 1 ? toolboxText(kLookingForToolboxDataString).arg(folders.front())
                                             : toolboxText(kLookingForToolboxDataAllString);
    // The path map is read once, on the window's thread, before the work starts.
    const QList<kestServerPathMapping> mappings = kestServerPathMap::Mappings();
    if (!WaitOffThread(text, this, [found, folders, mappings] {
            for (const QString& folder : folders)
                found->append(isToolboxData(folder, mappings));
        }))
        return std::nullopt;
    return *found;
}

// Returns true only when the server answers without error and calls the folder usable; any other
// answer warns and returns false.
bool kestToolboxSettingsPP::CheckVaultFolder(const QString& folder)
{
    CKestServerAdminApp* app = KestApp();
    bool usable = false;
    const kestError error = app->m_connection.CanVaultUseDirectory(folder, usable);
    if (error.GetCode() == 0 && usable)
        return true;
    app->MsgWarning(this, toolboxText(599));
    return false;
}

void kestToolboxSettingsPP::ReadPage()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || !IsCreated())
        return;
    kestAdminConnection& admin = app->m_adminConnection;
    kestWaitCursor wait;
    // Save sends the whole folder list with its projects: both are read
    // before anything is shown, and a failure leaves the page offline.
    kestGlobalSettings settings;
    QList<kestListedProject> projects;
    // The project list is read only when the settings read succeeded; a failed read ends the load
    // at once.
    if (ReadResult(1035, admin.GetGlobalSettings(settings)) || ReadResult(1034, readProjects(admin, projects)))
        return;
    // Which folder holds the toolbox data decides the names of the projects
    // the page saves: a page that could not tell writes nothing.
    const QPointer<kestToolboxSettingsPP> self(this);
    const std::optional<QList<bool>> toolboxData = lookForToolboxData(settings.m_ToolboxFolders);
    if (!self)
        return;
    if (!toolboxData) {
        app->MsgError(this, toolboxText(kToolboxLookCancelledString));
        MarkReadFailed();
        return;
    }
    // The check-in state as loaded is kept for the warning that the check-in button gives.
    m_checkInAllowedAsLoaded = settings.m_ToolboxAllowCheckIn != 0;
    SetChecked(TBX_CHECKIN_ALLOWED, m_checkInAllowedAsLoaded);
    SetChecked(TBX_CHECKIN_REFUSED, !m_checkInAllowedAsLoaded);
    EnableItem(TBX_DELETE_LOCAL, m_checkInAllowedAsLoaded);
    // Delete-local can be checked only when check-in is allowed, and show-library only when it is
    // refused.
    SetChecked(TBX_DELETE_LOCAL, m_checkInAllowedAsLoaded && settings.m_ToolboxAllowDeleteLocal != 0);
    EnableItem(TBX_SHOW_LIBRARY, !m_checkInAllowedAsLoaded);
    SetChecked(TBX_SHOW_LIBRARY, !m_checkInAllowedAsLoaded && settings.m_ToolboxShowLibraryDir != 0);

    clearRows();
    // Folders are read in order, so toolboxData->at(i) belongs to folder i; the loop stops if the
    // list is gone.
    for (qsizetype i = 0; m_list && i < settings.m_ToolboxFolders.size(); ++i) {
        auto entry = std::make_unique<kestToolboxFolderItem>();
        const QString& folder = settings.m_ToolboxFolders[i];
        entry->m_bToolboxData = toolboxData->at(i);
        // A folder the project list leaves without a name gets a fresh one,
        // so it is saved with a project of its own.
        entry->m_ProjectName = i < settings.m_ToolboxProjects.size() ? settings.m_ToolboxProjects[i]
                                                                     : MakeProjectName(entry->m_bToolboxData);
        // Only a project found in the server's list gives the entry a description and marks it as
        // on the server; otherwise the description stays empty.
        if (const kestListedProject* project = findProject(projects, entry->m_ProjectName)) {
            entry->m_Description = project->Description;
            entry->m_bProjectOnServer = true;
        }
        appendRow(std::move(entry), folder);
    }
    if (m_list)
        m_list->AutoSizeColumns(0, 9999, 0, -1);
    UpdateButtons();
    // The cleanup button and its two texts are shown, and the button enabled, only when the server
    // setting allows it.
    const bool cleanup = settings.m_EnableAllowDeleteUnusedNonRevisionManaged != 0;
    EnableItem(TBX_CLEANUP, cleanup);
    for (int id : {TBX_CLEANUP, TBX_CLEANUP_TEXT1, TBX_CLEANUP_TEXT2})
        ShowItem(id, cleanup);
    // Set last, so the SetChecked calls above leave the page unmodified.
    SetPageModified(false);
}

void kestToolboxSettingsPP::OnAddFolder()
{
    CKestServerAdminApp* app = KestApp();
    const QPointer<kestToolboxSettingsPP> self(this);
    kestAddFolderDialog dialog(this);
    if (!m_list)
        return;
    // A refused entry brings the dialog back with both fields as typed.
    QString folder;
    bool toolboxData = false;
    // Checks run in order and the first refusal wins: a second toolbox data folder, then a
    // description used already (any case), then a folder listed already.
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        folder = dialog.m_strFolder;
        const std::optional<QList<bool>> looked = lookForToolboxData({folder});
        // Given up, or the page's window taken down meanwhile, nothing is added.
        if (!self || !looked || !m_list)
            return;
        toolboxData = looked->front();
        QString refusal;
        if (toolboxData && HoldsToolboxData())
            refusal = toolboxText(600);
        for (const auto& entry : m_entries)
            if (refusal.isEmpty() && CollateNoCase(entry->m_Description, dialog.m_strDescription) == 0)
                refusal = toolboxText(676).arg(entry->m_Description);
        if (refusal.isEmpty() && rowOfFolder(folder) >= 0)
            refusal = toolboxText(158).arg(folder);
        if (refusal.isEmpty())
            break;
        app->MsgError(this, refusal);
        if (!self)
            return;
    }
    // The vault check also runs the window's events, so the page and its list are checked again
    // after it.
    CheckVaultFolder(folder);
    if (!self || !m_list)
        return;
    auto entry = std::make_unique<kestToolboxFolderItem>();
    entry->m_bToolboxData = toolboxData;
    // A new entry has no project on the server; Save creates it under this name.
    entry->m_ProjectName = MakeProjectName(toolboxData);
    entry->m_Description = dialog.m_strDescription;
    appendRow(std::move(entry), folder);
    UpdateButtons();
    SetPageModified(true);
}

void kestToolboxSettingsPP::OnChangeFolder()
{
    CKestServerAdminApp* app = KestApp();
    const QPointer<kestToolboxSettingsPP> self(this);
    // Only a selected row that has an entry can be changed.
    const int row = selectedRow();
    if (!EntryAt(row))
        return;
    // The dialog, the look and the server's answer each run the window's
    // events, which may read the list again or take the page's window
    // down: the row is held by the list, and its entry found again after
    // each. An entry gone meanwhile is changed no more.
    const QPersistentModelIndex held(m_list->model()->index(row, 0));
    kestChgFolderDialog dialog(this);
    dialog.m_strOldFolder = dialog.m_strNewFolder = m_list->GetItemText(row, 1);
    // A refused folder brings the dialog back with it as typed.
    QString folder;
    bool toolboxData = false;
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        folder = dialog.m_strNewFolder;
        const std::optional<QList<bool>> looked = lookForToolboxData({folder});
        // Given up, nothing changes.
        if (!self || !looked)
            return;
        const kestToolboxFolderItem* entry = heldEntry(held);
        if (!entry)
            return;
        toolboxData = looked->front();
        // A toolbox data folder is refused only when another entry holds the toolbox data; the
        // entry being changed may keep it.
        if (toolboxData && HoldsToolboxData() && !entry->m_bToolboxData)
            app->MsgError(this, toolboxText(600));
        else if (rowOfFolder(folder) >= 0)
            app->MsgError(this, toolboxText(262).arg(folder));
        else
            break;
        if (!self)
            return;
    }
    CheckVaultFolder(folder);
    if (!self)
        return;
    const kestToolboxFolderItem* entry = heldEntry(held);
    if (!entry)
        return;
    // The entry moves to the end of the list with its new folder.
    const auto owned = std::find_if(m_entries.begin(), m_entries.end(),
                                    [entry](const auto& kept) { return kept.get() == entry; });
    // The entry is moved out before its slot is erased, and its row is deleted at the held index's
    // current row, which the waits may have moved.
    std::unique_ptr<kestToolboxFolderItem> moved = std::move(*owned);
    m_entries.erase(owned);
    m_list->DeleteItem(held.row());
    appendRow(std::move(moved), folder);
    UpdateButtons();
    SetPageModified(true);
}

void kestToolboxSettingsPP::OnDeleteFolder()
{
    CKestServerAdminApp* app = KestApp();
    const QPointer<kestToolboxSettingsPP> self(this);
    const int row = selectedRow();
    kestToolboxFolderItem* entry = EntryAt(row);
    if (!entry)
        return;
    // The question and the server's answer run the window's events, as a
    // change's waits do: the row is held, and its entry found again after.
    const QPersistentModelIndex held(m_list->model()->index(row, 0));
    // The question names the row's folder and the entry's description.
    const QString question = toolboxText(602).arg(m_list->GetItemText(row, 1), entry->m_Description);
    if (app->MsgOkCancel(this, question) != IDOK || !self)
        return;
    entry = heldEntry(held);
    if (!entry)
        return;
    kestFileData blockers;
    // A folder whose project was never created has nothing to delete on the
    // server; one the server no longer knows is gone as well.
    const int rc =
        entry->m_bProjectOnServer ? app->m_adminConnection.DeleteProject(entry->m_ProjectName, blockers) : 0;
    if (!self)
        return;
    // Only reply 302 with no documents listed counts as deleted. For example, 302 with two
    // documents, or any other nonzero reply, keeps the row and names the documents.
    if (rc != 0 && !(rc == kUnknownProjectReply && blockers.GetRowCount() == 0)) {
        // The project stays on the server, so its row stays too; the
        // documents that keep it are named.
        QStringList documents;
        for (int i = 0; i < blockers.GetRowCount(); ++i) {
            QString name;
            // A cell that cannot be read is left out of the named documents.
            if (blockers.GetCell(i, 0, name))
                documents.append(name);
        }
        app->MsgServerError(this, rc, toolboxText(603).arg(documents.join(QStringLiteral("\n"))));
        return;
    }
    // The server call ran the window's events, so the entry is found again.
    entry = heldEntry(held);
    if (!entry)
        return;
    const auto owned = std::find_if(m_entries.begin(), m_entries.end(),
                                    [entry](const auto& kept) { return kept.get() == entry; });
    // The row goes before its entry, so the list never points at a freed entry.
    m_list->DeleteItem(held.row());
    m_entries.erase(owned);
    UpdateButtons();
    SetPageModified(true);
}

int kestToolboxSettingsPP::OnEndLabelEdit(const QString* newText)
{
    const int row = selectedRow();
    kestToolboxFolderItem* entry = EntryAt(row);
    // A cancelled edit, or one with no entry, still marks the page modified and returns 1.
    if (!newText || !entry) {
        SetPageModified(true);
        return 1;
    }
    // Only other entries are compared, so an entry may change the case of its own description.
    for (const auto& other : m_entries)
        if (other.get() != entry && CollateNoCase(other->m_Description, *newText) == 0) {
            KestApp()->MsgError(this, toolboxText(676).arg(*newText));
            return 0;
        }
    entry->m_Description = *newText;
    SetPageModified(true);
    return 1;
}

bool kestToolboxSettingsPP::EnsureLibraryComponentsProject(const QList<kestListedProject>& projects)
{
    // After this page has created the project once, later calls take it as present without
    // looking.
    if (m_libraryProjectMade)
        return true;
    CKestServerAdminApp* app = KestApp();
    bool found = false;
    for (const kestListedProject& project : projects) {
        if (CollateNoCase(project.Name, LibraryComponentsName()) != 0)
            continue;
        // A project of that name but another kind stops the save; a match of the right kind counts
        // as found.
        if (project.Kind != kLibraryKind) {
            app->MsgError(this, toolboxText(597).arg(LibraryComponentsName()));
            return false;
        }
        found = true;
    }
    if (found)
        return true;
    kestProjectInfo info;
    info.m_Description = LibraryComponentsName();
    // The project is created with its own name as its description and without revision management.
    info.m_RevisionManaged = 0;
    if (const int rc = app->m_adminConnection.CreateProject(LibraryComponentsName(), info)) {
        app->MsgServerError(this, rc, toolboxText(155));
        return false;
    }
    m_libraryProjectMade = true;
    return true;
}

bool kestToolboxSettingsPP::SaveSettings()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || !IsCreated() || !m_list)
        return false;
    kestAdminConnection& admin = app->m_adminConnection;
    kestWaitCursor wait;
    // Settings are read again so that their other fields are written back as the server holds
    // them.
    kestGlobalSettings settings;
    if (const int rc = admin.GetGlobalSettings(settings)) {
        app->MsgServerError(this, rc, toolboxText(185));
        return false;
    }
    settings.m_ToolboxFolders.clear();
    settings.m_ToolboxProjects.clear();
    QList<kestListedProject> projects;
    // The project list is read only when there are rows; with none, the library project is neither
    // looked for nor created.
    if (m_list->GetItemCount() > 0)
        if (const int rc = readProjects(admin, projects)) {
            app->MsgServerError(this, rc, toolboxText(141));
            return false;
        }
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        const kestToolboxFolderItem* entry = EntryAt(row);
        // A row without an entry is skipped and left out of both lists.
        if (!entry)
            continue;
        const QString folder = m_list->GetItemText(row, 1);
        kestProjectInfo info;
        info.m_Description = entry->m_Description;
        info.m_Parent = LibraryComponentsName();
        info.m_Folder = folder;
        info.m_RevisionManaged = 0;
        if (!EnsureLibraryComponentsProject(projects))
            return false;
        // An existing project of library kind is updated, and a missing one is created. A failure
        // returns at once, leaving projects already handled changed and the settings unwritten.
        if (const kestListedProject* listed = findProject(projects, entry->m_ProjectName)) {
            if (listed->Kind != kLibraryKind) {
                app->MsgError(this, toolboxText(597).arg(entry->m_ProjectName));
                return false;
            }
            if (const int rc = admin.SetProjectInfo(entry->m_ProjectName, info)) {
                app->MsgServerError(this, rc, toolboxText(140));
                return false;
            }
        } else if (const int rc = admin.CreateProject(entry->m_ProjectName, info)) {
            app->MsgServerError(this, rc, toolboxText(155));
            return false;
        }
        // Both lists are appended in row order, so position i of each belongs to the same folder.
        settings.m_ToolboxFolders.append(folder);
        settings.m_ToolboxProjects.append(entry->m_ProjectName);
    }
    // The flags are saved as checked, whether or not their controls are enabled.
    settings.m_ToolboxAllowCheckIn = IsChecked(TBX_CHECKIN_ALLOWED) ? 1 : 0;
    settings.m_ToolboxAllowDeleteLocal = IsChecked(TBX_DELETE_LOCAL) ? 1 : 0;
    settings.m_ToolboxShowLibraryDir = IsChecked(TBX_SHOW_LIBRARY) ? 1 : 0;
    if (const int rc = admin.SetGlobalSettings(settings)) {
        app->MsgServerError(this, rc, toolboxText(189));
        return false;
    }
    // The page counts as saved only after the settings were written.
    SetPageModified(false);
    return true;
}
