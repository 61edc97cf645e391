/*
 * Drives the server page. The constructor declares the server reads and binds each control's
 * command, ReadPage fills the controls from the admin connection, and SaveSettings writes back the
 * parts that were read. The m_loading flag is set for the whole of ReadPage, so handlers do not
 * mark the page modified while controls are being filled. Beside the controls, the page keeps the
 * delete choice and the last known vault mode in its own members. The save's access-mode step
 * compares the server's current mode with the checked button before changing anything.
 */
#include "pages/server/kestServerPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestWaitCursor.h"
#include "model/kestGlobalSettings.h"
#include "model/kestServerInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "platform/CSortStringArray.h"
#include "platform/Collate.h"
#include "platform/MessageBox.h"
#include "platform/ServiceControl.h"

#include <QComboBox>
#include <QRadioButton>
#include <QScopeGuard>

namespace {

// Controls of the page's template.
enum : int
{
    SRV_SERVER_NAME = 1020,
    SRV_SERVER_TEXT = 1018,
    SRV_LOGGED_IN = 1064,
    SRV_ADMIN_LIST = 1049,
    SRV_STARTUP_ENABLED = 1067,
    SRV_STARTUP_FIRST = 1556,
    SRV_STARTUP_SECOND = 1557,
    SRV_SERVER_OPTION = 1014,
    SRV_MODE_NORMAL = 1531,
    SRV_MODE_LOCKED = 1013,
    SRV_MODE_SINGLE = 1534,
    SRV_SINGLE_USER = 1461,
    SRV_DELETE_2 = 1071,
    SRV_DELETE_1 = 1072,
    SRV_DELETE_0 = 1073,
    SRV_DELETE_UNUSED = 1582,
    SRV_SAVE = 1044,
    SRV_CLOSE = 1045,
    SRV_CLOSE2 = 1048,
    SRV_HELP = 1047,
    SRV_ABOUT = 1025,
    SRV_SAVE_LOG = 1085,
    SRV_CLEAR_LOG = 1086,
    SRV_REPAIR = 1590,
    SRV_MARK_MODIFIED = 1095,
    SRV_LATEST_FOLDER = 1051,
    SRV_SKIP_DRAWINGS = 1054,
};

// Sets how a global setting's integer maps to its check box and back. loadGlobalSettings treats
// every rule but Inverted alike, while storeGlobalSettings has a case for each rule.
enum class Rule
{
    State,     // checked when non-zero; saved as the state
    TwoOrZero, // checked when non-zero; saved as 2 or 0
    Inverted,  // checked when zero; saved as 1 when unchecked
};

// Pairs a control id with a pointer to a member of kestGlobalSettings, so one table drives both
// loading and storing.
struct SettingBox
{
    int id;
    qint32 kestGlobalSettings::*field;
    Rule rule;
};

// Each box's field is read and written on its own, so the order does not matter. This table gives
// no click handler; kPlainBoxes or the constructor's own handlers do that. For Inverted, a stored
// 0 shows checked and an unchecked box saves 1. For TwoOrZero, a stored 1 shows checked but is
// saved back as 2.
const SettingBox kSettingBoxes[] = {
    {1050, &kestGlobalSettings::m_HideNoAccess, Rule::State},
    {1051, &kestGlobalSettings::m_LatestFolder, Rule::State},
    {1052, &kestGlobalSettings::m_UserCreatedSubProjects, Rule::State},
    {1074, &kestGlobalSettings::m_RevCheckInProperties, Rule::State},
    {1092, &kestGlobalSettings::m_SetDocProperties, Rule::TwoOrZero},
    {1075, &kestGlobalSettings::m_AllowBumpRev, Rule::State},
    {1091, &kestGlobalSettings::m_ForceUserLogin, Rule::State},
    {1264, &kestGlobalSettings::m_RecognizeShortExtensionsAsQV, Rule::Inverted},
    {1265, &kestGlobalSettings::m_AllowReferencesToDocsOwnedByOthers, Rule::State},
    {1535, &kestGlobalSettings::m_ForceDocsToReadOnlyWhenOwnedByOthers, Rule::State},
    {1266, &kestGlobalSettings::m_BindOwnershipToQVAccess, Rule::State},
    {1094, &kestGlobalSettings::m_RenameEnabled, Rule::State},
    {1054, &kestGlobalSettings::m_AllowSkipDrawings, Rule::State},
    {1053, &kestGlobalSettings::m_ReadOnlyUserOpenDocs, Rule::Inverted},
    {1553, &kestGlobalSettings::m_AllowViewMarkup, Rule::State},
    {1554, &kestGlobalSettings::m_AllowViewMeasure, Rule::State},
    {1555, &kestGlobalSettings::m_AllowViewSave, Rule::State},
    {1581, &kestGlobalSettings::m_ForcePDFCheckin, Rule::State},
};

// Boxes whose click only marks the page modified (unless loading).
const int kPlainBoxes[] = {1050, 1052, 1053, 1074, 1075, 1091, 1092, 1094, 1095,
                           1264, 1265, 1266, 1535, 1553, 1554, 1555, 1581, 1582};

QString serverText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// Sorts with CSortStringArray's collating, case-insensitive comparison, so the rights list and the
// single-user combo share one order.
void sortNames(QStringList& names)
{
    CSortStringArray sorted;
    sorted.append(names);
    sorted.Sort(&CSortStringArray::CompareCollateNoCase);
    names = sorted;
}

} // namespace

