/*
 * Lets an administrator pick a project and edit its description and parent, the archive folder
 * kept in the global settings, the option that gives administrators access to every project, and
 * who may read and write it through a kestProjectAccessTable. ReadPage runs the reads declared in
 * the constructor, and its control updates run with m_bLoading set so no handler marks the page
 * modified. SaveProjectSettings validates everything, the folder included, before it writes the
 * option, the access lists, the project record and the folder. m_bRefill makes the next load
 * rebuild the project list.
 */
#include "pages/projects/kestProjectSettingsPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestServerAdminPS.h"
#include "app/kestWaitCursor.h"
#include "explorer/BrowseForFolder.h"
#include "model/kestFileData.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjectInfo.h"
#include "model/kestServerInfo.h"
#include "pages/projects/kestCreateProject.h"
#include "pages/projects/kestProjectAccessTable.h"
#include "pages/projects/kestProjectCommandOpeners.h"
#include "pages/projects/kestProjectList.h"
#include "pages/projects/kestProjectStrings.h"
#include "platform/Collate.h"
#include "platform/MessageBox.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/CWaitCursor.h"
#include "protocol/kestServerPathMap.h"
#include "protocol/kestStringUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned int kNoProjectStringId = 135;
constexpr unsigned int kParentIsProjectStringId = 136;
constexpr unsigned int kParentInSubtreeStringId = 137;
constexpr unsigned int kSetReadFailedStringId = 138;
constexpr unsigned int kSetWriteFailedStringId = 139;
constexpr unsigned int kSetInfoFailedStringId = 140;
constexpr unsigned int kReadProjectsFailedStringId = 141;
constexpr unsigned int kReadGroupsFailedStringId = 142;
constexpr unsigned int kReadUsersFailedStringId = 143;
constexpr unsigned int kReadInfoFailedStringId = 144;
constexpr unsigned int kReadReadersFailedStringId = 145;
constexpr unsigned int kReadWritersFailedStringId = 146;
constexpr unsigned int kSaveQuestionStringId = 147;
constexpr unsigned int kDeleteQuestionStringId = 149;
constexpr unsigned int kDeleteBlockedStringId = 150;
constexpr unsigned int kDeleteBlockerLineStringId = 151;
constexpr unsigned int kDeleteBlockedEndStringId = 152;
constexpr unsigned int kDeleteFailedStringId = 153;
constexpr unsigned int kProjectExistsStringId = 154;
constexpr unsigned int kCreateFailedStringId = 155;
constexpr unsigned int kReadAdminsFailedStringId = 183;
constexpr unsigned int kReadSettingsFailedStringId = 185;
constexpr unsigned int kSaveSettingsFailedStringId = 189;
constexpr unsigned int kReadMembersFailedStringId = 208;
constexpr unsigned int kBadFolderStringId = 411;
constexpr unsigned int kNoArchiveFolderStringId = 470;
constexpr unsigned int kSingleProjectStringId = 709;
constexpr unsigned int kCopyPermissionsStringId = 711;
constexpr unsigned int kServerPlaceUnknownStringId = 9433;
constexpr unsigned int kBackslashNameStringId = 9741;
constexpr unsigned int kLookingAtFolderStringId = 9420;
constexpr unsigned int kFolderSilentStringId = 10121;
constexpr unsigned int kFolderLookCancelledStringId = 10122;

constexpr int kProjectExistsReply = 1004;
constexpr int kProjectHasDocumentsReply = 301;

QString loadString(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// Sets a flag for as long as the object lives.
class FlagScope
{
public:
    // The destructor always writes false, not the value found at construction, so a nested scope
    // would clear the flag when it ends.
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

// Case-insensitive collation order. The group rows, the member list indices and the member-of
// texts all follow it.
void sortNames(QStringList& names)
{
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return CollateNoCase(a, b) < 0; });
}

// "%s %s\n%s": the copy's title, the project and what failed.
QString copyFailure(const QString& project, unsigned int what)
{
    return FormatString(QStringLiteral("%s %s\n%s"), loadString(kCopyPermissionsStringId), project,
                        loadString(what));
}

// Plain A-Z or a-z only, so a non-ASCII first character never counts as a drive letter.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// What the probes of an archive folder on this disk found.
enum class VaultFolderFound
{
    Usable,
    Refused,
    NotAnswering,
};

// An empty text passes, meaning no archive folder. Otherwise a drive form or a double-backslash
// share is needed: D:\Vault and \\srv\share pass, D is too short, and vault fails because its
// second character is not a colon.
bool hasVaultFolderForm(const QString& folder)
{
    if (folder.isEmpty())
        return true;
    if (folder.size() < 2)
        return false;
    if (isAsciiLetter(folder[0]))
        return folder[1] == QLatin1Char(':');
    return folder[0] == QLatin1Char('\\') && folder[1] == QLatin1Char('\\');
}

std::optional<QString> vaultFolderOnThisDisk(const QString& folder, bool serverOnThisComputer)
{
    // Only a folder text that a mapping covers is looked at on this disk.
    if (folder.isEmpty() || !serverOnThisComputer)
        return std::nullopt;
    // An empty text or a server on another computer gives no local path, and callers then treat
    // the folder as usable untested; otherwise kestServerPathMap::ToLocalPath decides.
    return kestServerPathMap::ToLocalPath(folder);
}

