// The status list of the workflow page: add, remove and move statuses,
// keeping the list, both status combos and every stored reference in step.

#include "pages/server/kestWorkflowPP.h"

#include "app/CKestServerAdminApp.h"
#include "pages/server/kestAddStatusDialog.h"
#include "platform/CSortStringArray.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QListWidget>

namespace {
// Status n sits at combo entry n plus this offset; the remove and move code relies on this to find
// a status's entry in each combo.
constexpr int kFirstCheckIn = kestStatusEditRecord::kFirstStatusCheckInChoice;
constexpr int kFirstOtherRevs = kestStatusEditRecord::kFirstStatusOtherRevsChoice;
} // namespace

void kestWorkflowPP::OnAddStatus()
{
    kestAddStatusDialog dialog(this);
    QString name;
    // A name the workflow already has brings the dialog back with it, after the reason.
    for (bool taken = true; taken;) {
        // Cancelling in any round leaves the workflow unchanged.
        if (dialog.DoModal() != IDOK)
            return;
        name = dialog.m_strName;
        taken = false;
        for (int i = 0; i < m_pStatuses->count() && !taken; ++i) {
            const QString entry = m_pStatuses->item(i)->text();
            // Names are compared collated and case-blind, so a name that differs only in case
            // counts as taken.
            taken = CSortStringArray::CompareCollateNoCase(&entry, &name) == 0;
            if (taken)
                KestApp()->MsgError(this, CKestServerAdminApp::LoadString(158).arg(entry));
        }
    }
    m_bSelecting = true;
    appendStatusName(name);
    m_bSelecting = false;
    // A default record is appended so that m_records keeps one record per list row, at the same
    // position.
    m_records.push_back(std::make_unique<kestStatusEditRecord>());
    SelectStatus(m_pStatuses->count() - 1);
    RefreshStatusControls();
    SetPageModified(true);
}

void kestWorkflowPP::OnRemoveStatus()
{
    CKestServerAdminApp* app = KestApp();
    const int n = GetSelectedStatus();
    // A missing selection or an empty choice in either combo stops the removal with a warning
    // before anything changes.
    if (n < 0 || m_pCheckInCombo->currentIndex() < 0 || m_pOtherRevsCombo->currentIndex() < 0) {
        app->MsgWarning(this, CKestServerAdminApp::LoadString(258));
        return;
    }
    const QString name = m_pStatuses->item(n)->text();
    if (app->MsgOkCancel(this, CKestServerAdminApp::LoadString(259).arg(name)) != IDOK)
        return;

    m_bSelecting = true;
    // The record and the list row go together, keeping the two in step; the taken item is deleted
    // because takeItem hands ownership to the caller.
    m_records.erase(m_records.begin() + n);
    delete m_pStatuses->takeItem(n);
    m_bSelecting = false;
    // Selects the row that took the removed one's place, or the new last row; for example,
    // removing index 4 of five statuses selects index 3.
    SelectStatus(n < m_pStatuses->count() ? n : m_pStatuses->count() - 1);

    // Keeps each combo on the same choice: an entry after the removed one moves down by one, and
    // the removed entry itself falls back to 0; for example, with offset 2, removing status 1
    // removes entry 3 and a selection of 5 becomes 4.
    auto removeEntry = [](QComboBox* combo, int entry) {
        const int selection = combo->currentIndex();
        combo->removeItem(entry);
        combo->setCurrentIndex(selection == entry ? 0 : selection > entry ? selection - 1 : selection);
    };
    removeEntry(m_pCheckInCombo, n + kFirstCheckIn);
    removeEntry(m_pOtherRevsCombo, n + kFirstOtherRevs);
    // The remaining records are handed on in their new order, together with the removed position.
    RemoveStatusReferences(recordPointers(), n);
    RefreshStatusControls();
    SetPageModified(true);
}

void kestWorkflowPP::OnMoveStatusUp()
{
    const int n = GetSelectedStatus();
    if (n <= 0)
        return;
    const int m = n - 1;
    if (m_pCheckInCombo->currentIndex() < 0 || m_pOtherRevsCombo->currentIndex() < 0) {
        KestApp()->MsgWarning(this, CKestServerAdminApp::LoadString(258));
        return;
    }
    // The records swap first, so m_records matches the names once the texts are exchanged below.
    std::swap(m_records[n], m_records[m]);
    // Both combo selections are saved before the texts change, then mapped across the swap
    // afterwards.
    const int checkIn = m_pCheckInCombo->currentIndex();
    const int otherRevs = m_pOtherRevsCombo->currentIndex();
    // Only the two names trade places, in the list and in both combos (which
    // mirror it), so a move costs the same however long the workflow is.
    auto swapTexts = [n, m](auto text, auto setText) {
        const QString moved = text(n);
        setText(n, text(m));
        setText(m, moved);
    };
    m_bSelecting = true;
    swapTexts([this](int row) { return m_pStatuses->item(row)->text(); },
              [this](int row, const QString& name) { m_pStatuses->item(row)->setText(name); });
    for (const auto& [combo, first] : {std::pair{m_pCheckInCombo, kFirstCheckIn}, std::pair{m_pOtherRevsCombo, kFirstOtherRevs}}) {
        QComboBox* const box = combo;
        const int offset = first;
        swapTexts([box, offset](int row) { return box->itemText(row + offset); },
                  [box, offset](int row, const QString& name) { box->setItemText(row + offset, name); });
    }
    m_bSelecting = false;
    SelectStatus(m);
    // Maps a saved selection across the swap: entry first+n becomes first+m and the reverse, and
    // any other entry stays; for example, with offset 1, n 3 and m 2, 4 becomes 3, 3 becomes 4,
    // and 2 stays.
    auto swapped = [](int selection, int first, int a, int b) {
        return selection == first + a ? first + b : selection == first + b ? first + a : selection;
    };
    m_pCheckInCombo->setCurrentIndex(swapped(checkIn, kFirstCheckIn, n, m));
    m_pOtherRevsCombo->setCurrentIndex(swapped(otherRevs, kFirstOtherRevs, n, m));
    SwapStatusReferences(recordPointers(), n, m);
    RefreshStatusControls();
    SetPageModified(true);
}

void kestWorkflowPP::OnMoveStatusDown()
{
    const int n = GetSelectedStatus();
    if (n < 0 || n >= m_pStatuses->count() - 1)
        return;
    if (m_pCheckInCombo->currentIndex() < 0 || m_pOtherRevsCombo->currentIndex() < 0) {
        KestApp()->MsgWarning(this, CKestServerAdminApp::LoadString(258));
        return;
    }
    // Moving the next one up is the same exchange; the moved status stays selected.
    SelectStatus(n + 1);
    OnMoveStatusUp();
    SelectStatus(n + 1);
    // The controls are refreshed again, because OnMoveStatusUp showed the other status.
    RefreshStatusControls();
}