kestServerPP::kestServerPP() : kestAdminPageBase(kTemplateId, SRV_SAVE, {SRV_CLOSE, SRV_CLOSE2}, SRV_HELP)
{
    SetSettingsPage(SRV_LOGGED_IN);
    // The lists of users and groups and the global settings go back whole
    // with every save; the rights, the start-up choice, the access mode and
    // the server's option are each written only when they were read.
    DeclareReads({
        {1001, 9436, ReadNeed::Optional, {SRV_SERVER_NAME, SRV_SERVER_TEXT}},
        {1003, 142, ReadNeed::Required, {}},
        {1002, 143, ReadNeed::Required, {}},
        {1028, 183, ReadNeed::Optional, {SRV_ADMIN_LIST}},
        {1040, 246, ReadNeed::Optional, {SRV_STARTUP_ENABLED, SRV_STARTUP_FIRST, SRV_STARTUP_SECOND}},
        {1031, 184, ReadNeed::Optional, {SRV_MODE_NORMAL, SRV_MODE_LOCKED, SRV_MODE_SINGLE, SRV_SINGLE_USER}},
        {1069, 184, ReadNeed::Optional, {SRV_MODE_NORMAL, SRV_MODE_LOCKED, SRV_MODE_SINGLE, SRV_SINGLE_USER}},
        {1055, 265, ReadNeed::Optional, {SRV_SERVER_OPTION}},
        {1035, 185, ReadNeed::Required, {}},
    });
    // A vault that does not answer is what the repair is for.
    AllowWhileOffline({SRV_ABOUT, SRV_SAVE_LOG, SRV_REPAIR});
    OnCommand(SRV_ABOUT, [] {
        if (CKestServerAdminApp* app = KestApp())
            app->ShowAboutBox();
    });
    OnCommand(SRV_SAVE_LOG, [this] { OnSaveServerLog(); });
    OnCommand(SRV_CLEAR_LOG, [this] { OnClearServerLog(); });
    OnCommand(SRV_REPAIR, [this] { OnRepairVault(); });
    OnCommand(SRV_SERVER_OPTION, [this] { SetPageModified(true); });
    // All the plain boxes share one handler, which ignores the clicks made while ReadPage sets the
    // controls.
    for (int id : kPlainBoxes)
        OnCommand(unsigned(id), [this] { onModifiedUnlessLoading(); });
    // Each user click on the latest-folder box, checking or unchecking, shows the warning before
    // the page is marked modified.
    OnCommand(SRV_LATEST_FOLDER, [this] {
        if (m_loading)
            return;
        KestApp()->MsgWarning(this, serverText(194));
        SetPageModified(true);
    });
    OnCommand(SRV_SKIP_DRAWINGS, [this] {
        if (m_loading)
            return;
        // Only checking the box asks for confirmation. A cancel unchecks it again and leaves the
        // page unmodified.
        if (IsChecked(SRV_SKIP_DRAWINGS) && KestApp()->MsgOkCancel(this, serverText(737)) != IDOK) {
            SetChecked(SRV_SKIP_DRAWINGS, false);
            return;
        }
        SetPageModified(true);
    });
    OnCommand(SRV_STARTUP_ENABLED, [this] {
        if (m_loading)
            return;
        // The two start-up choices are usable only while start-up is enabled; their checked states
        // are kept either way.
        EnableItem(SRV_STARTUP_FIRST, IsChecked(SRV_STARTUP_ENABLED));
        EnableItem(SRV_STARTUP_SECOND, IsChecked(SRV_STARTUP_ENABLED));
        SetPageModified(true);
    });
    // The two start-up choices act as a pair. A click sets the other box to the opposite of the
    // clicked one's new state, so checking the first unchecks the second.
    for (const auto& [clicked, other] :
         {std::pair{SRV_STARTUP_FIRST, SRV_STARTUP_SECOND}, std::pair{SRV_STARTUP_SECOND, SRV_STARTUP_FIRST}})
        OnCommand(unsigned(clicked), [this, clicked = clicked, other = other] {
            if (m_loading)
                return;
            SetChecked(other, !IsChecked(clicked));
            SetPageModified(true);
        });
    // Each delete button passes its value of 2, 1 or 0 to onUserDeleteChoice, which keeps the
    // three buttons exclusive.
    for (const auto& [id, choice] :
         {std::pair{SRV_DELETE_2, 2}, std::pair{SRV_DELETE_1, 1}, std::pair{SRV_DELETE_0, 0}})
        OnCommand(unsigned(id), [this, choice = choice] { onUserDeleteChoice(choice); });
    // Each mode button applies the exclusive checks and the combo's enablement through
    // showAccessMode.
    for (int id : {SRV_MODE_NORMAL, SRV_MODE_LOCKED, SRV_MODE_SINGLE})
        OnCommand(unsigned(id), [this, id] {
            showAccessMode(id);
            SetPageModified(true);
        });
}

