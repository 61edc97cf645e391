/*
 * Runs the dialog that picks a source project and the target projects. The constructor routes the
 * buttons and the list's context-menu commands to the bulk check helpers; OnInitDialog fills the
 * combo and the checked list from the same entries, so a combo index is also a list row. Check
 * changes then reach onCheckChanged through the model's dataChanged signal, which keeps the source
 * unchecked and refreshes the count and the OK button. m_bBusy mutes warnings and recounts while
 * many rows change at once.
 */
#include "operations/kestCopyProjectPermissions.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestHelpOpener.h"
#include "app/kestWaitCursor.h"
#include "pages/projects/kestProjectList.h"
#include "platform/Collate.h"
#include "platform/MessageBox.h"
#include "platform/ui/CMenu.h"
#include "protocol/kestStringUtils.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QPushButton>

namespace {

constexpr unsigned int kCountStringId = 706;
constexpr unsigned int kSourceIsTargetStringId = 707;
constexpr unsigned int kListTipStringId = 708;
constexpr unsigned int kNothingChosenStringId = 710;

// Strips leading whitespace only, the indentation that shows an entry's depth; e.g. "    Docs"
// gives "Docs".
QString withoutLeadingBlanks(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

kestCopyProjectPermissions::kestCopyProjectPermissions(QWidget* parent) : CDialog(kTemplateId, parent)
{
    // The template's target list is the list control of the pages.
    kestCListCtrl::RegisterTemplateClass();
    OnCommand(kCheckAllButton, [this] { setAll(true); });
    OnCommand(kCheckAllCommand, [this] { setAll(true); });
    OnCommand(kClearAllButton, [this] { setAll(false); });
    OnCommand(kClearAllCommand, [this] { setAll(false); });
    OnCommand(kCheckMarkCommand, [this] { setMark(true); });
    OnCommand(kClearMarkCommand, [this] { setMark(false); });
    OnCommand(kCheckWithSubprojectsCommand, [this] { setWithSubprojects(true); });
    OnCommand(kClearWithSubprojectsCommand, [this] { setWithSubprojects(false); });
    OnCommand(kHelpButton, [this] { OnHelpInfo(); });
}

kestCopyProjectPermissions::~kestCopyProjectPermissions() = default;

bool kestCopyProjectPermissions::OnInitDialog()
{
    // Busy while the controls fill, so updateCount waits for the full list; the source row is
    // reset so onSourceChanged below has no earlier row to unmark.
    m_bBusy = true;
    m_nSourceRow = -1;
    CDialog::OnInitDialog();
    m_pList = GetDlgItemAs<kestCListCtrl>(kTargetList);
    m_pCombo = GetDlgItemAs<QComboBox>(kSourceCombo);

    m_pList->SetCheckBoxes(true);
    m_pList->InsertColumn(0, QString());
    m_pCombo->clear();
    m_pList->SetColorRows(true);
    // Both are built from the same nodes, so a combo index is a list row.
    const QStringList entries = kestProjectList::Entries(m_pProjects);
    for (const QString& entry : entries) {
        m_pCombo->addItem(entry);
        m_pList->InsertItem(m_pList->GetItemCount(), entry);
    }
    // An initial selection out of range leaves no source: e.g. 5 with three entries gives -1.
    m_pCombo->setCurrentIndex(
        m_nInitialSelection >= 0 && m_nInitialSelection < m_pCombo->count() ? m_nInitialSelection : -1);
    m_pList->AutoSizeColumns(0, 9999);

    m_bBusy = false;
    // Called by hand: the signals that would run them are connected only below.
    updateCount();
    onSourceChanged();
    // Connected after the preselection, which is no choice of the user's.
    connect(m_pCombo, &QComboBox::currentIndexChanged, this, [this] { onSourceChanged(); });
    connect(m_pList->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // An empty roles list means any data may have changed and is treated as a check
                // change; every row of the range is handled.
                if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
                    return;
                for (int row = from.row(); row <= to.row(); ++row)
                    onCheckChanged(row);
            });
    connect(m_pList, &kestCListCtrl::ItemRightClicked, this, &kestCopyProjectPermissions::OnListRightClick);
    if (m_pList->GetItemCount() > 0)
        m_pList->setToolTip(CKestServerAdminApp::LoadString(kListTipStringId));
    return true;
}

void kestCopyProjectPermissions::onSourceChanged()
{
    kestWaitCursor wait;
    // Item data 1 marks the source row and 0 clears it, the old one first, so at most one row is
    // marked.
    if (m_nSourceRow >= 0)
        m_pList->SetItemData(m_nSourceRow, 0);
    m_nSourceRow = m_pCombo->currentIndex();
    if (m_nSourceRow < 0)
        return;
    m_pList->SetItemData(m_nSourceRow, 1);
    m_pList->viewport()->update();
    if (m_pList->GetCheck(m_nSourceRow)) {
        // If this change raises dataChanged, onCheckChanged sees the source unchecked and only
        // recounts.
        m_pList->SetCheck(m_nSourceRow, false);
        KestApp()->MsgInfo(this, CKestServerAdminApp::LoadString(kSourceIsTargetStringId));
    }
}

void kestCopyProjectPermissions::onCheckChanged(int row)
{
    // Reached for every row of a dataChanged range; a checked source is unchecked at once. While
    // busy the notice is skipped, as when setAll(true) checks every row, the source among them.
    if (row == m_nSourceRow && m_pList->GetCheck(row)) {
        m_pList->SetCheck(row, false);
        if (!m_bBusy)
            KestApp()->MsgInfo(this, CKestServerAdminApp::LoadString(kSourceIsTargetStringId));
    }
    updateCount();
}

void kestCopyProjectPermissions::updateCount()
{
    if (m_bBusy)
        return;
    kestWaitCursor wait;
    const int checked = m_pList->GetCheckedCount();
    SetDlgItemText(kCountText, FormatString(CKestServerAdminApp::LoadString(kCountStringId), checked,
                                            m_pList->GetItemCount()));
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(checked > 0);
}

void kestCopyProjectPermissions::setAll(bool check)
{
    {
        kestWaitCursor wait;
        m_bBusy = true;
        // Rows already in the wanted state are not set again; the single recount comes after.
        for (int row = 0; row < m_pList->GetItemCount(); ++row)
            if (m_pList->GetCheck(row) != check)
                m_pList->SetCheck(row, check);
        m_bBusy = false;
    }
    updateCount();
}

void kestCopyProjectPermissions::setMark(bool check)
{
    // Only the selection mark is changed; with none (-1) nothing happens.
    const int mark = m_pList->GetSelectionMark();
    if (mark >= 0)
        m_pList->SetCheck(mark, check);
}

void kestCopyProjectPermissions::setWithSubprojects(bool check)
{
    const int mark = m_pList->GetSelectionMark();
    if (mark < 0)
        return;
    m_pList->SetCheck(mark, check);
    // The rows indented deeper than the marked one, directly below it.
    const QString text = m_pList->GetItemText(mark, 0);
    // E.g. a marked row with 2 leading blanks gives a six-blank prefix; rows below change until
    // one whose first six characters differ, a sibling or a row further up.
    const qsizetype blanks = text.size() - withoutLeadingBlanks(text).size();
    const QString childPrefix(4 + blanks, QLatin1Char(' '));
    for (int row = mark + 1; row < m_pList->GetItemCount(); ++row) {
        const QString rowText = m_pList->GetItemText(row, 0);
        if (Collate(QStringView(rowText).left(childPrefix.size()), childPrefix) != 0)
            break;
        m_pList->SetCheck(row, check);
    }
}

void kestCopyProjectPermissions::OnListRightClick(int item, const QPoint& globalPos)
{
    if (m_pList->GetItemCount() == 0)
        return;
    // The clicked row becomes current before the menu opens; a click beside the rows keeps the
    // current one. Only a nonzero command is dispatched.
    if (item >= 0)
        m_pList->setCurrentIndex(m_pList->model()->index(item, 0));
    CMenu& menu = KestApp()->m_menu172;
    if (!menu.IsLoaded())
        menu.LoadMenu(kMenuId);
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    if (const unsigned int command = m_pList->TrackMenu(*popup, globalPos))
        OnCmdMsg(command);
}

void kestCopyProjectPermissions::OnOK()
{
    // Rebuilt on each OK, so a refused attempt leaves no stale targets; with no source or no
    // checked target the error shows and the dialog stays open.
    m_strTargetProjects.clear();
    if (m_pCombo->currentIndex() >= 0) {
        m_strSourceProject = withoutLeadingBlanks(m_pCombo->currentText());
        for (int row = 0; row < m_pList->GetItemCount(); ++row)
            if (m_pList->GetCheck(row))
                m_strTargetProjects.append(withoutLeadingBlanks(m_pList->GetItemText(row, 0)));
        if (!m_strTargetProjects.isEmpty()) {
            EndDialog(IDOK);
            return;
        }
    }
    KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kNothingChosenStringId));
}

bool kestCopyProjectPermissions::OnHelpInfo()
{
    KestApp()->ShowHelp(kHelpId, HELP_CONTEXT, false);
    return true;
}
