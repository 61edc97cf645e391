/*
 * The workflow page of the server admin program: it reads the vault's status workflow, checks that
 * the projects can be read, reads the users, groups and global check-in settings, and shows the
 * statuses in a list and in two status combos. Each status gets a kestStatusEditRecord owned by
 * m_records, kept in the same order as the list rows. OnInitDialog finds the controls and connects
 * them before the first load, and ReadPage rebuilds everything from the server. SaveWorkflow sends
 * the whole workflow, then the two check-in options if they were read. m_bLoading holds off the
 * check-in handlers during a load, and m_bSelecting holds off the refresh on row changes the code
 * makes itself.
 */
#include "pages/server/kestWorkflowPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestStatusInfo.h"
#include "platform/CSortStringArray.h"
#include "platform/ui/CWaitCursor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QStringListModel>

namespace {

// Ids of the controls this file handles by name; the other ids appear as plain numbers.
enum : int
{
    kStatusList = 1119,
    kWorkflowOn = 1133,
    kActiveBit1 = 1584,
    kActiveBit2 = 1585,
    kSecurity = 1134,
    kOwnerChange = 1126,
    kAdminChange = 1127,
    kOnlyAdmins = 1551,
    kAllowOnCheckIn = 1536,
    kApplyChosen = 1560,
    kValidateChosen = 1561,
    kCheckInText = 1549,
    kWorkflowAdminName = 1235,
    kAddStatus = 1112,
    kRemoveStatus = 1113,
    kMoveUp = 1114,
    kMoveDown = 1040,
};

// Shorthand for a string the application loads by id.
QString wfText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

} // namespace

kestWorkflowPP::kestWorkflowPP() : kestAdminPageBase(IDD, 1118, {1117, 1123}, 1122)
{
    SetReloadOnActivate();
    // The workflow and the projects are what the page is; without the users
    // and groups the names to choose from are unavailable (what the rules
    // name stays as read), and without the global settings the check-in
    // options are unavailable and left as they are in the vault.
    DeclareReads({
        {1047, 264, ReadNeed::Required, {}},
        {1034, 141, ReadNeed::Required, {}},
        {1002, 143, ReadNeed::Optional, {1120, 1116, 1217}},
        {1003, 142, ReadNeed::Optional, {1120, 1116, 1217}},
        {1035, 185, ReadNeed::Optional, {kAllowOnCheckIn, kApplyChosen, kValidateChosen}},
    });
    OnCommand(kWorkflowOn, [this] { EnableWorkflowControls(); });
    OnCommand(kSecurity, [this] {
        SetPageModified(true);
        enable({1540, 1217}, checked(kSecurity));
    });
    // These five check boxes only mark the page modified; their states are read when the workflow
    // is saved.
    for (int id : {kOwnerChange, kActiveBit2, kActiveBit1, kAdminChange, kOnlyAdmins})
        OnCommand(unsigned(id), [this] { SetPageModified(true); });
    OnCommand(kAllowOnCheckIn, [this] { onCheckInAllowClicked(); });
    // The two check-in choices work as a pair: a click on either sets the other to the opposite
    // state.
    OnCommand(kApplyChosen, [this] { onCheckInChoiceClicked(kApplyChosen, kValidateChosen); });
    OnCommand(kValidateChosen, [this] { onCheckInChoiceClicked(kValidateChosen, kApplyChosen); });
    // The four allow buttons share one handler, each with its index captured, so a click on 1130
    // calls OnAllowClicked(1).
    const int allowIds[4] = {1128, 1130, 1131, 1132};
    for (int flag = 0; flag < 4; ++flag)
        OnCommand(unsigned(allowIds[flag]), [this, flag] { OnAllowClicked(flag); });
    OnCommand(1298, [this] { OnSubsequentClicked(); });
    OnCommand(kAddStatus, [this] { OnAddStatus(); });
    OnCommand(kRemoveStatus, [this] { OnRemoveStatus(); });
    OnCommand(kMoveUp, [this] { OnMoveStatusUp(); });
    OnCommand(kMoveDown, [this] { OnMoveStatusDown(); });
    OnCommand(32780, [this] { OnMarkRead(); });
    OnCommand(32781, [this] { OnMarkWrite(); });
    OnCommand(32782, [this] { OnClearMark(); });
    OnCommand(32783, [this] { OnMarkAllRead(); });
    OnCommand(32784, [this] { OnMarkAllWrite(); });
    OnCommand(32785, [this] { OnClearAllMarks(); });
}