VaultFolderFound lookAtVaultFolder(const QString& local)
{
    // Made absolute and cleaned, so a relative or dotted path from the mapping is probed as one
    // definite path.
    const QString path = QDir::cleanPath(QDir(local).absolutePath());
    switch (LookAtPath(path)) {
    case kestPathFound::Nothing: {
        // Only the last component is made, and removed again at once.
        const QByteArray native = QFile::encodeName(path);
        // mkdir creates no missing parents, so a folder whose parent is absent, or whose parent
        // cannot be written, counts as refused.
        if (::mkdir(native.constData(), 0777) != 0)
            return VaultFolderFound::Refused;
        ::rmdir(native.constData());
        return VaultFolderFound::Usable;
    }
    case kestPathFound::Folder:
        // An existing folder must be both readable and writable by this process.
        return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0 ? VaultFolderFound::Usable
                                                                               : VaultFolderFound::Refused;
    // A path that holds something other than a folder is refused.
    case kestPathFound::Other:
        return VaultFolderFound::Refused;
    // A volume that does not answer, or a look that was given up, is reported as not answering
    // rather than refused.
    case kestPathFound::NotAnswering:
    case kestPathFound::GivenUp:
        break;
    }
    return VaultFolderFound::NotAnswering;
}

} // namespace

kestProjectSettingsPP::kestProjectSettingsPP()
    : kestAdminPageBase(kTemplateId, kSaveButton, {kCloseButton, kCloseButton2}, kHelpButton)
{
    SetReloadOnActivate();
    // The save sends the project's record with the archive folder, and its
    // read and write lists whole: the record and the settings are needed,
    // while a list that did not arrive leaves only the access table
    // unavailable and unsent, and without the server's description only
    // browsing for the archive folder is unavailable.
    DeclareReads({
        {1001, kServerPlaceUnknownStringId, ReadNeed::Optional, {kBrowseButton}, ReadBox::Plain,
         kServerPlaceUnknownStringId},
        {1035, kReadSettingsFailedStringId, ReadNeed::Required, {}},
        {1034, kReadProjectsFailedStringId, ReadNeed::Required, {}},
        {1003, kReadGroupsFailedStringId, ReadNeed::Optional, {kAccessTable}},
        {1028, kReadAdminsFailedStringId, ReadNeed::Optional, {kAccessTable}},
        {1002, kReadUsersFailedStringId, ReadNeed::Optional, {kAccessTable}},
        {1007, kReadInfoFailedStringId, ReadNeed::Required, {}},
        {1008, kReadReadersFailedStringId, ReadNeed::Optional, {kAccessTable}},
        {1009, kReadWritersFailedStringId, ReadNeed::Optional, {kAccessTable}},
    });
    OnCommand(kBrowseButton, [this] { OnBrowse(); });
    OnCommand(kAdminsOption, [this] { OnAdminsOption(); });
    OnCommand(kCreateButton, [this] { OnCreateProject(); });
    OnCommand(kDeleteButton, [this] { OnDeleteProject(); });
    OnCommand(kCopyPermissionsButton, [this] { OnCopyPermissions(); });
    OnCommand(kDeleteRevButton, [this] { OnDeleteRevisions(); });
    OnCommand(kBulkLoadButton, [this] { OnBulkLoad(); });
    OnCommand(kCopyProjectButton, [this] { OnCopyProject(); });
    // Every id from kMarkReadCommand to kClearAllMarksCommand goes to OnAccessCommand, which
    // ignores any id it does not name.
    OnCommandRange(kMarkReadCommand, kClearAllMarksCommand, [this](unsigned int id) { OnAccessCommand(id); });
}

kestProjectSettingsPP::~kestProjectSettingsPP() = default;

bool kestProjectSettingsPP::OnInitDialog()
{
    CKestServerAdminApp* app = KestApp();
    SetDlgItemText(kUserNameText, app->m_strAdminUser);
    CPropertyPage::OnInitDialog();

    // The template holds a stand-in where the access table goes.
    QWidget* standIn = GetDlgItem(kAccessTable);
    // The new list gets the template item's parent and takes its place. The access table wraps it
    // and sets up its columns before any signal is connected.
    m_pAccessList = new kestCListCtrl(standIn->parentWidget());
    ReplaceStandIn(standIn, m_pAccessList);
    m_pAccess = std::make_unique<kestProjectAccessTable>(m_pAccessList);
    m_pAccess->SetUp();
    connect(m_pAccessList, &kestCListCtrl::ItemClicked, this, &kestProjectSettingsPP::OnAccessClick);
    connect(m_pAccessList, &kestCListCtrl::KeyDown, this, &kestProjectSettingsPP::OnAccessKeyDown);
    connect(m_pAccessList, &kestCListCtrl::ItemRightClicked, this,
            &kestProjectSettingsPP::OnAccessRightClick);

    // Loads change controls with m_bLoading set, so only the user's own edits mark the page
    // modified.
    const auto changed = [this] {
        if (!m_bLoading)
            SetPageModified(true);
    };
    connect(GetDlgItemAs<QLineEdit>(kDescriptionEdit), &QLineEdit::textChanged, this, changed);
    connect(GetDlgItemAs<QLineEdit>(kFolderEdit), &QLineEdit::textChanged, this, changed);
    connect(GetDlgItemAs<QComboBox>(kParentCombo), &QComboBox::currentIndexChanged, this, changed);
    // A change of project goes through OnProjectChange, which may ask to save and may put the old
    // row back.
    connect(GetDlgItemAs<QListWidget>(kProjectList), &QListWidget::currentRowChanged, this,
            [this] { OnProjectChange(); });

    // Save stays disabled until an edit marks the page modified.
    GetDlgItem(kSaveButton)->setEnabled(false);
    updateCommandButtons();
    return true;
}

