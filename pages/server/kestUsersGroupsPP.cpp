#include "pages/server/kestUsersGroupsPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "model/kestUserInfo.h"
#include "pages/server/kestAddGroupDialog.h"
#include "pages/server/kestAddUserDialog.h"
#include "pages/server/kestChgGroupName.h"
#include "pages/server/kestChgUserName.h"
#include "pages/server/kestOrderedReads.h"
#include "platform/CSortStringArray.h"
#include "platform/MessageBox.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/CWaitCursor.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

namespace {

enum : int
{
    kUsersList = 1207,
    kGroupCombo = 1011,
    kMembersList = 1060,
    kAddUser = 1019,
    kEditUser = 1021,
    kDeleteUser = 1020,
    kAddGroup = 1002,
    kRenameGroup = 1023,
    kDeleteGroup = 1022,
    kSave = 1042,
    kAdminName = 1234,
};
enum : unsigned int
{
    kCheckAllCommand = 32771,
    kUncheckAllCommand = 32772,
};
// Where the user list ends when a record could not be read.
constexpr unsigned int kListEndsAtUserStringId = 9620;

// Replies the server gives to a user or group name it will not take.
bool userNameRefused(int reply)
{
    return reply == 32 || reply == 35;
}
bool groupNameRefused(int reply)
{
    return reply == 62 || reply == 63;
}

QString str(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}
QString str(unsigned int id, const QString& arg)
{
    return CKestServerAdminApp::LoadString(id).arg(arg);
}
bool sameNameNoCase(const QString& a, const QString& b)
{
    return CSortStringArray::CompareCollateNoCase(&a, &b) == 0;
}

} // namespace

kestUsersGroupsPP::kestUsersGroupsPP() : kestAdminPageBase(IDD, kSave, {1043, 1045}, 1044)
{
    OnCommand(kAddUser, [this] { OnAddUser(); });
    OnCommand(kEditUser, [this] { OnEditUser(); });
    OnCommand(kDeleteUser, [this] { OnDeleteUser(); });
    OnCommand(kAddGroup, [this] { OnAddGroup(); });
    OnCommand(kRenameGroup, [this] { OnRenameGroup(); });
    OnCommand(kDeleteGroup, [this] { OnDeleteGroup(); });
    OnCommand(kCheckAllCommand, [this] { OnCheckAll(); });
    OnCommand(kUncheckAllCommand, [this] { OnUncheckAll(); });
    // The page goes on without any of its lists; what is missing is not
    // shown as empty but as unavailable, and the chosen group's membership,
    // sent whole, is written only when the users, the groups and its
    // members were all read.
    DeclareReads({
        {1002, 143, ReadNeed::Optional, {kUsersList, kMembersList}},
        {1003, 142, ReadNeed::Optional, {kGroupCombo, kMembersList, kRenameGroup, kDeleteGroup}},
        {1004, 208, ReadNeed::Optional, {kMembersList}},
        // A user record that cannot be read ends the fill of the user list
        // and the load with it: the rows read so far stay usable, the
        // group part is left unread until a load gets to it.
        {1053, 319, ReadNeed::Optional, {}, ReadBox::Told},
    });
}

bool kestUsersGroupsPP::OnInitDialog()
{
    CKestServerAdminApp* app = KestApp();
    m_strAdminName = app ? app->m_strAdminUser : QString();
    CPropertyPage::OnInitDialog();
    SetDlgItemText(kAdminName, m_strAdminName);
    m_pUsers = GetDlgItemAs<kestCListCtrl>(kUsersList);
    m_pMembers = GetDlgItemAs<kestCListCtrl>(kMembersList);
    m_pGroups = GetDlgItemAs<QComboBox>(kGroupCombo);
    if (!m_pUsers || !m_pMembers || !m_pGroups)
        return true;

    m_pMembers->SetCheckBoxes(true);
    m_pMembers->InsertColumn(0, str(156));
    m_pMembers->InsertColumn(1, str(492));
    m_pMembers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pMembers, &QWidget::customContextMenuRequested, this, &kestUsersGroupsPP::OnMembersRightClick);
    connect(m_pMembers, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OnMembersDblClk(index.isValid() ? index.row() : -1); });
    connect(m_pMembers->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                    OnMembersItemChanged(first.row());
            });

    int column = 0;
    for (unsigned int heading : {320u, 322u, 323u, 324u, 570u})
        m_pUsers->InsertColumn(column++, str(heading));
    m_pUsers->AutoSizeColumns(0, 9999, 0, -1);
    connect(m_pUsers, &QAbstractItemView::clicked, this, [this] { OnUsersClick(); });
    connect(m_pUsers, &QAbstractItemView::doubleClicked, this, [this] { OnEditUser(); });
    connect(m_pGroups, &QComboBox::currentIndexChanged, this, [this] { OnGroupChanged(); });
    return true;
}