kestWorkflowPP::~kestWorkflowPP() = default;

// False when the control is missing or is not a button.
bool kestWorkflowPP::checked(int id) const
{
    auto* button = GetDlgItemAs<QAbstractButton>(id);
    return button && button->isChecked();
}

// Does nothing when the control is missing or is not a button.
void kestWorkflowPP::setChecked(int id, bool on)
{
    if (auto* button = GetDlgItemAs<QAbstractButton>(id))
        button->setChecked(on);
}

// Ids with no control are skipped.
void kestWorkflowPP::enable(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
}

// Null for any position outside the records, including the -1 of no selection, so selectedRecord
// returns null when no row is current.
kestStatusEditRecord* kestWorkflowPP::GetRecord(int position) const
{
    return position >= 0 && position < int(m_records.size()) ? m_records[position].get() : nullptr;
}

// -1 when the list is missing or has no current row.
int kestWorkflowPP::GetSelectedStatus() const
{
    return m_pStatuses ? m_pStatuses->currentRow() : -1;
}

kestStatusEditRecord* kestWorkflowPP::selectedRecord() const
{
    return GetRecord(GetSelectedStatus());
}

// m_bSelecting keeps the currentRowChanged handler from refreshing, so the caller decides when to
// refresh. A position past the end clears the selection: position 5 in a list of three rows gives
// row -1.
void kestWorkflowPP::SelectStatus(int position)
{
    m_bSelecting = true;
    if (position >= 0 && position < m_pStatuses->count())
        m_pStatuses->setCurrentRow(position);
    else
        m_pStatuses->setCurrentRow(-1);
    m_bSelecting = false;
}

// The row texts in list order, used at save once statuses were added, removed or moved.
QStringList kestWorkflowPP::statusNames() const
{
    QStringList names;
    for (int i = 0; i < m_pStatuses->count(); ++i)
        names.append(m_pStatuses->item(i)->text());
    return names;
}

// The pointers do not own anything; the records stay owned by m_records.
QList<kestStatusEditRecord*> kestWorkflowPP::recordPointers() const
{
    QList<kestStatusEditRecord*> records;
    for (const auto& record : m_records)
        records.append(record.get());
    return records;
}