void kestProjectSettingsPP::updateCommandButtons()
{
    // A button is enabled exactly when its opener is registered, and a button the template lacks
    // is skipped. This also runs on each activation, so an opener registered later enables its
    // button then.
    const kestProjectCommandOpeners& openers = ProjectCommandOpeners();
    const std::pair<int, bool> buttons[] = {
        {kCopyPermissionsButton, bool(openers.CopyPermissions)},
        {kDeleteRevButton, bool(openers.DeleteRev)},
        {kBulkLoadButton, bool(openers.BulkLoad)},
        {kCopyProjectButton, bool(openers.CopyProject)},
    };
    for (const auto& [id, registered] : buttons)
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(registered);
}

bool kestProjectSettingsPP::OnCmdMsg(unsigned int id)
{
    // Read again asks for the server's description as well.
    if (id == unsigned(kReadAgainButtonId))
        m_bServerPlaceRefused = false;
    // The refused flag is already cleared when the base runs the read again, so ReadServerPlace
    // asks the server anew.
    return kestAdminPageBase::OnCmdMsg(id);
}

bool kestProjectSettingsPP::OnSetActive()
{
    updateCommandButtons();
    return kestAdminPageBase::OnSetActive();
}

bool kestProjectSettingsPP::AskToSaveChanges()
{
    // There is nothing to ask when the page is unmodified. When AskSaveChanges answers false the
    // caller abandons its command; after a save the page is read again to show what the server now
    // holds.
    if (!IsModified())
        return true;
    if (!AskSaveChanges(this, true, [this] { return Save(); }, {}))
        return false;
    SetPageModified(false);
    LoadProjectSettings();
    return true;
}

bool kestProjectSettingsPP::saveFirst()
{
    // Project commands call this before acting; false ends the command.
    return AskToSaveChanges();
}

// --- load

void kestProjectSettingsPP::ReadPage()
{
    // The whole read runs under the wait cursor with m_bLoading set. Modified is cleared first,
    // since every field is about to be replaced.
    CKestServerAdminApp* app = KestApp();
    kestAdminConnection& connection = app->m_adminConnection;
    kestWaitCursor wait;
    FlagScope loading(m_bLoading);
    SetPageModified(false);
    // ReadServerPlace answers true only when the load must stop; a refused description only leaves
    // browsing unavailable.
    if (ReadServerPlace())
        return;

    kestGlobalSettings settings;
    // ReadResult answers true when that read failed. The settings are a required read, so the page
    // stops there.
    if (ReadResult(1035, connection.GetGlobalSettings(settings)))
        return;
    GetDlgItemAs<QCheckBox>(kAdminsOption)->setChecked(settings.m_AdminsHaveRWAccessAllProjects != 0);
    // The same setting both ticks the option and decides, further down, whether administrators are
    // split out of the user rows.
    m_bHideAdmins = settings.m_AdminsHaveRWAccessAllProjects != 0;

    auto* list = GetDlgItemAs<QListWidget>(kProjectList);
    m_strProjectName.clear();
    m_nSelected = 0;
    // The current entry is taken trimmed, because entries are indented by level, so the project
    // can be found again after a refill; for example, "    Sub" is remembered as Sub.
    const QString remembered = list->currentItem() ? list->currentItem()->text().trimmed() : QString();

    kestProjectList projects;
    if (ReadResult(1034, projects.Read(connection)))
        return;
    // The list is rebuilt only when m_bRefill asks for it, as after a save or a create; otherwise
    // its items and selection stay as they were.
    if (m_bRefill) {
        list->clear();
        const QStringList entries = projects.Entries();
        list->addItems(entries);
        int select = 0;
        // The first entry that matches case-insensitively is selected, or row 0 when none does, as
        // after the remembered project was deleted. OnProjectChange ignores this row change
        // because m_bLoading is set.
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].trimmed().compare(remembered, Qt::CaseInsensitive) == 0) {
                select = i;
                break;
            }
        if (list->count() > 0)
            list->setCurrentRow(select);
        m_bRefill = false;
    }
    if (list->currentItem()) {
        // m_nSelected lets OnProjectChange put this row back when the user declines to save.
        m_nSelected = list->currentRow();
        m_strProjectName = list->currentItem()->text().trimmed();
    }

    QStringList groups;
    // A failed group read that stops the load returns before the table is touched; otherwise the
    // table is built with no groups.
    if (ReadResult(1003, connection.GetGroups(groups))) {
        if (LoadFailed())
            return;
        groups.clear();
    }
    // Every path from here reaches m_pAccess->Finish, ending the span without redrawing that Clear
    // starts.
    m_pAccess->Clear();
    sortNames(groups);
    // Groups go in first and sorted, so group row i and member list i name the same group.
    m_pAccess->AddRows(groups, true);
    readGroupMembers(groups);

    QStringList admins;
    QStringList users;
    // A failed administrator read hides no one, so every user keeps a row.
    if (ReadResult(1028, connection.GetAdminUsers(QString(), admins)))
        admins.clear();
    // The user read is skipped once the load has stopped.
    if (!LoadFailed() && ReadResult(1002, connection.GetUsers(users)))
        users.clear();
    if (LoadFailed()) {
        m_pAccess->Finish();
        return;
    }
    m_hiddenAdmins.clear();
    sortNames(users);
    // With the option on, users found among the administrators get no row but go to
    // m_hiddenAdmins, which Collect puts first in both saved lists. For example, users Ann and Bob
    // with Bob an administrator give one row, Ann, and Bob stays in both lists.
    if (m_bHideAdmins) {
        QStringList shown;
        for (const QString& user : users)
            (IsNotInList(admins, user) ? shown : m_hiddenAdmins).append(user);
        users = shown;
    }
    m_pAccess->AddRows(users, false);

    // Cleared before the project info is read, so with no project chosen both stay empty.
    GetDlgItemAs<QLineEdit>(kDescriptionEdit)->clear();
    GetDlgItemAs<QComboBox>(kParentCombo)->clear();

    if (!m_strProjectName.isEmpty()) {
        kestProjectInfo info;
        // The project info is required. On failure the table is closed with Finish, and neither
        // the access lists nor the folder are loaded.
        if (ReadResult(1007, connection.GetProjectInfo(m_strProjectName, info))) {
            m_pAccess->Finish();
            return;
        }
        SetDlgItemText(kDescriptionEdit, info.m_Description);
        fillProjectCombo(projects, info.m_Parent);
        // The archive folder is loaded only when reading the access lists did not stop the load.
        if (loadAccess())
            LoadVaultFolder();
    } else {
        // Without a project the table shows its rows with no grants.
        m_pAccess->Finish();
    }
}