// m_vaultLocked and m_singleUserMode hold the mode last read or applied, not the buttons' current
// state.
kestServerPP::~kestServerPP()
{
    // Leaving the vault locked or in single-user mode is worth a word.
    if (IsCreated() && (m_vaultLocked || m_singleUserMode))
        if (CKestServerAdminApp* app = KestApp())
            app->MsgWarning(nullptr, serverText(193));
}

QStringList kestServerPP::VaultServiceNames()
{
    return {QStringLiteral("Morvane Workgroup Server"), QStringLiteral("Tavrin Morvane Vault Server")};
}

bool kestServerPP::OnInitDialog()
{
    kestAdminPageBase::OnInitDialog();
    // Both columns are inserted at index 0, so the headed column ends up first and the blank one
    // second.
    m_list = AttachListCtrl(SRV_ADMIN_LIST);
    if (m_list) {
        m_list->SetCheckBoxes(true);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The second column never holds a text: it only keeps the check
        // boxes' column apart from the names, so it has no heading.
        m_list->InsertColumn(0, QString());
        m_list->InsertColumn(0, serverText(156));
        // Only column 1 is sized here; ReadPage resizes the columns once the rows are in.
        m_list->SetColumnWidth(1, LVSCW_AUTOSIZE);
    }
    // Box 1266 is shown and enabled only when the application asks for it. Through kSettingBoxes
    // it still takes part in loading and storing even while hidden.
    const bool bindVisible = KestApp() && KestApp()->GetBindOwnershipToAccessCheckboxVisible();
    ShowItem(1266, bindVisible);
    EnableItem(1266, bindVisible);
    // Runs after AttachListCtrl, because the list's signals need m_list.
    connectControls();
    return true;
}