QString kestUsersGroupsPP::restrictionText(const kestUserInfo& record)
{
    if (record.m_CustomPropertyString.isEmpty())
        return QString();
    return record.m_CustomPropertyString + QLatin1Char('/') + record.m_CustomPropertyFilter;
}

bool kestUsersGroupsPP::FillUserList()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    CSortStringArray names;
    // A list that could not be read is read again by the next load,
    // whatever starts it.
    if (ReadResult(1002, app->m_adminConnection.GetUsers(names))) {
        m_bReadUsers = true;
        m_pUsers->DeleteAllItems();
        return false;
    }
    names.Sort(CSortStringArray::CompareCollateNoCase);
    m_pUsers->DeleteAllItems();
    // The rows are new and none is selected: the commands on a user wait
    // for one.
    UpdateButtons();
    m_bUsersIncomplete = false;
    SetPartlyReadNote(QString());
    // The records are read a few at once and shown in the names' order.
    const QStringList sorted = names;
    std::vector<kestUserInfo> records(size_t(sorted.size()));
    std::vector<kestError> errors(size_t(sorted.size()));
    kestOrderedReads reads(app->m_adminConnection, int(sorted.size()),
                           [sorted, &records, &errors](kestAdminConnection& own, int i) {
                               errors[size_t(i)] = own.GetUserInfo(sorted.at(i), records[size_t(i)]);
                               return errors[size_t(i)].IsOK();
                           });
    for (int i = 0; i < sorted.size(); ++i) {
        const QString& name = sorted.at(i);
        const int row = m_pUsers->InsertItem(m_pUsers->GetItemCount(), name);
        kestUserInfo& record = records[size_t(i)];
        // A wait given up leaves this read and the rest to this thread.
        const kestError read =
            reads.Take(i) ? errors[size_t(i)] : app->m_adminConnection.GetUserInfo(name, record);
        if (!read.IsOK()) {
            app->MsgRequestError(this, read.GetErrorCode(), str(319, name));
            m_bUsersIncomplete = true;
            // The rows after it are missing: the banner says where the list ends.
            SetPartlyReadNote(str(kListEndsAtUserStringId, name));
            // The groups were not read after it, whatever they show.
            ReadResult(1053, read.GetErrorCode());
            MarkNotRead(1003);
            MarkNotRead(1004);
            // A lost connection reads the whole page again next time.
            m_bReadUsers = LoadFailed();
            return false;
        }
        m_pUsers->SetItemText(row, 1, record.m_DisplayName);
        m_pUsers->SetItemText(row, 2, record.m_Email);
        m_pUsers->SetItemText(row, 3, record.m_Comment);
        m_pUsers->SetItemText(row, 4, restrictionText(record));
    }
    return true;
}

bool kestUsersGroupsPP::OnSetActive()
{
    if (!m_pUsers)
        return CPropertyPage::OnSetActive();
    CWaitCursor wait;
    SetPageModified(false);
    // Users and groups are read as one load: an offline page tries both again.
    m_bReadUsers = true;
    if (LoadPage())
        UpdateButtons();
    return CPropertyPage::OnSetActive();
}

bool kestUsersGroupsPP::OnCmdMsg(unsigned int id)
{
    if (id == kReadAgainButtonId)
        m_bReadUsers = true;
    return kestAdminPageBase::OnCmdMsg(id);
}

bool kestUsersGroupsPP::readMembers(const QString& group, QStringList& members)
{
    QStringList second;
    return KestApp()->m_adminConnection.GetGroupMembers(group, members, second) == 0;
}

