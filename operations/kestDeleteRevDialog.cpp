/*
 * Runs the dialog that deletes or restores revisions of a project: it reads the revision scheme
 * and revision data over the admin connection, shows each revision in one of two lists according
 * to the mode and filter, and keeps each row's check box, its selection and the revision's
 * m_Checked and m_Selected flags in step. Rows carry raw pointers to kestDeleteRevItem objects
 * held by the model, and lists are emptied with m_bClearing set so the signal handlers ignore the
 * removed rows. OK groups checked rows into per-document batches and sends them from a worker
 * thread, which reports back through queued calls to onBatchDone and onRunEnded on the GUI thread.
 */
#include "operations/kestDeleteRevDialog.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestHelpOpener.h"
#include "app/kestWaitCursor.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestGlobalSettings.h"
#include "model/kestStatusRule.h"
#include "operations/kestDeleteRevCListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestReplyCodes.h"
#include "protocol/kestStringUtils.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace {

// String table ids, turned into text by deleteRevText through CKestServerAdminApp::LoadString.
enum : unsigned int
{
    kDrSchemeFailedText = 176,
    kDrMissingFoldersText = 349,
    kDrDeleteTitleText = 385,
    kDrRestoreTitleText = 386,
    kDrDocumentHeading = 393,
    kDrDocText2Heading = 394,
    kDrDocText3Heading = 395,
    kDrDocText4Heading = 396,
    kDrDateHeading = 397,
    kDrRevisionHeading = 398,
    kDrStateHeading = 399,
    kDrArchiveFolderText = 411,
    kDrDeleteFailedText = 412,
    kDrRestoreFailedText = 413,
    kDrDeleteButtonText = 440,
    kDrRestoreButtonText = 441,
    kDrProjectText = 481,
    kDrReadingText = 486,
    kDrReadyText = 487,
    kDrDeletedProgressText = 488,
    kDrRestoredProgressText = 489,
    kDrFillingText = 490,
    kDrCloseText = 500,
    kDrStopText = 501,
    kDrDeletedStateText = 502,
    kDrDeleteCountLabel = 523,
    kDrRestoreCountLabel = 524,
    kDrDeleteAgeLabel = 525,
    kDrRestoreAgeLabel = 526,
    kDrMalformedDataText = 793,
    kDrReadFailedText = 9253,
    kDrReadFailedStatus = 9254,
};

// The server could not reach the vault's archive folder.
constexpr int kDrArchiveFolderUnusable = 851;
// The layouts of the two lists are kept apart.
constexpr int kDrDeleteLayoutId = 726;
constexpr int kDrRestoreLayoutId = 729;
// Sort keys are the first characters of a cell.
constexpr qsizetype kDrSortKeyLength = 1023;

QString deleteRevText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

// The edits of the criteria in the order the modes keep their texts, with
// their spin buttons.
constexpr std::array<int, 4> kDrCriteriaEdits = {kestDeleteRev::kAgeEdit, kestDeleteRev::kPrimaryCountEdit,
                                                 kestDeleteRev::kSecondaryCountEdit,
                                                 kestDeleteRev::kTertiaryCountEdit};
// Indexed in step with kDrCriteriaEdits: entry i of each array names the edit and the scroll bar
// of one criterion, the age first.
constexpr std::array<int, 4> kDrCriteriaSpins = {
    kestDeleteRevDialog::kAgeSpin, kestDeleteRevDialog::kPrimarySpin, kestDeleteRevDialog::kSecondarySpin,
    kestDeleteRevDialog::kTertiarySpin};

// Every control that could change the lists or the model while a run lasts.
constexpr std::array<int, 20> kDrRunLockedControls = {
    kestDeleteRevDialog::kSelectAll,        kestDeleteRevDialog::kClearAll,
    kestDeleteRevDialog::kSelectByAge,      kestDeleteRevDialog::kSelectByCount,
    kestDeleteRevDialog::kDeleteList,       kestDeleteRevDialog::kRestoreList,
    kestDeleteRevDialog::kFilterAll,        kestDeleteRevDialog::kFilterSelected,
    kestDeleteRevDialog::kFilterRestorable, kestDeleteRev::kPrimaryCountEdit,
    kestDeleteRev::kSecondaryCountEdit,     kestDeleteRev::kTertiaryCountEdit,
    kestDeleteRevDialog::kPrimarySpin,      kestDeleteRevDialog::kSecondarySpin,
    kestDeleteRevDialog::kTertiarySpin,     kestDeleteRev::kAgeEdit,
    kestDeleteRevDialog::kAgeSpin,          kestDeleteRevDialog::kRestoreMode,
    kestDeleteRevDialog::kDeleteMode,       IDOK};