void kestServerPP::connectControls()
{
    // Picking a user in the combo switches the mode buttons to single user when that mode was not
    // already checked.
    if (auto* combo = GetDlgItemAs<QComboBox>(SRV_SINGLE_USER))
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (m_loading)
                return;
            if (!IsChecked(SRV_MODE_SINGLE))
                showAccessMode(SRV_MODE_SINGLE);
            SetPageModified(true);
        });
    if (!m_list)
        return;
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // An invalid index becomes -1, which ToggleItemCheck ignores.
        ToggleItemCheck(m_list, index.isValid() ? index.row() : -1);
    });
    // Only changes to the check-box role mark the page modified, and not while loading; other data
    // changes in the model do not.
    connect(m_list->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (!m_loading && roles.contains(Qt::CheckStateRole))
                    SetPageModified(true);
            });
}

void kestServerPP::onModifiedUnlessLoading()
{
    if (!m_loading)
        SetPageModified(true);
}

// The buttons are set even while loading or when the choice is unchanged, which keeps the three
// exclusive. Only a real change outside loading updates the delete-unused box and marks the page.
// For example, clicking the 1 button while the choice is already 1 only checks it again.
void kestServerPP::onUserDeleteChoice(int choice)
{
    const int ids[] = {SRV_DELETE_0, SRV_DELETE_1, SRV_DELETE_2};
    for (int value = 0; value < 3; ++value)
        SetChecked(ids[value], value == choice);
    if (m_loading || m_userDeleteChoice == choice)
        return;
    m_userDeleteChoice = choice;
    UpdateDeleteUnusedCheckbox();
    SetPageModified(true);
}

void kestServerPP::ToggleItemCheck(kestCListCtrl* list, int item)
{
    // A double-click beside the rows names no row; it must not flip them all.
    if (!list || item < 0 || item >= list->GetItemCount())
        return;
    list->SetCheck(item, !list->GetCheck(item));
    SetPageModified(true);
}

// The box is hidden and cleared when the server does not enable it. Otherwise it is shown, but
// cleared and disabled while the delete choice is 2; choices 0 and 1 re-enable it without
// restoring its check.
void kestServerPP::UpdateDeleteUnusedCheckbox()
{
    if (m_deleteUnusedEnabled) {
        ShowItem(SRV_DELETE_UNUSED, true);
        if (m_userDeleteChoice == 2) {
            SetChecked(SRV_DELETE_UNUSED, false);
            EnableItem(SRV_DELETE_UNUSED, false);
        } else {
            EnableItem(SRV_DELETE_UNUSED, true);
        }
        return;
    }
    SetChecked(SRV_DELETE_UNUSED, false);
    EnableItem(SRV_DELETE_UNUSED, false);
    ShowItem(SRV_DELETE_UNUSED, false);
}

// Checks exactly one of the three mode buttons; the single-user combo is usable only in
// single-user mode.
void kestServerPP::showAccessMode(int mode)
{
    SetChecked(SRV_MODE_NORMAL, mode == SRV_MODE_NORMAL);
    SetChecked(SRV_MODE_LOCKED, mode == SRV_MODE_LOCKED);
    SetChecked(SRV_MODE_SINGLE, mode == SRV_MODE_SINGLE);
    EnableItem(SRV_SINGLE_USER, mode == SRV_MODE_SINGLE);
}