bool kestWorkflowPP::OnInitDialog()
{
    // m_bLoading stays set while the base class sets up the dialog, so the check-in handlers do
    // nothing if they fire during setup.
    m_bLoading = true;
    CKestServerAdminApp* app = KestApp();
    m_strAdminName = app ? app->m_strAdminUser : QString();
    CPropertyPage::OnInitDialog();
    SetDlgItemText(kWorkflowAdminName, m_strAdminName);
    m_pStatuses = GetDlgItemAs<QListWidget>(kStatusList);
    m_pCheckInCombo = GetDlgItemAs<QComboBox>(1121);
    m_pOtherRevsCombo = GetDlgItemAs<QComboBox>(1461);
    m_pOwnerCombo = GetDlgItemAs<QComboBox>(1116);
    m_pSpecificUserCombo = GetDlgItemAs<QComboBox>(1120);
    m_pAccess = GetDlgItemAs<kestCListCtrl>(1217);
    // Without every control the page stays empty: nothing is connected and no load runs.
    if (!m_pStatuses || !m_pCheckInCombo || !m_pOtherRevsCombo || !m_pOwnerCombo || !m_pSpecificUserCombo ||
        !m_pAccess) {
        m_bLoading = false;
        return true;
    }
    // The status combos hold plain texts: a workflow's names go in as one
    // list, not as an item object per status in each combo.
    for (QComboBox* combo : {m_pCheckInCombo, m_pOtherRevsCombo})
        combo->setModel(new QStringListModel(combo));
    // Selections made under m_bSelecting, during a load or by SelectStatus, skip the refresh.
    connect(m_pStatuses, &QListWidget::currentRowChanged, this, [this] {
        if (!m_bSelecting)
            RefreshStatusControls();
    });
    // Only the administrator's own choices count as edits.
    connect(m_pOwnerCombo, &QComboBox::activated, this, [this] { OnOwnerChanged(); });
    connect(m_pCheckInCombo, &QComboBox::activated, this, [this] { OnCheckInStatusChanged(); });
    connect(m_pOtherRevsCombo, &QComboBox::activated, this, [this] { OnOtherRevsStatusChanged(); });
    connect(m_pSpecificUserCombo, &QComboBox::activated, this, [this] { SetPageModified(true); });

    // The access list: read, write, name, groups; rows never show selected.
    m_pAccess->SetColorRows(true);
    m_pAccess->setSelectionMode(QAbstractItemView::NoSelection);
    m_pAccess->InsertColumn(0, wfText(464), -1);
    m_pAccess->InsertColumn(1, wfText(462), -1);
    m_pAccess->InsertColumn(2, wfText(461), -1);
    m_pAccess->InsertColumn(3, wfText(465), -1);
    // The display order differs from the insert order: logical column 1 is shown first, then 2, 0
    // and 3.
    m_pAccess->SetColumnOrderArray({1, 2, 0, 3});
    m_pAccess->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pAccess->installEventFilter(this);
    connect(m_pAccess, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { OnAccessListClick(index.row(), index.column()); });
    connect(m_pAccess, &QWidget::customContextMenuRequested, this, &kestWorkflowPP::OnAccessListRightClick);

    // Two captions for the check-in option: index 1 is shown while the validate choice is checked,
    // index 0 otherwise.
    m_strCheckInText[0] = wfText(697);
    m_strCheckInText[1] = wfText(698);
    LoadWorkflow();
    return true;
}

// Fixed entries come before the status names: five in the check-in combo and one in the other
// combo. After a load, the status at list row p is index p+5 in the first combo and p+1 in the
// second.
void kestWorkflowPP::resetStatusCombos()
{
    m_pCheckInCombo->clear();
    for (unsigned int id : {269u, 533u, 534u, 535u, 536u})
        m_pCheckInCombo->addItem(wfText(id));
    m_pOtherRevsCombo->clear();
    m_pOtherRevsCombo->addItem(wfText(269));
}

// The name goes into all three widgets, so they keep the same order.
void kestWorkflowPP::appendStatusName(const QString& name)
{
    m_pCheckInCombo->addItem(name);
    m_pOtherRevsCombo->addItem(name);
    m_pStatuses->addItem(name);
}

void kestWorkflowPP::appendStatusNames(const QStringList& names)
{
    // One call per widget with its painting held, however many statuses.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pCheckInCombo, m_pOtherRevsCombo, m_pStatuses})
        widget->setUpdatesEnabled(false);
    for (QComboBox* combo : {m_pCheckInCombo, m_pOtherRevsCombo}) {
        auto* texts = static_cast<QStringListModel*>(combo->model());
        // The names are added after the fixed entries that resetStatusCombos left in the model.
        texts->setStringList(texts->stringList() + names);
    }
    m_pStatuses->addItems(names);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pCheckInCombo, m_pOtherRevsCombo, m_pStatuses})
        widget->setUpdatesEnabled(true);
}