// The item data of a row is the kestDeleteRevItem pointer stored by addRevisionRow.
kestDeleteRevItem* rowRevision(const kestDeleteRevCListCtrl* list, int row)
{
    return reinterpret_cast<kestDeleteRevItem*>(list->GetItemData(row));
}

} // namespace

kestDeleteRevDialog::kestDeleteRevDialog(QWidget* parent) : CResizingDialog(IDD, parent)
{
    // Registered before the dialog's controls are created, so OnInitDialog can fetch both lists as
    // kestDeleteRevCListCtrl.
    kestDeleteRevCListCtrl::RegisterTemplateClass();
    // The lists and their frame stretch with the dialog, the status line stretches across and
    // moves down, and the buttons keep to the lower right corner.
    for (int id : {int(kDeleteList), int(kRestoreList), int(kListFrame)})
        SetControlAnchor(id, ANCHOR_SIZE_X | ANCHOR_SIZE_Y);
    SetControlAnchor(kStatusLine, ANCHOR_SIZE_X | ANCHOR_MOVE_Y);
    for (int id : {int(IDOK), int(IDCANCEL), int(kHelp)})
        SetControlAnchor(id, ANCHOR_MOVE_X | ANCHOR_MOVE_Y);

    // A click on the mode already shown changes nothing: it would hand one
    // mode's criteria to the other.
    OnCommand(kDeleteMode, [this] {
        if (m_nMode != deleteMode)
            SetDeleteMode();
        updateRadioButtons();
    });
    OnCommand(kRestoreMode, [this] {
        if (m_nMode != restoreMode)
            SetRestoreMode();
        updateRadioButtons();
    });
    OnCommand(kFilterAll, [this] { SetFilter(filterAll); });
    OnCommand(kFilterRestorable, [this] { SetFilter(filterRestorable); });
    OnCommand(kFilterSelected, [this] { SetFilter(filterSelected); });
    OnCommand(kSelectByAge, [this] {
        // RefreshLists(false) rebuilds and re-sorts the rows from the model without reading the
        // server, so the rows show the selection just changed.
        SelectByCriteria(currentList(), true, false);
        RefreshLists(false);
    });
    OnCommand(kSelectByCount, [this] {
        SelectByCriteria(currentList(), true, true);
        RefreshLists(false);
    });
    OnCommand(kSelectAll, [this] {
        SelectAllRevisions(currentList(), true);
        RefreshLists(false);
    });
    OnCommand(kClearAll, [this] {
        SelectAllRevisions(currentList(), false);
        RefreshLists(false);
    });
    OnCommand(kHelp, [this] { OnHelpInfo(); });
}

kestDeleteRevDialog::~kestDeleteRevDialog()
{
    // m_bStop ends the worker's loop before its next batch, and m_bAbandon is the predicate handed
    // to the worker's Socket::WaiterScope; both are set before the join.
    m_bStop = true;
    m_bAbandon = true;
    joinWorker();
    // The rows point into the model, which goes first; the lists go after.
    m_bClearing = true;
}

QString kestDeleteRevDialog::GetCriterionText(int editId) const
{
    return GetDlgItemText(editId);
}