void kestUsersGroupsPP::ReadPage()
{
    if (!m_pGroups)
        return;
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    m_bLoading = true;
    // However the read ends, the commands on a group follow the group box as
    // it is left: the box is filled while the page loads, which no choice
    // of the user's follows.
    const auto loaded = qScopeGuard([this] {
        m_bLoading = false;
        UpdateButtons();
    });
    SetPageModified(false);
    // Ticks not saved are dropped: a read that fails before the members are
    // shown again leaves them as the vault held them when last read.
    showReadMembers();
    m_strChosenGroup.clear();
    m_nChosenIndex = 0;
    const QString previous =
        m_pGroups->count() > 0 && m_pGroups->currentIndex() >= 0 ? m_pGroups->currentText().trimmed() : QString();
    if (std::exchange(m_bReadUsers, false)) {
        // Without the users the groups are still read and shown.
        if (!FillUserList() && (LoadFailed() || WasRead(1002))) {
            return;
        }
        m_pUsers->AutoSizeColumns(0, 9999, 0, -1);
    } else if (m_bUsersIncomplete) {
        // The user list still ends at the record that could not be read.
        MarkNotRead(1053);
    }

    // Save sends the chosen group's whole member list, built from the rows
    // checked here: the groups, users and members are read before any is
    // shown, and a failure leaves the page offline.
    m_groupNames.clear();
    if (ReadResult(1003, app->m_adminConnection.GetGroups(m_groupNames))) {
        // No group is chosen; the combo box and the members keep what they showed.
        m_groupNames.clear();
        return;
    }
    m_pGroups->clear();
    m_pGroups->addItems(m_groupNames);
    int choice = 0;
    for (int i = 0; i < m_groupNames.size(); ++i)
        if (sameNameNoCase(m_groupNames[i], previous))
            choice = i;
    if (m_pGroups->count() > 0)
        m_pGroups->setCurrentIndex(choice);
    m_nChosenIndex = qMax(0, m_pGroups->currentIndex());
    m_strChosenGroup = m_pGroups->currentIndex() >= 0 ? m_pGroups->currentText().trimmed() : QString();

    if (m_strChosenGroup.isEmpty()) {
        m_pMembers->DeleteAllItems();
        return;
    }
    CSortStringArray users;
    QStringList members, second;
    if (!WasRead(1002) || ReadResult(1002, app->m_adminConnection.GetUsers(users))) {
        m_pMembers->DeleteAllItems();
        return;
    }
    m_pMembers->setUpdatesEnabled(false);
    users.Sort(CSortStringArray::CompareCollateNoCase);
    FillListRows(m_pMembers, users, app->m_imageList1.ExtractIcon(1));
    m_readMembers.clear();
    // All users listed, none checked, when the chosen group's members did
    // not arrive; the list is then unavailable and its checks never sent.
    if (ReadResult(1004, app->m_adminConnection.GetGroupMembers(m_strChosenGroup, members, second))) {
        members.clear();
        if (LoadFailed()) {
            m_pMembers->setUpdatesEnabled(true);
            return;
        }
    }

    // Members are found through an index of the rows built once, not by a
    // search of the list per name.
    m_readMembers = members;
    const QHash<QString, int> rows = m_pMembers->ItemTextIndex();
    for (const QString& member : members)
        if (const int row = kestCListCtrl::FindInIndex(rows, member); row >= 0)
            m_pMembers->SetCheck(row, true);

    // The groups column lists every group of a user, in the server's order;
    // a group whose members cannot be read is left out quietly. Each row's
    // text is set once, after every group was read.
    QList<QStringList> groupsOfRow(m_pMembers->GetItemCount());
    const QStringList groupNames = m_groupNames;
    std::vector<QStringList> membersOf(size_t(groupNames.size()));
    kestOrderedReads reads(app->m_adminConnection, int(groupNames.size()),
                           [groupNames, &membersOf](kestAdminConnection& own, int i) {
                               QStringList& members = membersOf[size_t(i)];
                               QStringList second;
                               return own.GetGroupMembers(groupNames.at(i), members, second) == 0;
                           });
    for (int i = 0; i < groupNames.size(); ++i) {
        const QString& group = groupNames.at(i);
        const std::optional<bool> read = reads.Take(i);
        if (!(read ? *read : readMembers(group, membersOf[size_t(i)])))
            continue;
        for (const QString& member : std::as_const(membersOf[size_t(i)]))
            if (const int row = kestCListCtrl::FindInIndex(rows, member); row >= 0)
                groupsOfRow[row].append(group);
    }
    for (int row = 0; row < groupsOfRow.size(); ++row)
        if (!groupsOfRow[row].isEmpty())
            m_pMembers->SetItemText(row, 1, groupsOfRow[row].join(QStringLiteral(", ")));
    m_pMembers->AutoSizeColumns(0, 9999, 0, -1);
    m_pMembers->setUpdatesEnabled(true);
}