// Reads in the order of the declared reads. ReadResult returns true when a read failed, and after
// a failed optional read the load stops only if LoadFailed reports so.
void kestServerPP::ReadPage()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || !IsCreated())
        return;
    kestAdminConnection& admin = app->m_adminConnection;
    kestWaitCursor wait;
    SetPageModified(false);
    m_loading = true;
    // The guard clears m_loading on every return path, the early ones included.
    const auto loaded = qScopeGuard([this] { m_loading = false; });

    kestServerInfo info;
    ReadResult(1001, admin.GetServerInfo(info));
    SetDlgItemText(SRV_SERVER_NAME, info.m_ServerComputerName);
    SetDlgItemText(SRV_SERVER_TEXT, info.m_Text4);
    if (LoadFailed())
        return;

    QStringList groups, users;
    // Groups and users are both required, and users are not asked for when groups failed. Either
    // failure ends the load before the list is emptied, so the old rows stay.
    if (ReadResult(1003, admin.GetGroups(groups)) || ReadResult(1002, admin.GetUsers(users)))
        return;
    if (m_list)
        m_list->DeleteAllItems();
    sortNames(groups);
    sortNames(users);
    if (m_list) {
        // Thousands of rows: the view catches up once, not after every row.
        m_list->setUpdatesEnabled(false);
        // Each row goes in whole, with its icon and kind.
        const QIcon groupIcon = app->m_imageList1.ExtractIcon(0);
        const QIcon userIcon = app->m_imageList1.ExtractIcon(1);
        // Groups come first, then users, each in sorted order. The kGroupRow or kUserRow item data
        // later tells saveAdminRights which checked rows to expand into their members.
        for (const QString& name : std::as_const(groups))
            m_list->InsertItem(m_list->GetItemCount(), {name}, kGroupRow, groupIcon);
        for (const QString& name : std::as_const(users))
            m_list->InsertItem(m_list->GetItemCount(), {name}, kUserRow, userIcon);
        m_list->AutoSizeColumns(0, 9999, 0, -1);
        m_list->setUpdatesEnabled(true);
    }

    QStringList admins;
    const bool adminsFailed = ReadResult(1028, admin.GetAdminUsers(QString(), admins));
    if (LoadFailed())
        return;
    // A list the server did not send checks no row: the rights are not
    // shown as refused when they were never read.
    if (m_list && !adminsFailed) {
        // Names are found through an index built once instead of a scan per name; a name the list
        // does not hold is skipped.
        const QHash<QString, int> rows = m_list->ItemTextIndex();
        for (const QString& name : admins)
            if (const int row = kestCListCtrl::FindInIndex(rows, name); row >= 0)
                m_list->SetCheck(row, true);
    }

    kestVaultStartupInfo startup;
    // When the start-up read failed and the load goes on, start-up is shown unchecked, both
    // choices are disabled, and the first choice is checked.
    if (ReadResult(1040, admin.GetVaultStartupInfo(startup))) {
        if (LoadFailed())
            return;
        SetChecked(SRV_STARTUP_ENABLED, false);
        EnableItem(SRV_STARTUP_FIRST, false);
        EnableItem(SRV_STARTUP_SECOND, false);
        SetChecked(SRV_STARTUP_FIRST, true);
        SetChecked(SRV_STARTUP_SECOND, false);
    } else {
        EnableItem(SRV_STARTUP_ENABLED, true);
        SetChecked(SRV_STARTUP_ENABLED, startup.m_Enabled != 0);
        EnableItem(SRV_STARTUP_FIRST, startup.m_Enabled != 0);
        EnableItem(SRV_STARTUP_SECOND, startup.m_Enabled != 0);
        // Both choices come from m_FirstChoice alone; m_SecondChoice is not looked at.
        SetChecked(SRV_STARTUP_FIRST, startup.m_FirstChoice != 0);
        SetChecked(SRV_STARTUP_SECOND, startup.m_FirstChoice == 0);
    }

    // The combo lists the sorted users. The last name equal, ignoring case, to the logged-in name
    // is preselected, otherwise the first user; an empty list selects nothing.
    if (auto* combo = GetDlgItemAs<QComboBox>(SRV_SINGLE_USER)) {
        combo->clear();
        combo->addItems(users);
        int selected = 0;
        for (int i = 0; i < users.size(); ++i)
            if (CollateNoCase(users[i], LoggedInName()) == 0)
                selected = i;
        combo->setCurrentIndex(users.isEmpty() ? -1 : selected);
    }

    // Both calls run before either result is judged, so the single-user state is asked for even
    // when the lock state failed.
    const int lockedRc = admin.IsVaultLocked(m_vaultLocked);
    const int singleRc = admin.IsSingleUserMode(m_singleUserMode);
    m_singleUserName.clear();
    // One box for the pair, as the failure of either leaves the mode unknown.
    if (ReadResult(1031, lockedRc) || ReadResult(1069, singleRc)) {
        if (LoadFailed())
            return;
        // Unknown is recorded as neither, so closing warns of nothing made up.
        m_vaultLocked = 0;
        m_singleUserMode = 0;
        showAccessMode(SRV_MODE_NORMAL);
    } else if (m_vaultLocked) {
        showAccessMode(SRV_MODE_LOCKED);
    } else if (m_singleUserMode) {
        showAccessMode(SRV_MODE_SINGLE);
        // The combo moves to the first user whose name starts with the server's single-user name,
        // ignoring case. When none matches, the logged-in preselection stays.
        admin.GetSingleUserName(m_singleUserName);
        if (auto* combo = GetDlgItemAs<QComboBox>(SRV_SINGLE_USER))
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemText(i).startsWith(m_singleUserName, Qt::CaseInsensitive)) {
                    combo->setCurrentIndex(i);
                    break;
                }
    } else {
        showAccessMode(SRV_MODE_NORMAL);
    }

    if (ReadResult(1055, admin.IsServerOptionOn(m_serverOption)) && LoadFailed())
        return;
    SetChecked(SRV_SERVER_OPTION, m_serverOption != 0);
    // The delete buttons are cleared here and set again from the global settings only when that
    // read succeeds.
    for (int id : {SRV_DELETE_2, SRV_DELETE_1, SRV_DELETE_0})
        SetChecked(id, false);

    kestGlobalSettings settings;
    if (!ReadResult(1035, admin.GetGlobalSettings(settings)))
        loadGlobalSettings(settings);
}