void kestWorkflowPP::ReadPage()
{
    if (!m_pStatuses)
        return;
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    // Every return below clears m_bLoading again.
    m_bLoading = true;

    // Every list the page shows is read before any is shown, so a failed
    // read leaves the page as it was, offline; Save sends the whole workflow.
    kestStatusInfo workflow;
    // ReadResult returns true when the read failed; the page then keeps what it showed.
    if (ReadResult(1047, app->m_adminConnection.GetStatusInfo(workflow))) {
        m_bLoading = false;
        return;
    }
    // The page needs only to know that the projects can be read.
    kestProjects projects;
    const int projectsReply = app->m_adminConnection.GetProjects(projects);
    // Only the reply matters here, so the list is freed at once; a reply of 304 counts as a
    // successful read.
    kestProjects::DeleteList(projects);
    if (ReadResult(1034, projectsReply == 304 ? 0 : projectsReply)) {
        m_bLoading = false;
        return;
    }
    CSortStringArray users;
    CSortStringArray groups;
    // A failed optional read leaves the names empty, and the load goes on.
    if (ReadResult(1002, app->m_adminConnection.GetUsers(users)))
        users.clear();
    // Groups are asked for only while the load has not failed.
    if (!LoadFailed() && ReadResult(1003, app->m_adminConnection.GetGroups(groups)))
        groups.clear();
    if (LoadFailed()) {
        m_bLoading = false;
        return;
    }
    const bool namesRead = WasRead(1002) && WasRead(1003);
    // With either list missing, the access data keeps the entries that do not appear in the lists
    // shown.
    m_access.SetKeepUnlisted(!namesRead);
    users.Sort(CSortStringArray::CompareCollateNoCase);
    groups.Sort(CSortStringArray::CompareCollateNoCase);

    // qMax turns "no row" into row 0: with no selection before the reload, the first status is
    // selected after it.
    const int remembered = qMax(0, GetSelectedStatus());
    m_records.clear();
    // The rows go away under m_bSelecting so no refresh runs against the records just cleared.
    m_bSelecting = true;
    m_pStatuses->clear();
    m_bSelecting = false;
    resetStatusCombos();

    QStringList names;
    names.reserve(workflow.GetItemCount());
    m_records.reserve(size_t(workflow.GetItemCount()));
    workflow.ResetIterator();
    // All names are collected first, so kestStatusPositions is built from the full list before any
    // record is made from it.
    while (const kestStatusItem* item = workflow.GetNext())
        names.append(item->GetValue());
    const QString anyOwner = wfText(268);
    const kestStatusPositions positions(names);
    for (int position = 0; position < workflow.GetItemCount(); ++position) {
        // Kept by the edit record: an unchanged status is saved as it came.
        std::shared_ptr<kestStatusItem> item = workflow.GetSharedItem(position);
        // The item's own iterator starts from the beginning before FromRules reads it.
        item->ResetIterator();
        m_records.push_back(
            std::make_unique<kestStatusEditRecord>(kestStatusEditRecord::FromRules(*item, positions, anyOwner)));
        // The kept item also identifies the record in m_readOrder.
        m_records.back()->read = std::move(item);
    }
    appendStatusNames(names);
    SelectStatus(remembered);
    // These two snapshots let SaveWorkflow tell whether any status was added, removed or moved.
    m_readNames = names;
    m_readOrder.clear();
    for (const auto& record : m_records)
        m_readOrder.push_back(record->read.get());

    m_users = users;
    m_groups = groups;
    LoadGroupMembers();

    FillOwnerCombo(QString());
    FillAccessList();
    m_pCheckInCombo->setCurrentIndex(0);
    m_pOtherRevsCombo->setCurrentIndex(0);

    setChecked(kOwnerChange, workflow.m_OwnerChange);
    setChecked(kActiveBit2, workflow.m_ActiveBit2);
    setChecked(kAdminChange, workflow.m_AdminChange);
    const QString specific = workflow.m_SpecificUserChange ? workflow.GetSpecificUser() : QString();
    setChecked(kOnlyAdmins, workflow.m_OnlyAdminsChangePrevRevs);
    m_pSpecificUserCombo->clear();
    // The first entry uses the same text as anyOwner; at save, index 0 means no single changer.
    m_pSpecificUserCombo->addItem(wfText(268));
    m_pSpecificUserCombo->addItems(m_users);
    m_pSpecificUserCombo->addItems(m_groups);
    m_pSpecificUserCombo->setCurrentIndex(0);
    if (!specific.isEmpty()) {
        // The match ignores case. When the names were read and the user or group is not among
        // them, the combo stays at index 0, and a save writes no specific user.
        int found = m_pSpecificUserCombo->findText(specific, Qt::MatchFixedString);
        // Without the names the one the workflow holds is still its choice,
        // so the workflow goes back with it.
        if (found < 0 && !namesRead) {
            m_pSpecificUserCombo->addItem(specific);
            found = m_pSpecificUserCombo->count() - 1;
        }
        if (found >= 0)
            m_pSpecificUserCombo->setCurrentIndex(found);
    }

    // These defaults stay in place when the global settings cannot be read; both choices stay
    // disabled.
    setChecked(kAllowOnCheckIn, false);
    setChecked(kApplyChosen, true);
    setChecked(kValidateChosen, false);
    enable({kApplyChosen, kValidateChosen}, false);
    kestGlobalSettings settings;
    if (!ReadResult(1035, app->m_adminConnection.GetGlobalSettings(settings))) {
        setChecked(kAllowOnCheckIn, settings.m_AllowStatusChangeOnCheckIn != 0);
        if (settings.m_AllowStatusChangeOnCheckIn) {
            enable({kApplyChosen, kValidateChosen}, true);
            if (settings.m_ValidateRevisionUsingSelectedStatusOnCheckIn) {
                setChecked(kApplyChosen, false);
                setChecked(kValidateChosen, true);
            }
        }
    }

    // EnableWorkflowControls marks the page modified, so SetPageModified(false) has to come after
    // it.
    RefreshStatusControls();
    m_bLoading = false;
    UpdateCheckInOptionText();
    setChecked(kWorkflowOn, workflow.m_Active);
    setChecked(kSecurity, workflow.m_SecurityEnabled);
    setChecked(kActiveBit1, workflow.m_ActiveBit1);
    EnableWorkflowControls();
    SetPageModified(false);
}