void kestUsersGroupsPP::showReadMembers()
{
    if (!m_pMembers)
        return;
    const QSet<QString> read(m_readMembers.cbegin(), m_readMembers.cend());
    for (int row = 0; row < m_pMembers->GetItemCount(); ++row) {
        const bool member = read.contains(m_pMembers->GetItemText(row, 0));
        if (m_pMembers->GetCheck(row) != member)
            m_pMembers->SetCheck(row, member);
    }
}

bool kestUsersGroupsPP::SaveMembership()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    if (m_strChosenGroup.isEmpty()) {
        app->MsgWarning(this, str(205));
        return false;
    }
    // A membership that was not read whole is not sent: it would drop members.
    if (!WasRead(1002) || !WasRead(1003) || !WasRead(1004)) {
        app->MsgWarning(this, str(9431));
        return false;
    }
    QStringList members;
    for (int row : m_pMembers->GetCheckedItems())
        members.append(m_pMembers->GetItemText(row, 0));
    if (const int reply = app->m_adminConnection.SetGroupMembers(m_strChosenGroup, members, QStringList())) {
        app->MsgServerError(this, reply, str(209));
        return false;
    }
    m_readMembers = members;
    SetPageModified(false);
    return true;
}

void kestUsersGroupsPP::OnGroupChanged()
{
    if (m_bLoading)
        return;
    UpdateButtons();
    const QString text = m_pGroups->currentIndex() >= 0 ? m_pGroups->currentText().trimmed() : QString();
    if (text == m_strChosenGroup)
        return;
    if (AskLeave()) {
        LoadGroups();
        return;
    }
    m_bLoading = true;
    m_pGroups->setCurrentIndex(m_nChosenIndex);
    m_bLoading = false;
}

void kestUsersGroupsPP::UpdateButtons()
{
    const bool userSelected = m_pUsers && m_pUsers->selectionModel()->hasSelection();
    for (int id : {kEditUser, kDeleteUser})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(userSelected);
    const bool groupChosen = m_pGroups && m_pGroups->currentIndex() >= 0;
    for (int id : {kRenameGroup, kDeleteGroup})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(groupChosen);
}

void kestUsersGroupsPP::OnUsersClick()
{
    UpdateButtons();
}

void kestUsersGroupsPP::OnMembersItemChanged(int item)
{
    if (m_bLoading || item < 0)
        return;
    SetPageModified(true);
}

void kestUsersGroupsPP::ToggleCheck(int item)
{
    // A double-click beside the rows names no row; it changes nothing.
    if (!m_pMembers || item < 0 || item >= m_pMembers->GetItemCount())
        return;
    m_pMembers->SetCheck(item, !m_pMembers->GetCheck(item));
    SetPageModified(true);
}

void kestUsersGroupsPP::OnMembersDblClk(int item)
{
    ToggleCheck(item);
}

void kestUsersGroupsPP::OnMembersRightClick(const QPoint& point)
{
    if (CKestServerAdminApp* app = KestApp(); app && m_pMembers && m_pMembers->GetItemCount() > 0)
        TrackContextMenu(app->m_menu131, m_pMembers, point);
}

void kestUsersGroupsPP::OnCheckAll()
{
    for (int row = 0; row < m_pMembers->GetItemCount(); ++row)
        if (!m_pMembers->GetCheck(row))
            m_pMembers->SetCheck(row, true);
}

void kestUsersGroupsPP::OnUncheckAll()
{
    for (int row = 0; row < m_pMembers->GetItemCount(); ++row)
        if (m_pMembers->GetCheck(row))
            m_pMembers->SetCheck(row, false);
}

void kestUsersGroupsPP::takeDialogValues(const kestUserDialogBase& dialog, kestUserInfo& record)
{
    record.m_Password = dialog.m_strPassword;
    record.m_DisplayName = dialog.m_strDisplayName;
    record.m_Email = dialog.m_strEmail;
    record.m_Comment = dialog.m_strComment;
    const bool restricted = dialog.m_nRestriction == 0;
    record.m_CustomPropertyString = restricted ? dialog.m_strRestriction : QString();
    record.m_CustomPropertyFilter = restricted ? dialog.m_strProperty : QString();
}

