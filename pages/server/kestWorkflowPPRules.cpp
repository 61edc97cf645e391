// The rule controls of the workflow page: they always show the selected
// status, and every change goes straight into its edit record.

#include "pages/server/kestWorkflowPP.h"

#include "app/CKestServerAdminApp.h"
#include "platform/ui/ElidedLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

namespace {
// The four allow check boxes, indexed by the flag that OnAllowClicked receives and that
// record->allow uses, so a position in this array ties a box to its flag.
const int kAllowIds[4] = {1128, 1130, 1131, 1132};
constexpr int kSubsequent = 1298;
} // namespace

void kestWorkflowPP::FillOwnerCombo(const QString& name)
{
    // The first two entries are fixed texts, followed by the users; index 0 is the default, and
    // OnOwnerChanged stores an empty owner for it.
    m_pOwnerCombo->clear();
    m_pOwnerCombo->addItem(CKestServerAdminApp::LoadString(269));
    m_pOwnerCombo->addItem(CKestServerAdminApp::LoadString(268));
    m_pOwnerCombo->addItems(m_users);
    m_pOwnerCombo->setCurrentIndex(0);
    // The name is matched case-blind through MatchFixedString; an unknown name leaves index 0
    // selected.
    if (!name.isEmpty())
        if (const int found = m_pOwnerCombo->findText(name, Qt::MatchFixedString); found >= 0)
            m_pOwnerCombo->setCurrentIndex(found);
}

void kestWorkflowPP::RefreshStatusControls()
{
    if (!m_pStatuses)
        return;
    m_bLoading = true;
    const int selected = GetSelectedStatus();
    QString label = CKestServerAdminApp::LoadString(275);
    m_pOwnerCombo->setCurrentIndex(0);
    m_pCheckInCombo->setCurrentIndex(0);
    m_pOtherRevsCombo->setCurrentIndex(0);
    for (int id : kAllowIds)
        setChecked(id, false);
    setChecked(kSubsequent, false);
    // Taken after the resets and restored to false at the end if it was clear, so showing a status
    // never counts as an edit, even when setting the controls marks the page.
    const bool wasModified = IsPageModified();

    kestStatusEditRecord* record = GetRecord(selected);
    // With no selected status every rule control is disabled, and the label keeps the default
    // text.
    if (!record) {
        enable({1116, 1217, 1128, 1130, 1131, 1132, 1121, kSubsequent, 1113, 1040, 1114, 1461, 1539, 1545, 1546,
                1547, 1548, 1549, 1540},
               false);
    } else {
        label = m_pStatuses->item(selected)->text();
        enable({1113, 1461, 1116, 1539, 1545, 1546, 1547, 1548, 1549, 1128, 1130, 1131, 1132, 1121, kSubsequent},
               true);
        // 1040 is enabled only when a status follows and 1114 only when one precedes; with three
        // statuses and index 1 selected, both are enabled.
        enable({1040}, selected < m_pStatuses->count() - 1);
        enable({1114}, selected > 0);
        // These two follow check box 1134 rather than the selection.
        enable({1540, 1217}, checked(1134));
        if (!record->owner.isEmpty())
            if (const int found = m_pOwnerCombo->findText(record->owner, Qt::MatchFixedString); found >= 0)
                m_pOwnerCombo->setCurrentIndex(found);
        m_access.ShowRecord(record);
        showAccessMarks();
        for (int flag = 0; flag < 4; ++flag)
            setChecked(kAllowIds[flag], record->allow[flag] != 0);
        // The box is the inverse of the stored flag: it is checked when subsequentAllowed is 0.
        setChecked(kSubsequent, record->subsequentAllowed == 0);
        // A later status that refuses the change back holds this one too.
        for (int later = selected + 1; later < int(m_records.size()); ++later) {
            // For example, with statuses 0 to 3, index 2 selected and status 3 at 0, the box is
            // forced checked and disabled.
            if (m_records[later]->subsequentAllowed == 0) {
                setChecked(kSubsequent, true);
                enable({kSubsequent}, false);
                break;
            }
        }
        // Choice 0 keeps the reset index 0; a positive choice selects that combo entry as it is,
        // so a stored choice is a combo index.
        if (record->checkInChoice > 0)
            m_pCheckInCombo->setCurrentIndex(record->checkInChoice);
        if (record->otherRevsChoice > 0)
            m_pOtherRevsCombo->setCurrentIndex(record->otherRevsChoice);
    }
    // A status name may be as long as a name field takes: it is elided
    // rather than widening the page, and with it the sheet.
    SetElidedText(GetDlgItemAs<QLabel>(1539), CKestServerAdminApp::LoadString(102).arg(label));
    m_bLoading = false;
    if (!wasModified)
        SetPageModified(false);
}

void kestWorkflowPP::OnOwnerChanged()
{
    SetPageModified(true);
    if (kestStatusEditRecord* record = selectedRecord())
        record->owner = m_pOwnerCombo->currentIndex() > 0 ? m_pOwnerCombo->currentText() : QString();
}

void kestWorkflowPP::OnCheckInStatusChanged()
{
    SetPageModified(true);
    if (kestStatusEditRecord* record = selectedRecord())
        record->checkInChoice = qMax(0, m_pCheckInCombo->currentIndex());
}

void kestWorkflowPP::OnOtherRevsStatusChanged()
{
    SetPageModified(true);
    kestStatusEditRecord* record = selectedRecord();
    // Here -1 leaves the stored choice unchanged instead.
    if (record && m_pOtherRevsCombo->currentIndex() >= 0)
        record->otherRevsChoice = m_pOtherRevsCombo->currentIndex();
}

void kestWorkflowPP::OnAllowClicked(int flag)
{
    SetPageModified(true);
    if (kestStatusEditRecord* record = selectedRecord())
        record->allow[flag] = checked(kAllowIds[flag]) ? 1 : 0;
}

void kestWorkflowPP::OnSubsequentClicked()
{
    SetPageModified(true);
    // The page is marked modified even when no status is selected.
    const int selected = GetSelectedStatus();
    kestStatusEditRecord* record = GetRecord(selected);
    if (!record)
        return;
    // A status that refuses the change back makes every earlier one refuse it.
    if (checked(kSubsequent)) {
        // For example, checking the box with index 2 selected sets 0 on statuses 0, 1 and 2;
        // unchecking sets only the selected one back to 1, and the earlier ones keep 0.
        for (int position = 0; position <= selected; ++position)
            m_records[position]->subsequentAllowed = 0;
    } else {
        record->subsequentAllowed = 1;
    }
}