bool kestWorkflowPP::SaveWorkflow()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    kestStatusInfo workflow;
    // No status added, removed or moved since the load: the names are those
    // read, and a status nobody edited costs no comparison of names.
    bool asRead = m_records.size() == m_readOrder.size();
    for (size_t i = 0; asRead && i < m_records.size(); ++i)
        asRead = m_records[i]->read.get() == m_readOrder[i];
    const QStringList names = asRead ? m_readNames : statusNames();
    const QString anyOwner = wfText(268);
    workflow.ReserveItems(int(m_records.size()));
    for (int position = 0; position < int(m_records.size()); ++position)
        m_records[position]->AppendStatus(workflow, position, names, anyOwner, asRead);
    workflow.m_Active = checked(kWorkflowOn);
    workflow.m_SecurityEnabled = checked(kSecurity);
    workflow.m_ActiveBit1 = checked(kActiveBit1);
    workflow.m_OwnerChange = checked(kOwnerChange);
    workflow.m_ActiveBit2 = checked(kActiveBit2);
    workflow.m_AdminChange = checked(kAdminChange);
    // The one changer is what the combo shows: its first entry is nobody,
    // also when the workflow named a user or group that is gone.
    workflow.SetSpecificUserChange(false);
    workflow.SetSpecificUser(QString());
    if (m_pSpecificUserCombo->currentIndex() > 0) {
        workflow.SetSpecificUserChange(true);
        workflow.SetSpecificUser(m_pSpecificUserCombo->currentText());
    }
    workflow.SetOnlyAdminsChangePrevRevs(checked(kOnlyAdmins));
    // On failure the page stays modified and nothing else is written.
    if (const int reply = app->m_adminConnection.SetStatusInfo(workflow)) {
        app->MsgServerError(this, reply, wfText(267));
        return false;
    }
    // Check-in options that were not read are not written either.
    if (!WasRead(1035)) {
        SetPageModified(false);
        return true;
    }
    kestGlobalSettings settings;
    // The settings are read again just before writing, so only the two check-in fields change, and
    // every other setting is sent back as the server holds it.
    if (const int reply = app->m_adminConnection.GetGlobalSettings(settings)) {
        app->MsgServerError(this, reply, wfText(185));
        return false;
    }
    settings.m_AllowStatusChangeOnCheckIn = checked(kAllowOnCheckIn) ? 1 : 0;
    settings.m_ValidateRevisionUsingSelectedStatusOnCheckIn = checked(kValidateChosen) ? 1 : 0;
    if (const int reply = app->m_adminConnection.SetGlobalSettings(settings)) {
        app->MsgServerError(this, reply, wfText(189));
        return false;
    }
    SetPageModified(false);
    return true;
}

