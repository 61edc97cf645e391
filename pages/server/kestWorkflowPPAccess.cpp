// The access list of the workflow page: the explicit read and write marks
// of the selected status, and the marks its users inherit from groups.

#include "pages/server/kestWorkflowPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"

#include <QFontMetrics>
#include <QKeyEvent>

namespace {

// Picks one of three texts for a mark: the explicit id, the inherited id, or one shared text for
// any other mark, so the read and write columns share the lookup and differ only in their pair of
// ids.
QString markText(kestStatusAccessList::Mark mark, unsigned int explicitId, unsigned int inheritedId)
{
    switch (mark) {
    case kestStatusAccessList::Mark::Explicit:
        return CKestServerAdminApp::LoadString(explicitId);
    case kestStatusAccessList::Mark::Inherited:
        return CKestServerAdminApp::LoadString(inheritedId);
    default:
        return CKestServerAdminApp::LoadString(463);
    }
}

} // namespace

void kestWorkflowPP::LoadGroupMembers()
{
    m_groupMembers.clear();
    CKestServerAdminApp* app = KestApp();
    // Members gather in a local list and reach m_groupMembers only after every group has answered,
    // one list per group in the order of m_groups.
    QList<QStringList> lists;
    for (const QString& group : m_groups) {
        QStringList members, second;
        // Only the first member list the call fills is kept; the second output is read and then
        // dropped.
        if (const int reply = app->m_adminConnection.GetGroupMembers(group, members, second)) {
            // Without every list no group counts as having members.
            app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(208));
            return;
        }
        lists.append(members);
    }
    m_groupMembers = lists;
}

void kestWorkflowPP::FillAccessList()
{
    // The control is rebuilt to match the rows Fill produced, row for row: rows below GroupCount
    // take the group icon and the rest take the user icon.
    m_access.Fill(m_groups, m_users, m_groupMembers);
    CKestServerAdminApp* app = KestApp();
    // Without the application object both icons stay null, and no row gets an icon.
    const QIcon groupIcon = app ? app->m_imageList1.ExtractIcon(0) : QIcon();
    const QIcon userIcon = app ? app->m_imageList1.ExtractIcon(1) : QIcon();
    // Painting is held off while every row is deleted and reinserted, then turned back on at the
    // end.
    m_pAccess->setUpdatesEnabled(false);
    m_pAccess->DeleteAllItems();
    for (int row = 0; row < m_access.RowCount(); ++row) {
        m_pAccess->InsertItem(row, m_access.Name(row));
        m_pAccess->SetItemText(row, 3, m_access.GroupsText(row));
        const QIcon& icon = row < m_access.GroupCount() ? groupIcon : userIcon;
        if (!icon.isNull())
            m_pAccess->model()->setData(m_pAccess->model()->index(row, 0), icon, Qt::DecorationRole);
    }
    // The mark columns 1 and 2 and the item data are written by showAccessMarks, the same routine
    // every later status change uses.
    showAccessMarks();
    m_pAccess->AutoSizeColumns(0, 9999, 0, -1);
    // The mark columns take the widest mark, whichever status is shown later.
    const QFontMetrics metrics(m_pAccess->font());
    for (int column : {1, 2}) {
        // Each mark column becomes the larger of its autosized width and the widest of the five
        // mark texts plus 16 pixels; for example, an autosized 40 and a widest text of 70 give 86.
        int width = m_pAccess->GetColumnWidth(column);
        for (unsigned int id : {462u, 461u, 463u, 672u, 671u})
            width = qMax(width, metrics.horizontalAdvance(CKestServerAdminApp::LoadString(id)) + 16);
        m_pAccess->SetColumnWidth(column, width);
    }
    m_pAccess->setUpdatesEnabled(true);
}

void kestWorkflowPP::showAccessMarks()
{
    m_pAccess->setUpdatesEnabled(false);
    // The loop is bounded by both the access rows and the control's items, so if the two disagree
    // only the rows both have are written.
    for (int row = 0; row < m_access.RowCount() && row < m_pAccess->GetItemCount(); ++row) {
        m_pAccess->SetItemText(row, 1, markText(m_access.ReadMark(row), 462, 672));
        m_pAccess->SetItemText(row, 2, markText(m_access.WriteMark(row), 461, 671));
        m_pAccess->SetItemData(row, m_access.ItemData(row));
    }
    m_pAccess->setUpdatesEnabled(true);
}