// Every rule except Inverted shows checked on any non-zero value. A delete value outside 0 to 2
// checks no button, but it is kept in m_userDeleteChoice and written back by storeGlobalSettings.
void kestServerPP::loadGlobalSettings(const kestGlobalSettings& settings)
{
    for (const SettingBox& box : kSettingBoxes) {
        const qint32 value = settings.*box.field;
        SetChecked(box.id, box.rule == Rule::Inverted ? value == 0 : value != 0);
    }
    const int ids[] = {SRV_DELETE_0, SRV_DELETE_1, SRV_DELETE_2};
    for (int value = 0; value < 3; ++value)
        SetChecked(ids[value], settings.m_UserDeleteDoc == value);
    m_userDeleteChoice = settings.m_UserDeleteDoc;
    m_deleteUnusedEnabled = settings.m_EnableAllowDeleteUnusedNonRevisionManaged != 0;
    // Visibility and enablement are settled first. The box is then checked from the setting only
    // when the delete choice is not 2, which matches the box being disabled for 2.
    UpdateDeleteUnusedCheckbox();
    SetChecked(SRV_DELETE_UNUSED,
               settings.m_AllowDeleteUnusedNonRevisionManaged != 0 && m_userDeleteChoice != 2);
}

// Writes only the fields covered by the table, the delete-unused box and the delete choice. The
// caller fetches the settings from the server first, so every other field goes back unchanged. For
// example, box 1092 stores 2 when checked and 0 when not.
void kestServerPP::storeGlobalSettings(kestGlobalSettings& settings) const
{
    for (const SettingBox& box : kSettingBoxes) {
        const bool checked = IsChecked(box.id);
        switch (box.rule) {
        case Rule::State:
            settings.*box.field = checked ? 1 : 0;
            break;
        case Rule::TwoOrZero:
            settings.*box.field = checked ? 2 : 0;
            break;
        case Rule::Inverted:
            settings.*box.field = checked ? 0 : 1;
            break;
        }
    }
    settings.m_AllowDeleteUnusedNonRevisionManaged = IsChecked(SRV_DELETE_UNUSED) ? 1 : 0;
    settings.m_UserDeleteDoc = m_userDeleteChoice;
}