bool kestDeleteRevDialog::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    // A missing list closes the dialog at once; the rest of the dialog uses m_pList without null
    // checks.
    m_pList[deleteList] = GetDlgItemAs<kestDeleteRevCListCtrl>(kDeleteList);
    m_pList[restoreList] = GetDlgItemAs<kestDeleteRevCListCtrl>(kRestoreList);
    for (List which : {deleteList, restoreList}) {
        if (!m_pList[which]) {
            EndDialog(IDCANCEL);
            return true;
        }
        setupListColumns(which);
    }
    for (int id : {kPrimaryCountEdit, kSecondaryCountEdit, kTertiaryCountEdit})
        SetDlgItemText(id, QStringLiteral("0"));
    SetDlgItemText(kAgeEdit, QString());
    for (std::size_t i = 0; i < kDrCriteriaSpins.size(); ++i) {
        auto* spin = GetDlgItemAs<QScrollBar>(kDrCriteriaSpins[i]);
        if (!spin)
            continue;
        spin->setRange(0, kSpinMax);
        spin->setSingleStep(1);
        spin->setValue(0);
        // Up counts up, as a spin button does.
        spin->setInvertedAppearance(true);
        // Each scroll bar acts as the spin button of the edit at the same index: every move writes
        // its position into that edit as a decimal number.
        const int edit = kDrCriteriaEdits[i];
        connect(spin, &QScrollBar::valueChanged, this,
                [this, edit](int position) { SetDlgItemText(edit, QString::number(position)); });
    }
    // The saved criteria of each mode: delete mode starts at all zeros, restore mode starts its
    // age at kSpinMax; applyMode swaps them in and out of the edits.
    m_deleteTexts = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    m_restoreTexts = {QString::number(kSpinMax), QStringLiteral("0"), QStringLiteral("0"),
                      QStringLiteral("0")};

    // Read before any list is filled; a non-zero result is a server error code passed to
    // MsgServerError.
    const int result = ReadRevisionScheme(KestApp()->m_adminConnection);
    if (result != 0) {
        // Without the scheme the revisions cannot be numbered: nothing to offer.
        KestApp()->MsgServerError(this, result, deleteRevText(kDrSchemeFailedText));
        EndDialog(IDCANCEL);
        return true;
    }
    SetDeleteMode();
    updateRadioButtons();
    // This first fill uses whatever the model holds; the revisions are read after the first paint.
    SetFilter(filterAll);
    ShowStatus(kDrReadyText);
    return true;
}

void kestDeleteRevDialog::paintEvent(QPaintEvent* event)
{
    CResizingDialog::paintEvent(event);
    // Only the first paint schedules the read, and the queued call runs after this paint has
    // returned.
    if (!m_bFirstPaint)
        return;
    m_bFirstPaint = false;
    // The blocking request waits until the dialog is on screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_bLoaded)
                return;
            m_bLoaded = true;
            RefreshLists(true);
        },
        Qt::QueuedConnection);
}

void kestDeleteRevDialog::setupListColumns(List which)
{
    kestDeleteRevCListCtrl* list = m_pList[which];
    // Six columns in both lists and a seventh state column in the restore list, in the same order
    // as the texts built in addRevisionRow.
    list->DeleteAllItems();
    list->SetCheckBoxes(true);
    const unsigned int headings[] = {kDrDocumentHeading, kDrRevisionHeading, kDrDocText2Heading,
                                     kDrDocText3Heading, kDrDocText4Heading, kDrDateHeading};
    for (unsigned int heading : headings)
        list->InsertColumn(list->GetColumnCount(), deleteRevText(heading));
    if (which == restoreList)
        list->InsertColumn(list->GetColumnCount(), deleteRevText(kDrStateHeading));

    connect(list->model(), &QAbstractItemModel::dataChanged, this,
            [this, which](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // An empty roles list means any role may have changed, so it is treated as a
                // possible check change; other role changes are ignored.
                if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
                    return;
                for (int row = from.row(); row <= to.row(); ++row)
                    onCheckChanged(which, row);
            });
    // Selection ranges are expanded row by row, top to bottom, each passed with whether it became
    // selected or deselected.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, which](const QItemSelection& selected, const QItemSelection& deselected) {
                for (const QItemSelectionRange& range : selected)
                    for (int row = range.top(); row <= range.bottom(); ++row)
                        onSelectionChanged(which, row, true);
                for (const QItemSelectionRange& range : deselected)
                    for (int row = range.top(); row <= range.bottom(); ++row)
                        onSelectionChanged(which, row, false);
            });
    connect(list->header(), &QHeaderView::sectionClicked, this,
            [this, which](int column) { OnColumnClick(which, column); });
}