void kestProjectSettingsPP::readGroupMembers(const QStringList& groups)
{
    CKestServerAdminApp* app = KestApp();
    QList<QStringList> lists;
    for (const QString& group : groups) {
        QStringList members;
        QStringList second;
        // The error is shown once and the loop stops at the first failed group; the lists read so
        // far are then dropped too.
        if (const int result = app->m_adminConnection.GetGroupMembers(group, members, second)) {
            // Without every list nothing can be inherited reliably.
            app->MsgServerError(this, result, loadString(kReadMembersFailedStringId));
            lists.clear();
            break;
        }
        lists.append(members);
    }
    m_pAccess->SetMemberLists(lists);
}

void kestProjectSettingsPP::fillProjectCombo(const kestProjectList& projects, const QString& parent)
{
    auto* combo = GetDlgItemAs<QComboBox>(kParentCombo);
    // Index 0 is the no-parent entry, so offered project i sits at combo index i + 1.
    combo->addItem(loadString(kestProjectStrings::kNoParent));
    const QList<const kestProjects*> offered = projects.Offered();
    int select = 0;
    for (int i = 0; i < offered.size(); ++i) {
        combo->addItem(kestProjectList::Entry(*offered[i]));
        // The first case-insensitive match wins: with A and B offered and parent b, index 2 is
        // selected. With no match the no-parent entry stays selected.
        if (select == 0 && offered[i]->m_Name.compare(parent, Qt::CaseInsensitive) == 0)
            select = i + 1;
    }
    combo->setCurrentIndex(select);
}

bool kestProjectSettingsPP::loadAccess()
{
    CKestServerAdminApp* app = KestApp();
    QStringList readers;
    QStringList writers;
    // The grants that did arrive are shown; the table is unavailable then.
    if (ReadResult(1008, app->m_adminConnection.GetProjectReadAccess(m_strProjectName, readers)))
        readers.clear();
    // The writers are read only while the load goes on; a failed reader list on its own leaves
    // readers empty.
    if (!LoadFailed() && ReadResult(1009, app->m_adminConnection.GetProjectWriteAccess(m_strProjectName, writers)))
        writers.clear();
    // A stopped load still closes the table with Finish and answers false, so ReadPage skips the
    // archive folder.
    if (LoadFailed()) {
        m_pAccess->Finish();
        return false;
    }
    // Explicit grants come first, then membership, then redrawing is turned back on.
    // RefreshInheritedAccess restores the redraw state it finds, so it can run after Finish.
    m_pAccess->ApplyGrants(readers, writers);
    m_pAccess->FillMemberOf();
    m_pAccess->Finish();
    m_pAccess->RefreshInheritedAccess();
    return true;
}

// --- save

bool kestProjectSettingsPP::validateAll(QString& description, QString& parent)
{
    CKestServerAdminApp* app = KestApp();
    // The checks run in order, and the first failure is shown and ends the save before anything is
    // written.
    if (m_strProjectName.isEmpty()) {
        app->MsgWarning(this, loadString(kNoProjectStringId));
        return false;
    }
    description = GetDlgItemText(kDescriptionEdit).trimmed();
    if (description.isEmpty()) {
        app->MsgWarning(this, loadString(kestProjectStrings::kEmptyDescription));
        return false;
    }
    auto* combo = GetDlgItemAs<QComboBox>(kParentCombo);
    // With no current index the parent counts as not chosen.
    parent = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    if (parent.isEmpty()) {
        app->MsgError(this, loadString(kestProjectStrings::kNoParentChosen));
        return false;
    }
    // The no-parent entry is saved as an empty parent.
    if (parent.compare(loadString(kestProjectStrings::kNoParent), Qt::CaseInsensitive) == 0)
        parent.clear();
    // Entries are indented by level, so the text is trimmed before it is compared or sent.
    parent = parent.trimmed();
    if (parent.compare(m_strProjectName, Qt::CaseInsensitive) == 0) {
        app->MsgError(this, loadString(kParentIsProjectStringId));
        return false;
    }
    kestProjectList projects;
    // The list is read afresh, so the subtree test sees the tree as the server holds it now.
    if (const int result = projects.Read(app->m_adminConnection)) {
        app->MsgServerError(this, result, loadString(kReadProjectsFailedStringId));
        return false;
    }
    // A parent inside the project's own subtree would make a cycle: with A above B, choosing B as
    // A's parent is refused.
    if (!parent.isEmpty() && projects.IsInSubtree(m_strProjectName, parent)) {
        app->MsgError(this, loadString(kParentInSubtreeStringId));
        return false;
    }
    // The folder is checked before anything is written, so a refused folder
    // leaves the vault as it was.
    return ValidateVaultFolder(GetDlgItemText(kFolderEdit));
}