// Saves in a fixed order: rights, start-up, server option, global settings, then access mode. The
// first failing step shows its error and stops the save. The steps before it stay saved, and the
// page is not marked unmodified.
bool kestServerPP::SaveSettings()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || !IsCreated())
        return false;
    kestAdminConnection& admin = app->m_adminConnection;
    kestWaitCursor wait;

    // The rights go back only when they were read: the list is sent whole.
    if (WasRead(1028) && !saveAdminRights())
        return false;

    if (WasRead(1040)) {
        kestVaultStartupInfo startup;
        startup.m_Enabled = IsChecked(SRV_STARTUP_ENABLED) ? 1 : 0;
        startup.m_FirstChoice = IsChecked(SRV_STARTUP_FIRST) ? 1 : 0;
        // The second choice is always the opposite of the first, whatever its own box shows.
        startup.m_SecondChoice = IsChecked(SRV_STARTUP_FIRST) ? 0 : 1;
        if (const int rc = admin.SetVaultStartupInfo(startup)) {
            app->MsgServerError(this, rc, serverText(245));
            return false;
        }
    }

    if (WasRead(1055) && !saveServerOption())
        return false;

    kestGlobalSettings settings;
    // The settings are fetched fresh instead of kept from ReadPage, so only the fields this page
    // shows are overwritten.
    if (const int rc = admin.GetGlobalSettings(settings)) {
        app->MsgServerError(this, rc, serverText(185));
        return false;
    }
    storeGlobalSettings(settings);
    if (const int rc = admin.SetGlobalSettings(settings)) {
        app->MsgServerError(this, rc, serverText(189));
        return false;
    }

    // The access mode goes last, and only when both of its reads succeeded. Its errors are shown
    // but do not fail the save.
    if (WasRead(1031) && WasRead(1069))
        applyAccessMode();
    SetPageModified(false);
    return true;
}

// Refuses a list that would take the logged-in user's rights away. The user keeps them when their
// own row is checked or when they belong to a checked group. For example, with their own row
// unchecked but a checked group listing them as a member, stillAdmin becomes true.
bool kestServerPP::saveAdminRights()
{
    CKestServerAdminApp* app = KestApp();
    kestAdminConnection& admin = app->m_adminConnection;
    const QString me = LoggedInName();
    QStringList adminList;
    bool stillAdmin = false;
    // Without a list there are no rows, so stillAdmin stays false and the save is refused.
    const int rows = m_list ? m_list->GetItemCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QString name = m_list->GetItemText(row, 0);
        if (m_list->GetCheck(row))
            adminList.append(name);
        if (CollateNoCase(name, me) == 0)
            stillAdmin = m_list->GetCheck(row);
    }
    for (int row = 0; row < rows; ++row) {
        if (!m_list->GetCheck(row) || m_list->GetItemData(row) != kGroupRow)
            continue;
        QStringList members, second;
        if (const int rc = admin.GetGroupMembers(m_list->GetItemText(row, 0), members, second)) {
            app->MsgServerError(this, rc, serverText(208));
            break;
        }
        for (const QString& member : members)
            if (CollateNoCase(member, me) == 0)
                stillAdmin = true;
    }
    if (!stillAdmin) {
        app->MsgError(this, serverText(186));
        return false;
    }
    // The checked rows are sent as one list, groups and users together.
    if (const int rc = admin.SetAdminUsers(QString(), adminList)) {
        app->MsgServerError(this, rc, serverText(188));
        return false;
    }
    return true;
}