int kestDeleteRevDialog::RefreshLists(bool fetch, bool keepOrder)
{
    // The wait cursor is held for the whole refresh, the blocking read included.
    kestWaitCursor wait;
    if (fetch) {
        ShowStatus(kDrReadingText);
        const kestError error = ReadRevisionData(KestApp()->m_adminConnection);
        if (!error.IsOK()) {
            if (GetDocuments().isEmpty()) {
                // A broken answer takes the model with it: no row may keep
                // pointing into it.
                fillList(deleteList);
                fillList(restoreList);
            }
            // A failed read is said, never shown as a project without revisions.
            if (error.GetErrorCode() == kMalformedRevisionData)
                KestApp()->MsgError(this, deleteRevText(kDrMalformedDataText));
            else
                KestApp()->MsgServerError(this, error.GetErrorCode(), deleteRevText(kDrReadFailedText));
            ShowStatus(kDrReadFailedStatus);
            // Returns 0 after a failed read and 1 otherwise; after a failure the lists are rebuilt
            // only when the model holds no documents.
            return 0;
        }
        ShowStatus(kDrReadyText);
    }
    // Repaints of both lists stay off through filling and sorting and come back on below.
    for (kestDeleteRevCListCtrl* list : m_pList)
        list->setUpdatesEnabled(false);
    ShowStatus(kDrFillingText);
    // Set before fillList, whose LoadColumnLayout then reads the layout kept for that list.
    m_pList[deleteList]->SetSettingsId(kDrDeleteLayoutId);
    m_pList[restoreList]->SetSettingsId(kDrRestoreLayoutId);
    fillList(deleteList);
    fillList(restoreList);
    // Without keepOrder the rows are re-sorted by each list's sort column; with it they keep the
    // model's order from fillList.
    if (!keepOrder) {
        sortList(deleteList);
        sortList(restoreList);
    }
    for (kestDeleteRevCListCtrl* list : m_pList)
        list->setUpdatesEnabled(true);
    ShowStatus(kDrReadyText);
    UpdateOkButton();
    return 1;
}

void kestDeleteRevDialog::fillList(List which)
{
    kestDeleteRevCListCtrl* list = m_pList[which];
    // m_bClearing makes onCheckChanged and onSelectionChanged ignore the signals of the rows being
    // removed, so no revision flag changes.
    m_bClearing = true;
    list->DeleteAllItems();
    m_bClearing = false;
    // Restarted at zero: selectAddedRows selects rows whose revisions are selected, and the
    // selection handler checks them, which adds one per row back through onCheckChanged.
    setCheckedCount(which, 0);
    int index = 0;
    // Rows are added in the model's document order, so a document's revisions sit together until a
    // sort by another column.
    for (kestDeleteDocItem* document : GetDocuments())
        for (kestDeleteRevItem* rev : std::as_const(document->m_Revisions))
            addRevisionRow(which, index++, rev);
    selectAddedRows(which);
    list->AutoSizeColumns(0, 9999);
    list->LoadColumnLayout();
}

int kestDeleteRevDialog::addRevisionRow(List which, int index, kestDeleteRevItem* rev)
{
    // A revision is added only when it belongs to this list and passes the filter; the Restorable
    // filter applies only to the restore list. -1 means the revision was skipped.
    if (!IsInList(*rev, which))
        return -1;
    if (which == restoreList && m_nFilter == filterRestorable &&
        rev->m_State != kestDeleteRevItem::stateRestorable)
        return -1;
    if (m_nFilter == filterSelected && !rev->m_Selected)
        return -1;
    kestDeleteRevCListCtrl* list = m_pList[which];
    QStringList texts{rev->m_pDoc->m_Text1, rev->m_Name,       rev->m_pDoc->m_Text2, rev->m_pDoc->m_Text3,
                      rev->m_pDoc->m_Text4, rev->m_DateText};
    if (which == restoreList)
        texts.append(rev->m_StateText);
    const int row = list->InsertItem(index, texts, reinterpret_cast<qintptr>(rev));
    if (row < 0)
        return -1;
    if (rev->m_State == kestDeleteRevItem::stateArchived)
        list->SetRowTextColor(row, kestDeleteRevCListCtrl::ArchivedRowColor());
    // Selection is deferred to selectAddedRows so the added rows are selected in one call after
    // all inserts.
    if (rev->m_Selected)
        m_rowsToSelect[which].push_back(row);
    return row;
}

void kestDeleteRevDialog::sortList(List which)
{
    kestDeleteRevCListCtrl* list = m_pList[which];
    setCheckedCount(which, 0);
    const int column = list->GetSortColumn();
    struct Row
    {
        QString key;
        kestDeleteRevItem* rev;
    };
    std::vector<Row> rows;
    rows.reserve(std::size_t(list->GetItemCount()));
    for (int row = 0; row < list->GetItemCount(); ++row)
        rows.push_back({list->GetItemText(row, column).left(kDrSortKeyLength), rowRevision(list, row)});
    // A case-insensitive stable sort keeps equal keys in their present order; descending is that
    // result reversed. Example: keys b, A, a sort to A, a, b and descending gives b, a, A.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.key.compare(b.key, Qt::CaseInsensitive) < 0;
    });
    if (list->IsSortDescending(column))
        std::reverse(rows.begin(), rows.end());
    // Rebuilt as in fillList; the checks come back through selectAddedRows, and the count was
    // reset above.
    m_bClearing = true;
    list->DeleteAllItems();
    m_bClearing = false;
    int index = 0;
    for (const Row& row : rows)
        addRevisionRow(which, index++, row.rev);
    selectAddedRows(which);
}