// The two choices can be used only while changes at check-in are allowed.
void kestWorkflowPP::onCheckInAllowClicked()
{
    if (m_bLoading)
        return;
    enable({kApplyChosen, kValidateChosen}, checked(kAllowOnCheckIn));
    SetPageModified(true);
}

void kestWorkflowPP::onCheckInChoiceClicked(int clicked, int other)
{
    if (m_bLoading)
        return;
    // Exactly one of the pair stays checked. If a click leaves "apply" unchecked, "validate"
    // becomes checked, and the caption follows.
    setChecked(other, !checked(clicked));
    UpdateCheckInOptionText();
    SetPageModified(true);
}

void kestWorkflowPP::UpdateCheckInOptionText()
{
    SetDlgItemText(kCheckInText, m_strCheckInText[checked(kValidateChosen) ? 1 : 0]);
}

void kestWorkflowPP::EnableWorkflowControls()
{
    // This runs during a load as well; ReadPage clears the modified mark afterwards.
    SetPageModified(true);
    if (!checked(kWorkflowOn)) {
        // kWorkflowOn is not in this list, so the workflow can still be switched back on.
        enable({1541, 1542, 1543, 1550, 1544, 1539, 1545, 1546, 1547, 1548, 1549, 1540, kAllowOnCheckIn,
                kApplyChosen, kValidateChosen, kSecurity, kActiveBit1, kAddStatus, kRemoveStatus, kMoveUp, kMoveDown,
                kStatusList, kOwnerChange, kActiveBit2, kAdminChange, 1120, kOnlyAdmins, 1217, 1116, 1128, 1130, 1131,
                1132, 1121, 1298, 1461},
               false);
        return;
    }
    enable({1541, 1542, 1543, 1550, 1544, kAllowOnCheckIn, kSecurity, kActiveBit1, kAddStatus}, true);
    enable({kApplyChosen, kValidateChosen}, checked(kAllowOnCheckIn));
    const int selected = GetSelectedStatus();
    // The per-status controls need a selected row. With three statuses and row 2 selected, move
    // down is disabled and move up is enabled.
    if (selected < 0) {
        enable({kRemoveStatus, kMoveUp, kMoveDown, 1539, 1545, 1546, 1547, 1548, 1549, 1540}, false);
    } else {
        enable({kRemoveStatus, 1539, 1545, 1546, 1547, 1548, 1549, 1540}, true);
        enable({kMoveDown}, selected < m_pStatuses->count() - 1);
        enable({kMoveUp}, selected > 0);
    }
    enable({kStatusList, kOwnerChange, kActiveBit2, kAdminChange, 1120, kOnlyAdmins}, true);
    RefreshStatusControls();
}