// On a failed request the box is set back to the opposite of what was asked, and m_serverOption
// keeps its old value.
bool kestServerPP::saveServerOption()
{
    CKestServerAdminApp* app = KestApp();
    kestAdminConnection& admin = app->m_adminConnection;
    if (IsChecked(SRV_SERVER_OPTION)) {
        if (const int rc = admin.SetServerOptionOn()) {
            app->MsgServerError(this, rc, serverText(272));
            SetChecked(SRV_SERVER_OPTION, false);
            return false;
        }
        m_serverOption = 1;
    } else {
        if (const int rc = admin.SetServerOptionOff()) {
            app->MsgServerError(this, rc, serverText(273));
            SetChecked(SRV_SERVER_OPTION, true);
            return false;
        }
        m_serverOption = 0;
    }
    return true;
}

// Reads the server's mode again and sends only the changes that differ from the checked button.
// Each change's error is shown through report and does not stop the later changes. The recorded
// mode members then take the chosen mode.
void kestServerPP::applyAccessMode()
{
    CKestServerAdminApp* app = KestApp();
    kestAdminConnection& admin = app->m_adminConnection;
    qint32 locked = 0, single = 0;
    const int lockedRc = admin.IsVaultLocked(locked);
    const int singleRc = admin.IsSingleUserMode(single);
    // When the mode cannot be read, nothing is changed and the buttons go back to normal.
    if (lockedRc || singleRc) {
        app->MsgServerError(this, lockedRc ? lockedRc : singleRc, serverText(184));
        showAccessMode(SRV_MODE_NORMAL);
        return;
    }
    // The server's single-user name is fetched so that a switch to another user can be recognized.
    if (single)
        if (const int rc = admin.GetSingleUserName(m_singleUserName))
            app->MsgServerError(this, rc, serverText(192));
    auto report = [&](int rc) {
        if (rc)
            app->MsgServerError(this, rc, serverText(192));
    };
    if (IsChecked(SRV_MODE_NORMAL)) {
        if (single)
            report(admin.ClearSingleUserMode());
        if (locked)
            report(admin.UnlockVault());
        m_vaultLocked = 0;
        m_singleUserMode = 0;
        m_singleUserName.clear();
    } else if (IsChecked(SRV_MODE_LOCKED)) {
        if (single)
            report(admin.ClearSingleUserMode());
        if (!locked)
            report(admin.LockVault());
        m_vaultLocked = 1;
        m_singleUserMode = 0;
        m_singleUserName.clear();
    } else if (IsChecked(SRV_MODE_SINGLE)) {
        if (locked)
            report(admin.UnlockVault());
        // The trimmed combo text is the chosen user, and no selection gives an empty name. When
        // single-user mode is already on for the same user, ignoring case, nothing is sent; for
        // another user the mode is cleared and set again.
        const auto* combo = GetDlgItemAs<QComboBox>(SRV_SINGLE_USER);
        const QString chosen =
            combo && combo->currentIndex() >= 0 ? combo->currentText().trimmed() : QString();
        if (!single) {
            m_singleUserName = chosen;
            report(admin.SetSingleUserMode(chosen));
        } else if (CollateNoCase(chosen, m_singleUserName) != 0) {
            report(admin.ClearSingleUserMode());
            m_singleUserName = chosen;
            report(admin.SetSingleUserMode(chosen));
        }
        m_vaultLocked = 0;
        m_singleUserMode = 1;
    }
}