void kestWorkflowPP::UpdateAccessMarks()
{
    // Passes the selected record, which is null when no status is selected, then redraws every row
    // from the recomputed marks.
    m_access.UpdateAccessMarks(selectedRecord());
    showAccessMarks();
}

void kestWorkflowPP::accessMarksChanged()
{
    // A side the user marked is restricted as the list shows it; the other
    // side keeps its flag, so a list it carried unseen never comes alive.
    m_access.RestrictMarkedSides(selectedRecord());
    // The order matters: the record takes the marks first, then the recompute derives the
    // inherited marks from it, and only then is the list redrawn.
    UpdateAccessMarks();
    SetPageModified(true);
}

int kestWorkflowPP::accessSelectionMark() const
{
    const QModelIndex current = m_pAccess->currentIndex();
    // Gives the row of the current index, or -1 when there is none or it lies past the access
    // rows; the shortcut and menu handlers act on this row.
    return current.isValid() && current.row() < m_access.RowCount() ? current.row() : -1;
}

void kestWorkflowPP::OnAccessListClick(int row, int column)
{
    // Only column 1 (read) and column 2 (write) toggle; a click on the name or groups column
    // changes nothing and leaves the page unmodified.
    if (row < 0 || row >= m_access.RowCount())
        return;
    if (column == 1)
        m_access.ToggleRead(row);
    else if (column == 2)
        m_access.ToggleWrite(row);
    else
        return;
    accessMarksChanged();
}

bool kestWorkflowPP::OnAccessListKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Without Control the key goes on to the list unhandled, so a plain R marks nothing.
    if (!(modifiers & Qt::ControlModifier))
        return false;
    switch (key) {
    case Qt::Key_R:
        OnMarkRead();
        return true;
    case Qt::Key_W:
        OnMarkWrite();
        return true;
    case Qt::Key_Minus:
        OnClearMark();
        return true;
    default:
        return false;
    }
}

bool kestWorkflowPP::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the access list are examined; a handled shortcut is consumed so the list
    // never sees it, and anything else goes to the base filter.
    if (watched == m_pAccess && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (OnAccessListKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return kestAdminPageBase::eventFilter(watched, event);
}

void kestWorkflowPP::OnMarkRead()
{
    // Set, like Clear, reports whether the row changed; only then are the marks applied and the
    // page modified, so repeating a mark that is already set does nothing.
    if (const int row = accessSelectionMark(); row >= 0 && m_access.SetRead(row))
        accessMarksChanged();
}

void kestWorkflowPP::OnMarkWrite()
{
    if (const int row = accessSelectionMark(); row >= 0 && m_access.SetWrite(row))
        accessMarksChanged();
}

void kestWorkflowPP::OnClearMark()
{
    if (const int row = accessSelectionMark(); row >= 0 && m_access.Clear(row))
        accessMarksChanged();
}

void kestWorkflowPP::markEveryRow(bool (kestStatusAccessList::*change)(int))
{
    bool changed = false;
    // The call comes first in the or, so every row is still changed after one returns true; for
    // example, with three rows where only row 0 changes, rows 1 and 2 are still called.
    for (int row = 0; row < m_access.RowCount(); ++row)
        changed = (m_access.*change)(row) || changed;
    // One accessMarksChanged runs for the whole pass, not one per row.
    if (changed)
        accessMarksChanged();
}

void kestWorkflowPP::OnMarkAllRead()
{
    markEveryRow(&kestStatusAccessList::SetRead);
}

void kestWorkflowPP::OnMarkAllWrite()
{
    markEveryRow(&kestStatusAccessList::SetWrite);
}

void kestWorkflowPP::OnClearAllMarks()
{
    markEveryRow(&kestStatusAccessList::Clear);
}

void kestWorkflowPP::OnAccessListRightClick(const QPoint& point)
{
    // The menu opens only when the application object exists and the list has rows.
    if (CKestServerAdminApp* app = KestApp(); app && m_access.RowCount() > 0)
        TrackContextMenu(app->m_menu161, m_pAccess, point);
}

void kestWorkflowPP::ToggleAccessCheck(int row)
{
    // Works on the control's check state, not on the access list's marks, yet still marks the page
    // modified.
    if (m_pAccess->GetItemCount() == 0 || row < 0 || row >= m_pAccess->GetItemCount())
        return;
    m_pAccess->SetCheck(row, !m_pAccess->GetCheck(row));
    SetPageModified(true);
}