void kestDeleteRevDialog::selectAddedRows(List which)
{
    // One selection of whole runs of rows: selecting row by row costs a
    // look through every earlier range each time.
    kestDeleteRevCListCtrl* list = m_pList[which];
    const QAbstractItemModel* model = list->model();
    const int lastColumn = model->columnCount() - 1;
    QItemSelection selection;
    std::vector<int>& rows = m_rowsToSelect[which];
    // Consecutive row numbers are merged into one range. Example: rows 2, 3, 4, 7 give the ranges
    // 2 to 4 and 7 to 7, each from column 0 to the last column.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        selection.append(
            QItemSelectionRange(model->index(rows[i], 0), model->index(rows[end - 1], lastColumn)));
        i = end;
    }
    // Cleared so the next fill or sort starts with no pending rows.
    rows.clear();
    if (!selection.isEmpty())
        list->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void kestDeleteRevDialog::OnColumnClick(List which, int column)
{
    kestWaitCursor wait;
    kestDeleteRevCListCtrl* list = m_pList[which];
    list->setUpdatesEnabled(false);
    // SetSortColumn flips the column's direction, so a repeated click on a header reverses the
    // order.
    list->SetSortColumn(column);
    sortList(which);
    list->setUpdatesEnabled(true);
    // sortList resets and rebuilds the checked count, so the OK button is brought up to date.
    UpdateOkButton();
}

void kestDeleteRevDialog::onCheckChanged(List which, int row)
{
    if (m_bClearing)
        return;
    kestDeleteRevCListCtrl* list = m_pList[which];
    kestDeleteRevItem* rev = rowRevision(list, row);
    // A row without a revision pointer is ignored.
    if (!rev)
        return;
    const bool checked = list->GetCheck(row);
    // Unchecking an archived row here raises this handler again with checked false, which returns
    // at once, so neither m_Checked nor the count changes.
    if (which == restoreList && rev->m_State == kestDeleteRevItem::stateArchived) {
        // An archived revision cannot be restored: its box never stays set.
        if (checked)
            list->SetCheck(row, false);
        return;
    }
    // Checking a row selects it and unchecking deselects it; m_bFollowing keeps onSelectionChanged
    // from writing the check back.
    rev->m_Checked = checked;
    // A check that follows the selection need not select the row again.
    if (!m_bFollowing) {
        m_bFollowing = true;
        list->SetItemSelected(row, checked);
        m_bFollowing = false;
    }
    // The count moves by one per change; setCheckedCount keeps it at zero or above.
    setCheckedCount(which, m_nChecked[which] + (checked ? 1 : -1));
    UpdateOkButton();
}

void kestDeleteRevDialog::onSelectionChanged(List which, int row, bool selected)
{
    if (m_bClearing)
        return;
    kestDeleteRevCListCtrl* list = m_pList[which];
    kestDeleteRevItem* rev = rowRevision(list, row);
    if (!rev)
        return;
    rev->m_Selected = selected;
    // The selection drives the check unless the change came from a check; the SetCheck raises
    // onCheckChanged, which updates m_Checked and the count without selecting again.
    if (!m_bFollowing && list->GetCheck(row) != selected) {
        m_bFollowing = true;
        list->SetCheck(row, selected);
        m_bFollowing = false;
    }
}

void kestDeleteRevDialog::setCheckedCount(List which, int count)
{
    // Example: a count of -1 is stored as 0.
    m_nChecked[which] = std::max(0, count);
}

void kestDeleteRevDialog::UpdateOkButton()
{
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(!m_bRunning.load() && m_nChecked[currentList()] > 0);
}

void kestDeleteRevDialog::updateRadioButtons()
{
    CheckDlgButton(kFilterAll, m_nFilter == filterAll);
    CheckDlgButton(kFilterRestorable, m_nFilter == filterRestorable);
    CheckDlgButton(kFilterSelected, m_nFilter == filterSelected);
    CheckDlgButton(kDeleteMode, m_nMode == deleteMode);
    CheckDlgButton(kRestoreMode, m_nMode == restoreMode);
}