bool kestProjectSettingsPP::SaveProjectSettings()
{
    CKestServerAdminApp* app = KestApp();
    kestAdminConnection& connection = app->m_adminConnection;
    kestWaitCursor wait;
    QString description;
    QString parent;
    // Nothing is written unless every check, the folder probe included, has passed.
    if (!validateAll(description, parent))
        return false;

    kestGlobalSettings settings;
    // The option is written first; a failure there is shown, but the save goes on.
    if (const int result = connection.GetGlobalSettings(settings)) {
        app->MsgServerError(this, result, loadString(kReadSettingsFailedStringId));
    } else {
        settings.m_AdminsHaveRWAccessAllProjects =
            GetDlgItemAs<QCheckBox>(kAdminsOption)->isChecked() ? 1 : 0;
        if (const int saved = connection.SetGlobalSettings(settings))
            app->MsgServerError(this, saved, loadString(kSaveSettingsFailedStringId));
    }

    // The lists go whole: one built from a table that was not read whole
    // would take grants away.
    const bool accessRead = WasRead(1003) && WasRead(1028) && WasRead(1002) && WasRead(1008) && WasRead(1009);
    QStringList readers;
    QStringList writers;
    // accessRead needs groups, administrators, users and both lists to have arrived. If any is
    // missing, no list is sent and the record is not marked modified.
    m_pAccess->Collect(m_hiddenAdmins, readers, writers);
    if (!accessRead) {
        // Nothing of the table is sent.
    } else if (const int result = connection.SetProjectReadAccess(m_strProjectName, readers)) {
        // A failed read list ends the save before the write list or the record is sent.
        app->MsgServerError(this, result, loadString(kSetReadFailedStringId));
        return false;
    } else if (const int written = connection.SetProjectWriteAccess(m_strProjectName, writers)) {
        app->MsgServerError(this, written, loadString(kSetWriteFailedStringId));
        return false;
    }
    kestProjectInfo info;
    info.m_Description = description;
    info.m_Parent = parent;
    info.m_ArchiveFolder = GetDlgItemText(kFolderEdit);
    info.m_Extra = m_strExtra;
    // Set only when the table was edited and its lists were actually sent.
    info.m_Modified = m_bAccessChanged && accessRead ? 1 : 0;
    if (const int result = connection.SetProjectInfo(m_strProjectName, info)) {
        app->MsgServerError(this, result, loadString(kSetInfoFailedStringId));
        return false;
    }
    // The folder is saved last, into freshly read settings, and it is validated again there.
    if (!SaveVaultFolder())
        return false;
    // The next load rebuilds the project list. The access-changed mark is cleared only once
    // everything has been written.
    m_bRefill = true;
    SetPageModified(false);
    m_bAccessChanged = false;
    return true;
}

// --- the page's own controls

void kestProjectSettingsPP::OnProjectChange()
{
    // Row changes made by the page itself run under m_bLoading and are ignored here.
    if (m_bLoading)
        return;
    auto* list = GetDlgItemAs<QListWidget>(kProjectList);
    const QString chosen = list->currentItem() ? list->currentItem()->text().trimmed() : QString();
    // Choosing the project already shown does nothing.
    if (chosen == m_strProjectName)
        return;
    if (IsModified()) {
        if (!AskSaveChanges(this, true, [this] { return Save(); }, {})) {
            // The previous row is put back under m_bLoading so this handler does not run again for
            // it, and the unsaved edits stay on the page.
            FlagScope loading(m_bLoading);
            list->setCurrentRow(m_nSelected);
            return;
        }
        SetPageModified(false);
    }
    // A new project starts with no access edits.
    m_bAccessChanged = false;
    LoadProjectSettings();
}

void kestProjectSettingsPP::OnAdminsOption()
{
    if (m_bLoading)
        return;
    CKestServerAdminApp* app = KestApp();
    auto* box = GetDlgItemAs<QCheckBox>(kAdminsOption);
    const bool checked = box->isChecked();
    // The option takes effect at once. Any answer but Yes puts the box back under m_bLoading, so
    // this handler does not run again.
    if (app->MsgYesNoCancel(this, loadString(kSaveQuestionStringId)) != IDYES) {
        FlagScope loading(m_bLoading);
        box->setChecked(!checked);
        return;
    }
    if (m_strProjectName.isEmpty()) {
        // Without a project only the option can be saved; the project checks
        // would refuse it for ever.
        kestGlobalSettings settings;
        // Errors are shown, yet the page is reloaded either way, so the box shows what the server
        // holds.
        if (const int result = app->m_adminConnection.GetGlobalSettings(settings)) {
            app->MsgServerError(this, result, loadString(kReadSettingsFailedStringId));
        } else {
            settings.m_AdminsHaveRWAccessAllProjects = checked ? 1 : 0;
            if (const int saved = app->m_adminConnection.SetGlobalSettings(settings))
                app->MsgServerError(this, saved, loadString(kSaveSettingsFailedStringId));
        }
        SetPageModified(false);
        LoadProjectSettings();
        return;
    }
    // The page is marked modified before Save, so the option change counts as an edit of the page.
    SetPageModified(true);
    // A failed save keeps every edit on the page for another try.
    if (!Save())
        return;
    SetPageModified(false);
    LoadProjectSettings();
}

// --- the access table

void kestProjectSettingsPP::editDone(bool changed)
{
    // An edit that changed nothing leaves the page untouched.
    if (!changed)
        return;
    // Inherited grants are rebuilt after each explicit change, and the change is remembered for
    // the record's modified flag.
    m_pAccess->RefreshInheritedAccess();
    m_bAccessChanged = true;
    SetPageModified(true);
}