void kestUsersGroupsPP::OnAddUser()
{
    // The command ends with the groups read again.
    if (!settleMembership())
        return;
    kestAddUserDialog dialog(this);
    CKestServerAdminApp* app = KestApp();
    // A refused name brings the dialog back with everything typed, after the
    // server's reason; only a server that is gone ends the command.
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        CWaitCursor wait;
        const int reply = app->m_adminConnection.AddUser(dialog.m_strName);
        if (reply == 0)
            break;
        app->MsgServerError(this, reply, str(userNameRefused(reply) ? 195 : 196, dialog.m_strName));
        if (app->IsServerGone())
            return;
    }
    CWaitCursor wait;
    const QString name = dialog.m_strName;
    kestUserInfo record;
    if (const kestError read = app->m_adminConnection.GetUserInfo(name, record); !read.IsOK())
        app->MsgRequestError(this, read.GetErrorCode(), str(319, name));
    takeDialogValues(dialog, record);
    if (const kestError written = app->m_adminConnection.SetUserInfo(record); !written.IsOK())
        app->MsgRequestError(this, written.GetErrorCode(), str(199, name).trimmed());
    if (FillUserList())
        LoadGroups();
}

QString kestUsersGroupsPP::selectedUser() const
{
    if (!m_pUsers || m_pUsers->GetItemCount() == 0)
        return QString();
    const QModelIndexList selected = m_pUsers->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return QString();
    int firstRow = selected.first().row();
    for (const QModelIndex& index : selected)
        firstRow = qMin(firstRow, index.row());
    return m_pUsers->GetItemText(firstRow, 0);
}

void kestUsersGroupsPP::OnEditUser()
{
    const QString current = selectedUser();
    if (current.isEmpty())
        return;
    // The command ends with the groups read again; the read before it may
    // have lost the user.
    if (!settleMembership() || !holdsUser(current))
        return;

    CKestServerAdminApp* app = KestApp();
    kestUserInfo record;
    if (const kestError read = app->m_adminConnection.GetUserInfo(current, record); !read.IsOK()) {
        app->MsgRequestError(this, read.GetErrorCode(), str(319, current));
        return;
    }
    kestChgUserName dialog(this);
    dialog.m_strOldName = dialog.m_strName = current;
    dialog.m_strPassword = record.m_Password;
    dialog.m_strDisplayName = record.m_DisplayName;
    dialog.m_strEmail = record.m_Email;
    dialog.m_strComment = record.m_Comment;
    dialog.m_strRestriction = record.m_CustomPropertyString;
    dialog.m_strProperty = record.m_CustomPropertyFilter;
    bool self = current.compare(app->m_adminConnection.GetUserName(), Qt::CaseInsensitive) == 0;
    // A refused new name brings the dialog back with everything typed, as
    // for a new user; only another failure ends the command.
    QString newName;
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        newName = dialog.m_strName;
        if (newName == current)
            break;
        CWaitCursor wait;
        const int reply = app->m_adminConnection.RenameUser(current, newName);
        if (reply == 0)
            break;
        if (!userNameRefused(reply)) {
            app->MsgServerError(this, reply, str(199, newName));
            return;
        }
        app->MsgError(this, str(195, newName).trimmed());
        if (app->IsServerGone())
            return;
    }

    CWaitCursor wait;
    if (newName != current) {
        // The logged-in administrator goes on under the new name.
        if (self) {
            app->m_adminConnection.SetUserName(newName);
            app->m_connection.SetUserName(newName);
        }
        if (const kestError read = app->m_adminConnection.GetUserInfo(newName, record); !read.IsOK()) {
            app->MsgRequestError(this, read.GetErrorCode(), str(319, newName));
            return;
        }
    }
    const QString readPassword = record.m_Password;
    takeDialogValues(dialog, record);
    // The connections take a new password only once the server holds it; a
    // password left as read (or never sent by the server) is none.
    if (const kestError written = app->m_adminConnection.SetUserInfo(record); !written.IsOK()) {
        app->MsgRequestError(this, written.GetErrorCode(), str(199, newName).trimmed());
    } else if (self && dialog.m_strPassword != readPassword) {
        app->m_adminConnection.SetPassword(dialog.m_strPassword);
        app->m_connection.SetPassword(dialog.m_strPassword);
    }
    if (FillUserList())
        LoadGroups();
}