std::array<QString, 4> kestDeleteRevDialog::takeCriteria() const
{
    std::array<QString, 4> texts;
    // The texts come in the order age, primary, secondary, tertiary, the order the saved mode
    // arrays keep.
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = GetDlgItemText(kDrCriteriaEdits[i]);
    return texts;
}

void kestDeleteRevDialog::putCriteria(const std::array<QString, 4>& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SetDlgItemText(kDrCriteriaEdits[i], texts[i]);
        if (auto* spin = GetDlgItemAs<QScrollBar>(kDrCriteriaSpins[i])) {
            const QSignalBlocker quiet(spin);
            // The blocker keeps valueChanged from writing the bar's position back into the edit;
            // the value is held to 0 through kSpinMax, so a text below zero puts the bar at 0
            // while the edit keeps its text.
            spin->setValue(int(qBound(qint64(0), qint64(kestRuleDecimalValue(texts[i])), qint64(kSpinMax))));
        }
    }
}

void kestDeleteRevDialog::applyMode(Mode mode)
{
    m_nMode = mode;
    updateRadioButtons();
    // The edits still hold the criteria of the mode being left, so they are saved into the other
    // mode's array before the new mode's texts are put in.
    const std::array<QString, 4> current = takeCriteria();
    const bool deleting = mode == deleteMode;
    // Leaving restore mode keeps its earlier age when the age edit is empty. Example: at start the
    // edits hold an empty age and three zeros, so restore keeps kSpinMax as its age and takes
    // zeros for the counts.
    if (deleting) {
        const QString age = m_restoreTexts[0];
        m_restoreTexts = current;
        if (current[0].isEmpty())
            m_restoreTexts[0] = age;
    } else {
        m_deleteTexts = current;
    }
    // The title is the mode's title, seven spaces, the project label, a colon and the project
    // name.
    setWindowTitle(deleteRevText(deleting ? kDrDeleteTitleText : kDrRestoreTitleText) +
                   QString(7, QLatin1Char(' ')) + deleteRevText(kDrProjectText) + QStringLiteral(": ") +
                   GetProjectName());
    m_pList[deleteList]->setVisible(deleting);
    m_pList[restoreList]->setVisible(!deleting);
    // The Restorable filter is offered only in restore mode, the only mode where addRevisionRow
    // applies it.
    if (QWidget* restorable = GetDlgItem(kFilterRestorable))
        restorable->setEnabled(!deleting);
    SetDlgItemText(IDOK, deleteRevText(deleting ? kDrDeleteButtonText : kDrRestoreButtonText));
    const QString countLabel = deleteRevText(deleting ? kDrDeleteCountLabel : kDrRestoreCountLabel);
    // All three count labels take the same text.
    for (int id : {int(kPrimaryLabel), int(kTertiaryLabel), int(kSecondaryLabel)})
        SetDlgItemText(id, countLabel);
    SetDlgItemText(kAgeLabel, deleteRevText(deleting ? kDrDeleteAgeLabel : kDrRestoreAgeLabel));
    putCriteria(deleting ? m_deleteTexts : m_restoreTexts);
    // Each list keeps its own checked count, so the OK state must be rechecked after a mode
    // change.
    UpdateOkButton();
}

void kestDeleteRevDialog::SetDeleteMode()
{
    applyMode(deleteMode);
}

void kestDeleteRevDialog::SetRestoreMode()
{
    applyMode(restoreMode);
}

void kestDeleteRevDialog::SetFilter(int filter)
{
    m_nFilter = filter;
    updateRadioButtons();
    // The lists are refiltered from the model without a server read.
    RefreshLists(false);
}

void kestDeleteRevDialog::ShowStatus(unsigned int stringId, int done, int total)
{
    QWidget* status = GetDlgItem(kStatusLine);
    if (!status)
        return;
    if (status->isHidden())
        status->show();
    // Only the two progress strings take the done and total numbers through FormatString.
    const bool progress = stringId == kDrDeletedProgressText || stringId == kDrRestoredProgressText;
    SetDlgItemText(kStatusLine,
                   progress ? FormatString(deleteRevText(stringId), done, total) : deleteRevText(stringId));
}

bool kestDeleteRevDialog::OnHelpInfo()
{
    KestApp()->ShowHelp(int(IDD), HELP_CONTEXT, false);
    return true;
}

// --- the run