void kestProjectSettingsPP::OnAccessClick(int item, int subItem)
{
    // Clicks outside the two grant columns do nothing; an item of -1 is rejected by the table's
    // range check.
    if (subItem == kestProjectAccessTable::kReadColumn)
        editDone(m_pAccess->ToggleRead(item));
    else if (subItem == kestProjectAccessTable::kWriteColumn)
        editDone(m_pAccess->ToggleWrite(item));
}

void kestProjectSettingsPP::OnAccessKeyDown(int key, bool ctrl)
{
    // Ctrl+R, Ctrl+W and Ctrl+minus act on the selection mark, like the menu's single-row
    // commands; other keys are ignored.
    if (!ctrl)
        return;
    switch (key) {
    case Qt::Key_R:
        OnAccessCommand(kMarkReadCommand);
        break;
    case Qt::Key_W:
        OnAccessCommand(kMarkWriteCommand);
        break;
    case Qt::Key_Minus:
        OnAccessCommand(kClearMarkCommand);
        break;
    default:
        break;
    }
}

void kestProjectSettingsPP::OnAccessRightClick(int, const QPoint& globalPos)
{
    // No menu is shown for an empty table.
    if (m_pAccess->GetRowCount() == 0)
        return;
    CMenu& menu = KestApp()->m_menu161;
    // The menu is loaded once and kept on the app for later clicks.
    if (!menu.IsLoaded())
        menu.LoadMenu(161);
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // Zero means nothing was chosen; a choice goes through OnCmdMsg like any other command id.
    if (const unsigned int command = m_pAccessList->TrackMenu(*popup, globalPos))
        OnCmdMsg(command);
}

void kestProjectSettingsPP::OnAccessCommand(unsigned int command)
{
    // The single-row commands use the selection mark. When it is out of range, the table reports
    // no change and the page stays unmodified.
    const int mark = m_pAccessList->GetSelectionMark();
    switch (command) {
    case kMarkReadCommand:
        editDone(m_pAccess->MarkRead(mark));
        break;
    case kMarkWriteCommand:
        editDone(m_pAccess->MarkWrite(mark));
        break;
    case kClearMarkCommand:
        editDone(m_pAccess->ClearMark(mark));
        break;
    case kMarkAllReadCommand:
        editDone(m_pAccess->MarkAllRead());
        break;
    case kMarkAllWriteCommand:
        editDone(m_pAccess->MarkAllWrite());
        break;
    case kClearAllMarksCommand:
        editDone(m_pAccess->ClearAllMarks());
        break;
    default:
        break;
    }
}

// --- the archive folder

bool kestProjectSettingsPP::ReadServerPlace()
{
    // Once the description has arrived, later loads do not ask for it again.
    if (m_bServerPlaceKnown)
        return false;
    // A refused description is told once for the page: each later load goes
    // on without it, browsing unavailable, until Read again asks anew.
    if (m_bServerPlaceRefused) {
        // Counted as not read, without any request being made.
        MarkNotRead(1001);
        return false;
    }
    // Until the server's description arrives the server counts as another
    // computer: the folder is judged by its form alone and cannot be browsed.
    kestServerInfo info;
    const bool read = !ReadResult(1001, KestApp()->m_adminConnection.GetServerInfo(info));
    m_bServerPlaceKnown = read;
    // A server that is gone is asked again with the rest of the page.
    m_bServerPlaceRefused = !read && !LoadFailed();
    // IsThisComputer decides from the server's computer name whether folder probes and browsing
    // apply.
    m_bServerOnThisComputer = read && kestServerPathMap::IsThisComputer(info.m_ServerComputerName);
    // Browsing a remote server's disk is not possible; the folder edit takes
    // the button's room.
    GetDlgItem(kBrowseButton)->setVisible(m_bServerOnThisComputer);
    QWidget* edit = GetDlgItem(kFolderEdit);
    // The template's minimum width is recorded on the first call only, so repeated loads switch
    // between it and the widened width instead of widening again and again.
    if (m_nFolderEditMinWidth < 0)
        m_nFolderEditMinWidth = edit->minimumWidth();
    edit->setMinimumWidth(m_bServerOnThisComputer ? m_nFolderEditMinWidth
                                                  : edit->sizeHint().width() + kFolderWidening);
    // True only when the load must stop, which ReadPage checks.
    return LoadFailed();
}

bool kestProjectSettingsPP::LoadVaultFolder()
{
    CKestServerAdminApp* app = KestApp();
    kestGlobalSettings settings;
    // The archive folder lives in the global settings, so every project shows the same folder.
    if (ReadResult(1035, app->m_adminConnection.GetGlobalSettings(settings)))
        return false;
    SetDlgItemText(kFolderEdit, settings.m_ArchiveDirectory);
    return true;
}

bool kestProjectSettingsPP::ValidateVaultFolder(const QString& folder, bool serverOnThisComputer)
{
    // Makes the same checks as the page's own overload, but without messages or a wait, probing on
    // the calling thread; a folder with no local path counts as usable.
    if (!hasVaultFolderForm(folder))
        return false;
    const std::optional<QString> local = vaultFolderOnThisDisk(folder, serverOnThisComputer);
    return !local || lookAtVaultFolder(*local) == VaultFolderFound::Usable;
}