void kestUsersGroupsPP::OnDeleteUser()
{
    const QString name = selectedUser();
    if (name.isEmpty())
        return;
    CKestServerAdminApp* app = KestApp();
    // The administrator's own account, under whatever name it now has.
    if (name.compare(app->m_adminConnection.GetUserName(), Qt::CaseInsensitive) == 0) {
        app->MsgError(this, str(200));
        return;
    }
    // The command ends with the groups read again; the read before it may
    // have lost the user.
    if (!settleMembership() || !holdsUser(name))
        return;
    if (app->MsgOkCancel(this, str(201, name)) != IDOK)
        return;
    CWaitCursor wait;
    if (const int reply = app->m_adminConnection.DeleteUser(name)) {
        app->MsgServerError(this, reply, str(202));
        return;
    }
    if (FillUserList())
        LoadGroups();
}

void kestUsersGroupsPP::finishGroupChange(int reply, const QString& newName, unsigned int refusedId,
                                          unsigned int contextId, const QString& contextName)
{
    CKestServerAdminApp* app = KestApp();
    if (groupNameRefused(reply)) {
        app->MsgError(this, str(refusedId, newName));
    } else if (reply != 0) {
        app->MsgServerError(this, reply, str(contextId, contextName));
    } else {
        // The new name goes into the combo box as the choice the reload keeps.
        m_bLoading = true;
        m_pGroups->addItem(newName);
        m_pGroups->setCurrentIndex(m_pGroups->count() - 1);
        m_bLoading = false;
        LoadGroups();
        UpdateButtons();
    }
}

bool kestUsersGroupsPP::settleMembership()
{
    if (!IsPageModified())
        return true;
    if (!AskLeave())
        return false;
    // Saved or dropped: the checks show what the vault now holds. A page the
    // read left offline holds nothing a command could act on.
    LoadGroups();
    return !IsOffline();
}

bool kestUsersGroupsPP::holdsUser(const QString& name) const
{
    return !IsOffline() && WasRead(1002) && m_pUsers && m_pUsers->FindItemByText(name) >= 0;
}

bool kestUsersGroupsPP::holdsGroup(const QString& name) const
{
    // A read that failed left no group chosen; one that found the group gone
    // chose another.
    return !IsOffline() && WasRead(1003) && !name.isEmpty() && m_strChosenGroup == name;
}

void kestUsersGroupsPP::OnAddGroup()
{
    if (!settleMembership())
        return;
    kestAddGroupDialog dialog(this);
    // A refused name brings the dialog back with what was typed.
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        const QString name = dialog.m_strName;
        int reply = 0;
        {
            CWaitCursor wait;
            reply = KestApp()->m_adminConnection.AddGroup(name);
        }
        finishGroupChange(reply, name, 203, 204, name);
        if (reply == 0 || KestApp()->IsServerGone())
            return;
    }
}

void kestUsersGroupsPP::OnRenameGroup()
{
    CKestServerAdminApp* app = KestApp();
    if (m_strChosenGroup.isEmpty()) {
        app->MsgInfo(this, str(205));
        return;
    }
    const QString oldName = m_strChosenGroup;
    // The read after the membership question may have lost the group.
    if (!settleMembership() || !holdsGroup(oldName))
        return;
    kestChgGroupName dialog(this);
    dialog.m_strOldName = dialog.m_strName = oldName;
    // A refused new name brings the dialog back with what was typed.
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        const QString newName = dialog.m_strName;
        int reply = 0;
        {
            CWaitCursor wait;
            reply = app->m_adminConnection.RenameGroup(oldName, newName);
        }
        finishGroupChange(reply, newName, 210, 211, oldName);
        if (!groupNameRefused(reply) || app->IsServerGone())
            return;
    }
}

void kestUsersGroupsPP::OnDeleteGroup()
{
    CKestServerAdminApp* app = KestApp();
    if (m_strChosenGroup.isEmpty()) {
        app->MsgInfo(this, str(205));
        return;
    }
    const QString group = m_strChosenGroup;
    // The read after the membership question may have lost the group.
    if (!settleMembership() || !holdsGroup(group))
        return;
    if (app->MsgOkCancel(this, str(206, group)) != IDOK)
        return;
    CWaitCursor wait;
    if (const int reply = app->m_adminConnection.DeleteGroup(group))
        app->MsgServerError(this, reply, str(207));
    LoadGroups();
    UpdateButtons();
}