bool kestDeleteRevDialog::nextBatch(List which, int* row, Batch* batch) const
{
    const kestDeleteRevCListCtrl* list = m_pList[which];
    const int rows = list->GetItemCount();
    while (*row < rows) {
        // A document's rows follow one another; sorted by another column,
        // one document may give several batches.
        const QString document = list->GetItemText(*row, 0);
        QStringList names;
        std::vector<kestDeleteRevItem*> revisions;
        int at = *row;
        // Walks one run of rows with the same column 0 text, collecting the column 1 text and the
        // revision of each checked row; at ends one past the run. Example: rows A, A, B with the
        // first and third checked give a batch for A, then a batch for B, then false.
        for (; at < rows; ++at) {
            if (list->GetCheck(at)) {
                names << list->GetItemText(at, 1);
                revisions.push_back(rowRevision(list, at));
            }
            if (at + 1 >= rows || list->GetItemText(at + 1, 0) != document) {
                ++at;
                break;
            }
        }
        *row = at;
        if (!names.isEmpty()) {
            // Example: two checked revisions r1 and r2 of document D give the texts D, 2, r1, r2.
            batch->texts = QStringList{document, QString::number(names.size())} + names;
            batch->revisions = std::move(revisions);
            return true;
        }
    }
    return false;
}

void kestDeleteRevDialog::OnOK()
{
    // A second OK during a run is ignored; a finished worker is joined before m_worker is
    // reassigned, because assigning to a joinable std::thread terminates the program.
    if (m_bRunning.load())
        return;
    joinWorker();
    m_bStop = false;
    const List which = currentList();
    m_batches.clear();
    QList<QStringList> texts;
    int row = 0;
    Batch batch;
    // Texts and batches are appended together, so index i of the texts and of m_batches name the
    // same batch when onBatchDone(i) arrives; batch is reset after each move.
    while (nextBatch(which, &row, &batch)) {
        texts.append(batch.texts);
        m_batches.push_back(std::move(batch));
        batch = Batch();
    }
    m_nRunMode = m_nMode;
    m_nDone = 0;
    // The total is the checked count of the list, which is the number of revisions the batches
    // carry.
    m_nTotal = m_nChecked[which];
    // The heading of the missing folders message; onBatchDone appends one folder per line.
    m_strMissing = deleteRevText(kDrMissingFoldersText);
    m_bMissing = false;
    m_strRunProject = GetProjectName();
    m_strArchiveFolderText = deleteRevText(kDrArchiveFolderText);
    m_strFailedText = deleteRevText(m_nRunMode == deleteMode ? kDrDeleteFailedText : kDrRestoreFailedText);

    // Cancel becomes Stop for the run; onRunEnded gives it back its close text.
    SetDlgItemText(IDCANCEL, deleteRevText(kDrStopText));
    m_bRunning = true;
    enableControls(false);
    ShowStatus(m_nRunMode == deleteMode ? kDrDeletedProgressText : kDrRestoredProgressText, 0, m_nTotal);
    // The texts are copied into the thread; m_batches stays with the GUI thread.
    m_worker = std::thread(&kestDeleteRevDialog::runBatches, this, texts, Mode(m_nRunMode));
}

void kestDeleteRevDialog::runBatches(QList<QStringList> batches, Mode mode)
{
    // The texts and the project were taken before the start: nothing here
    // reads the dialog but its flags.
    kestAdminConnection& connection = KestApp()->m_adminConnection;
    QString failure;
    {
        // The waiter scope lasts for the whole loop and is closed before the final queued call.
        Socket::WaiterScope abandon([this] { return m_bAbandon.load(); });
        for (qsizetype i = 0; i < batches.size(); ++i) {
            // The stop flag is read only between batches.
            if (m_bStop.load())
                break;
            kestDeleteRevInfo info;
            info.m_Project = m_strRunProject;
            (mode == deleteMode ? info.m_ArchiveData : info.m_RestoreData) = batches[i];
            kestError error;
            // Any exception counts as a communication error and ends the run with the failure
            // text.
            try {
                error = mode == deleteMode ? connection.DeleteRev(info) : connection.RestoreRev(info);
            } catch (...) {
                error = kestError(kestReplyCodes::kCommunication);
            }
            if (error.IsOK()) {
                // The missing folders are captured by value, since info is destroyed at the end of
                // this pass.
                QMetaObject::invokeMethod(
                    this, [this, i, missing = info.m_MissingDirs] { onBatchDone(i, missing); },
                    Qt::QueuedConnection);
                continue;
            }
            // For the archive folder error the folder name is read from the global settings; if
            // that read fails the name is left empty.
            if (error.GetErrorCode() == kDrArchiveFolderUnusable) {
                kestGlobalSettings settings;
                QString folder;
                if (connection.GetGlobalSettings(settings) == 0)
                    folder = settings.m_ArchiveDirectory;
                failure = FormatString(m_strArchiveFolderText, folder);
            } else {
                failure = m_strFailedText;
            }
            break;
        }
    }
    // Always queued once at the end, also after a stop or with no batches; an empty failure means
    // no batch failed.
    QMetaObject::invokeMethod(
        this, [this, failure] { onRunEnded(failure); }, Qt::QueuedConnection);
}