bool kestProjectSettingsPP::ValidateVaultFolder(const QString& folder)
{
    CKestServerAdminApp* app = KestApp();
    VaultFolderFound found = VaultFolderFound::Usable;
    // A text of the wrong form is refused without any probe. An empty text or a server elsewhere
    // is usable after the form check alone.
    if (!hasVaultFolderForm(folder)) {
        found = VaultFolderFound::Refused;
    } else if (m_bServerOnThisComputer && !folder.isEmpty()) {
        // The mapping's folder is followed through its links and the folder
        // probed off the window's thread, behind its wait: a volume that
        // does not answer holds neither the page nor the window.
        const auto answer = std::make_shared<VaultFolderFound>(VaultFolderFound::NotAnswering);
        const QPointer<kestProjectSettingsPP> self(this);
        const bool answered =
            WaitOffThread(loadString(kLookingAtFolderStringId).arg(folder), this, [answer, folder] {
                const std::optional<QString> local = vaultFolderOnThisDisk(folder, true);
                *answer = local ? lookAtVaultFolder(*local) : VaultFolderFound::Usable;
            });
        // The page may be destroyed during the wait, so nothing of it is touched once self is
        // null.
        if (!self)
            return false;
        // A cancelled wait has its own message and fails the check.
        if (!answered) {
            app->MsgError(this, loadString(kFolderLookCancelledStringId).arg(folder));
            return false;
        }
        found = *answer;
    }
    switch (found) {
    case VaultFolderFound::Usable:
        return true;
    case VaultFolderFound::NotAnswering:
        app->MsgError(this, loadString(kFolderSilentStringId).arg(folder));
        return false;
    case VaultFolderFound::Refused:
        break;
    }
    // The administrator is told for a remote server as well: a silent failed
    // save would leave no clue what to correct.
    app->MsgError(this, FormatString(loadString(kBadFolderStringId), folder));
    return false;
}

bool kestProjectSettingsPP::SaveVaultFolder()
{
    CKestServerAdminApp* app = KestApp();
    kestGlobalSettings settings;
    // The settings are read afresh, so the archive folder is the only field that changes in what
    // is written back.
    if (const int result = app->m_adminConnection.GetGlobalSettings(settings)) {
        app->MsgServerError(this, result, loadString(kReadSettingsFailedStringId));
        return false;
    }
    settings.m_ArchiveDirectory = GetDlgItemText(kFolderEdit);
    // The folder is checked once more here, after validateAll, and the disk is probed again.
    if (!ValidateVaultFolder(settings.m_ArchiveDirectory))
        return false;
    if (const int result = app->m_adminConnection.SetGlobalSettings(settings)) {
        app->MsgServerError(this, result, loadString(kSaveSettingsFailedStringId));
        return false;
    }
    return true;
}

void kestProjectSettingsPP::OnBrowse()
{
    CKestServerAdminApp* app = KestApp();
    const QString text = GetDlgItemText(kFolderEdit);
    // Where the folder is, and whether it is there, are looks to make
    // behind a wait: a volume that does not answer must not hold the page.
    const QPointer<kestProjectSettingsPP> self(this);
    // This may wait on the disk, during which the page can be destroyed; self guards each step
    // that follows a wait.
    const QString start = LocalFolderOfServerText(this, text);
    if (!self)
        return;
    QString chosen;
    // Any answer but S_OK leaves the edit unchanged.
    if (BrowseForFolder(this, &start, &chosen, nullptr, true) != S_OK)
        return;
    // The server must be able to reach the folder under a name of its own.
    const kestServerFolderForm server = ServerFormOfFolder(this, chosen);
    // A look that was given up ends the command without a message.
    if (!self || server.givenUp)
        return;
    if (!server.form) {
        // A backslash inside a folder name gets its own message naming that folder; any other
        // refusal shows the bad-folder message with the chosen path.
        app->MsgError(this, server.refusal == kestServerFormRefusal::BackslashInName
                                ? loadString(kBackslashNameStringId).arg(server.backslashFolder)
                                : FormatString(loadString(kBadFolderStringId), chosen));
        return;
    }
    // The edit receives the server's form of the folder, not the local path chosen.
    SetDlgItemText(kFolderEdit, *server.form);
    SetPageModified(true);
}

// --- the project commands

void kestProjectSettingsPP::OnCreateProject()
{
    // Unsaved edits are saved first, or else the command ends.
    if (!saveFirst())
        return;
    kestCreateProject dialog;
    CKestServerAdminApp* app = KestApp();
    QString name;
    // A refused project brings the dialog back with what was typed, after the
    // server's reason; only a server that is gone ends the command.
    for (int result = -1; result != 0;) {
        // result starts at -1 only so that the dialog opens at least once.
        if (dialog.DoModal() != IDOK)
            return;
        // Lists show names trimmed, so a name with blanks around it could never
        // be picked again: it goes to the server trimmed.
        name = dialog.m_strName.trimmed();
        {
            kestWaitCursor wait;
            kestProjectInfo info;
            info.m_Description = dialog.m_strDescription;
            info.m_Parent = dialog.m_strParent;
            result = app->m_adminConnection.CreateProject(name, info);
        }
        // An existing name gets its own message naming it; other failures show the server's error.
        if (result == kProjectExistsReply)
            app->MsgError(this, FormatString(loadString(kProjectExistsStringId), name));
        else if (result != 0)
            app->MsgServerError(this, result, loadString(kCreateFailedStringId));
        // A refusal from a server that is still there loops back to the dialog.
        if (result != 0 && app->IsServerGone())
            return;
    }
    {
        FlagScope loading(m_bLoading);
        auto* list = GetDlgItemAs<QListWidget>(kProjectList);
        // The new name is added and made current under m_bLoading. m_bRefill makes the next load
        // rebuild the list in tree order and reselect the project by that name.
        list->addItem(name);
        list->setCurrentRow(list->count() - 1);
        m_bRefill = true;
    }
    LoadProjectSettings();
}