void kestDeleteRevDialog::onBatchDone(qsizetype batch, const QStringList& missing)
{
    // An index outside m_batches is ignored.
    if (batch < 0 || std::size_t(batch) >= m_batches.size())
        return;
    const QString deletedText = deleteRevText(kDrDeletedStateText);
    // Each revision flips between active and restorable; any other state is kept, and only the
    // change to restorable sets the state text.
    for (kestDeleteRevItem* rev : m_batches[std::size_t(batch)].revisions) {
        if (rev->m_State == kestDeleteRevItem::stateActive) {
            rev->m_State = kestDeleteRevItem::stateRestorable;
            rev->m_StateText = deletedText;
        } else if (rev->m_State == kestDeleteRevItem::stateRestorable) {
            rev->m_State = kestDeleteRevItem::stateActive;
        }
    }
    // Progress counts revisions, not batches.
    m_nDone += int(m_batches[std::size_t(batch)].revisions.size());
    ShowStatus(m_nRunMode == deleteMode ? kDrDeletedProgressText : kDrRestoredProgressText, m_nDone,
               m_nTotal);
    // Each missing folder takes its own line, and m_bMissing makes onRunEnded show the message.
    for (const QString& folder : missing) {
        m_strMissing += folder + QLatin1Char('\n');
        m_bMissing = true;
    }
}

void kestDeleteRevDialog::onRunEnded(const QString& failure)
{
    // The queued call is the worker's last act, so the join waits only for the thread to return.
    joinWorker();
    if (failure.isEmpty()) {
        RefreshLists(false);
        ShowStatus(kDrReadyText);
    } else {
        KestApp()->MsgError(this, failure);
        // The batches accepted before the failure are applied: the lists
        // show them where they are now, and the status keeps the progress.
        const QString progress = GetDlgItemText(kStatusLine);
        RefreshLists(false);
        SetDlgItemText(kStatusLine, progress);
    }
    if (m_bMissing)
        KestApp()->MsgError(this, m_strMissing);
    // The batches are dropped after the lists have been rebuilt; only then are the controls
    // enabled again.
    m_batches.clear();
    m_bRunning = false;
    enableControls(true);
    SetDlgItemText(IDCANCEL, deleteRevText(kDrCloseText));
}

void kestDeleteRevDialog::enableControls(bool enable)
{
    // The Restorable filter comes back only in restore mode, and OK is left to UpdateOkButton so
    // it also needs checked rows.
    for (int id : kDrRunLockedControls) {
        QWidget* control = GetDlgItem(id);
        if (!control)
            continue;
        if (id == kFilterRestorable)
            control->setEnabled(enable && m_nMode == restoreMode);
        else if (id != IDOK)
            control->setEnabled(enable);
    }
    if (enable)
        UpdateOkButton();
    else if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(false);
}

void kestDeleteRevDialog::joinWorker()
{
    // The joinable check lets this be called with no worker or after an earlier join.
    if (m_worker.joinable())
        m_worker.join();
}

void kestDeleteRevDialog::OnCancel()
{
    // During a run Cancel only asks the worker to stop; the dialog stays open.
    if (m_bRunning.load()) {
        // The batch under way is finished; the run ends after it.
        m_bStop = true;
        return;
    }
    joinWorker();
    // The lists are emptied under m_bClearing before FreeRevisionData, so no row holds a pointer
    // into the freed revision data.
    m_bClearing = true;
    for (kestDeleteRevCListCtrl* list : m_pList)
        if (list)
            list->DeleteAllItems();
    m_bClearing = false;
    FreeRevisionData();
    EndDialog(IDCANCEL);
}