void kestProjectSettingsPP::OnDeleteProject()
{
    CKestServerAdminApp* app = KestApp();
    // With no project there is nothing to delete: the user is told and nothing is asked.
    if (m_strProjectName.isEmpty()) {
        app->MsgInfo(this, loadString(kNoProjectStringId));
        return;
    }
    if (!saveFirst())
        return;
    if (app->MsgOkCancel(this, FormatString(loadString(kDeleteQuestionStringId), m_strProjectName)) != IDOK)
        return;
    kestFileData blockers;
    int result = 0;
    {
        kestWaitCursor wait;
        // blockers is read only for the has-documents reply.
        result = app->m_adminConnection.DeleteProject(m_strProjectName, blockers);
    }
    if (result == 0) {
        // After the refill the deleted project is gone, so the load falls back to the first row.
        m_bRefill = true;
        LoadProjectSettings();
        return;
    }
    if (result == kProjectHasDocumentsReply) {
        const QString line = loadString(kDeleteBlockerLineStringId);
        QString listText;
        for (int row = 0; row < blockers.GetRowCount(); ++row) {
            QString first;
            QString second;
            QString third;
            blockers.GetCell(row, 0, first);
            blockers.GetCell(row, 1, second);
            blockers.GetCell(row, 2, third);
            // Each row is formatted with the text so far as its first argument, so the lines
            // accumulate; the cells go in as columns 0, 2 and 1.
            listText = FormatString(line, listText, first, third, second);
        }
        app->MsgError(this,
                      loadString(kDeleteBlockedStringId) + listText + loadString(kDeleteBlockedEndStringId));
        return;
    }
    // Any other reply is shown by its number.
    app->MsgError(this, FormatString(loadString(kDeleteFailedStringId), result));
}

void kestProjectSettingsPP::OnCopyPermissions()
{
    const auto& open = ProjectCommandOpeners().CopyPermissions;
    if (!open)
        return;
    CKestServerAdminApp* app = KestApp();
    // Unlike saveFirst, OK here saves at once, and a cancel or a failed save ends the command.
    if (IsModified()) {
        if (app->MsgOkCancel(this, loadString(kSaveQuestionStringId)) != IDOK || !Save())
            return;
    }
    kestProjectList projects;
    if (const int result = projects.Read(app->m_adminConnection)) {
        app->MsgServerError(this, result, loadString(kReadProjectsFailedStringId));
        return;
    }
    // With one offered project or none there is nothing to copy to.
    if (projects.Offered().size() <= 1) {
        app->MsgInfo(this, loadString(kSingleProjectStringId));
        return;
    }
    kestCopyPermissionsChoice choice;
    // The dialog gets the page's row index and the whole chain, the toolbox project included.
    if (open(m_strProjectName, m_nSelected, projects.Root(), choice) != IDOK)
        return;
    {
        kestWaitCursor wait;
        kestAdminConnection& connection = app->m_adminConnection;
        // A list that could not be read is never written, not even as empty.
        QStringList readers;
        QStringList writers;
        // Both source lists are read before any target is touched, so a failed read changes
        // nothing.
        if (const int result = connection.GetProjectReadAccess(choice.Source, readers)) {
            app->MsgServerError(this, result, copyFailure(choice.Source, kReadReadersFailedStringId));
            return;
        }
        if (const int result = connection.GetProjectWriteAccess(choice.Source, writers)) {
            app->MsgServerError(this, result, copyFailure(choice.Source, kReadWritersFailedStringId));
            return;
        }
        // Each target receives both lists; a failure is shown and the loop goes on to the next
        // write and the next target.
        for (const QString& target : choice.Targets) {
            if (const int result = connection.SetProjectReadAccess(target, readers))
                app->MsgServerError(this, result, copyFailure(target, kSetReadFailedStringId));
            if (const int result = connection.SetProjectWriteAccess(target, writers))
                app->MsgServerError(this, result, copyFailure(target, kSetWriteFailedStringId));
        }
    }
    // The page is reloaded, since the project shown may be among the targets.
    LoadProjectSettings();
}

void kestProjectSettingsPP::OnDeleteRevisions()
{
    const auto& open = ProjectCommandOpeners().DeleteRev;
    if (!open || !saveFirst())
        return;
    CKestServerAdminApp* app = KestApp();
    kestGlobalSettings settings;
    if (const int result = app->m_adminConnection.GetGlobalSettings(settings)) {
        app->MsgServerError(this, result, loadString(kReadSettingsFailedStringId));
        return;
    }
    // Deleting revisions needs an archive folder in the global settings; without one the dialog is
    // not opened.
    if (settings.m_ArchiveDirectory.isEmpty()) {
        app->MsgError(this, loadString(kNoArchiveFolderStringId));
        return;
    }
    open(m_strProjectName);
}

void kestProjectSettingsPP::OnBulkLoad()
{
    const auto& open = ProjectCommandOpeners().BulkLoad;
    if (!open || !saveFirst())
        return;
    // The page is reloaded only when the dialog ended with OK.
    if (open(m_strProjectName) == IDOK) {
        kestWaitCursor wait;
        LoadProjectSettings();
    }
}

void kestProjectSettingsPP::OnCopyProject()
{
    const auto& open = ProjectCommandOpeners().CopyProject;
    // The list is rebuilt and the page reloaded, whatever the dialog answered.
    if (!open || !AskToSaveChanges())
        return;
    open(m_strProjectName);
    m_bRefill = true;
    LoadProjectSettings();
}
