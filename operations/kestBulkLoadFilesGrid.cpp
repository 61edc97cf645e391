/*
 * Implements the bulk-load files grid, where each row's record pointer sits in the item data of
 * its name cell and the grid deletes it. Every column is reached through Column(id), so the code
 * keeps working after the user moves or hides columns. A name-to-row map answers lookups without
 * scanning rows; every path that adds, removes, moves or sorts rows keeps it in step, rebuilding
 * it with reindexNames when many rows shift. Header clicks are watched through an event filter on
 * the header viewport and become calls to SortRows, which flips the column's sort state each time.
 */
#include "operations/kestBulkLoadFilesGrid.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/CNumericEdit.h"
#include "model/kestPathNames.h"
#include "operations/kestBulkLoadFileData.h"
#include "platform/Collate.h"
#include "platform/ui/CDialog.h"

#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace bulkloadgrid {

// Header texts by column id; 0 leaves the header empty.
constexpr unsigned int kHeaders[] = {0, 0, 342, 503, 387, 388, 389, 527, 653, 390};
// Shares of the grid's width by column id; id 0 is the row-number column.
constexpr double kWidths[] = {0.08, 0.034, 0.25, 0.2, 0.2, 0.1, 0.15, 0.1, 0.15, 0.4};
// The bitmaps of the kind buttons.
constexpr unsigned int kExistingDocumentBitmap = 179;
constexpr unsigned int kNewDocumentBitmap = 178;
constexpr unsigned int kOtherKindBitmap = 183;
// Rows of documents kept without revisions: pure blue of intensity 250.
const QColor kNotRevisionManagedColour(0, 0, 250);
// Fixed height in pixels for every row, set as the vertical header's default section size.
constexpr int kRowHeight = 17;

} // namespace bulkloadgrid

// The owner may be null here, but it must be set before InitializeGrid if the status column is to
// stay visible.
kestBulkLoadFilesGrid::kestBulkLoadFilesGrid(kestBulkLoadGridOwner* owner, QWidget* parent)
    : CGridWnd(parent), m_pOwner(owner)
{
    // A state of 1 makes the first sort of every column descending.
    std::fill(std::begin(m_sortState), std::end(m_sortState), 1);
    // Header clicks reach the grid through this filter; see eventFilter.
    horizontalHeader()->viewport()->installEventFilter(this);
}

kestBulkLoadFilesGrid::~kestBulkLoadFilesGrid()
{
    // The records belong to the grid, whether or not the dialog let go of them.
    ClearAllRowData();
}

void kestBulkLoadFilesGrid::RegisterTemplateClass()
{
    // A grid created from a template has no owner, so InitializeGrid hides its status column
    // unless SetOwner runs first.
    RegisterTemplateWidgetClass(QStringLiteral("kestBulkLoadFilesGrid"),
                                [](QWidget* parent) { return new kestBulkLoadFilesGrid(nullptr, parent); });
}

// The kind bitmaps are registered as controls before any column or cell refers to them by control
// id.
void kestBulkLoadFilesGrid::InitializeGrid()
{
    using namespace bulkloadgrid;
    RegisterControl(kNewDocumentControl, new CBitmapStatic(this, kNewDocumentControl, kNewDocumentBitmap));
    RegisterControl(kExistingDocumentControl,
                    new CBitmapStatic(this, kExistingDocumentControl, kExistingDocumentBitmap));
    RegisterControl(kOtherKindControl, new CBitmapStatic(this, kOtherKindControl, kOtherKindBitmap));
    SetColCount(kColumnCount);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Column ids run from 1 to kColumnCount; a zero entry in kHeaders gives the column an empty
    // header.
    for (ROWCOL id = 1; id <= kColumnCount; ++id) {
        if (kHeaders[id])
            SetColumnHeaderResource(id, kHeaders[id], true);
        else
            SetColumnHeader(id, QString(), true);
    }
    for (ROWCOL id : {kNameColumn, kTypeColumn, kRevisionColumn, kStatusColumn, kProjectColumn, kPathColumn})
        SetColumnControl(id, kStaticTextControl);
    SetColumnControl(kKindColumn, kStaticTextControl);
    // The name column is the starting sort column, so ReSort has a column to use before the user
    // has sorted.
    m_nSortColumn = kNameColumn;
    // The kind and the name stay in sight while the rest of a row scrolls.
    SetFrozenCols(2, 1);

    // The layout id must be set before RestoreColumnLayout puts back the saved order, widths and
    // hidden state.
    SetLayoutId(kLayoutId);
    // One flag per column id, with index 0 unused, marking columns that are never offered to the
    // user.
    m_pNeverOffered = std::make_unique<bool[]>(kColumnCount + 1);
    m_nNeverOfferedCount = kColumnCount + 1;
    std::fill_n(m_pNeverOffered.get(), m_nNeverOfferedCount, false);
    // Every column up to the name column's current position counts as fixed.
    m_nFixedColumnCount = Column(kNameColumn);
    SizeColumns();
    // Without an owner, or with one that has no statuses, the status column is hidden and flagged
    // as never offered.
    if (!m_pOwner || !m_pOwner->HasStatusesToOffer()) {
        HideCols(Column(kStatusColumn), Column(kStatusColumn), true);
        m_pNeverOffered[kStatusColumn] = true;
    }
    RestoreColumnLayout();
}

void kestBulkLoadFilesGrid::SizeColumns()
{
    const int width = this->width();
    // Index 0 of kWidths sizes the row-number header; for example, a grid 1000 pixels wide gives
    // it 80 pixels and the name column 250.
    verticalHeader()->setFixedWidth(int(width * bulkloadgrid::kWidths[0]));
    // Column returns 0 for an id it cannot place, and that id is skipped; Qt sections are numbered
    // from 0, hence col - 1.
    for (ROWCOL id = 1; id <= kColumnCount; ++id)
        if (const ROWCOL col = Column(id))
            setColumnWidth(int(col) - 1, int(width * bulkloadgrid::kWidths[id]));
}

// --- rows

void kestBulkLoadFilesGrid::setText(int row, ROWCOL id, const QString& text)
{
    // The id is turned into the column's current position, so the text lands in the right cell
    // whatever order the user chose.
    Model()->SetValue(ROWCOL(row), Column(id), text);
}

void kestBulkLoadFilesGrid::setItemData(int row, quintptr data)
{
    Model()->SetItemData(ROWCOL(row), Column(kNameColumn), data);
}

QSharedPointer<const CGridLook> kestBulkLoadFilesGrid::kindLookOf(int kind)
{
    // Kind 2 maps to the existing-document button, 3 to the new-document button, and any other
    // non-zero kind to the other-kind button.
    if (kind == 0)
        return {};
    const unsigned int control = kind == 2   ? kExistingDocumentControl
                                 : kind == 3 ? kNewDocumentControl
                                             : kOtherKindControl;
    // Looks are cached by control id, so every row of one kind shares a single look object instead
    // of each row getting its own.
    QSharedPointer<const CGridLook>& look = m_kindLooks[control];
    if (!look) {
        auto made = QSharedPointer<CGridLook>::create();
        made->controlId = control;
        look = made;
    }
    return look;
}

void kestBulkLoadFilesGrid::setKind(int row, int kind)
{
    unsigned int control = kOtherKindControl;
    // Unlike kindLookOf, a kind of 0 here turns the cell back into plain static text.
    if (kind == 0)
        control = kStaticTextControl;
    else if (kind == 2)
        control = kExistingDocumentControl;
    else if (kind == 3)
        control = kNewDocumentControl;
    Model()->ModifyLook(CGridRange(ROWCOL(row), Column(kKindColumn)),
                        [control](CGridLook& look) { look.controlId = control; });
}

void kestBulkLoadFilesGrid::writeTexts(int row, int kind, const QString& name, const QString& typeName,
                                       const QString& revision, const QString& status, const QString& number,
                                       const QString& description, const QString& project,
                                       const QString& path)
{
    // A kind of 0 leaves the row's current kind button as it is.
    if (kind != 0)
        setKind(row, kind);
    setText(row, kNameColumn, name);
    setText(row, kTypeColumn, typeName);
    setText(row, kRevisionColumn, revision);
    setText(row, kStatusColumn, status);
    setText(row, kNumberColumn, number);
    setText(row, kDescriptionColumn, description);
    // The project shown is the app's translated fixed name; GetRowTexts translates it back when
    // the row is read.
    QString shown = project;
    if (const CKestServerAdminApp* app = KestApp())
        app->TranslateFixedName(shown);
    setText(row, kProjectColumn, shown);
    setText(row, kPathColumn, path);
}

int kestBulkLoadFilesGrid::AddFileRow(int kind, const QString& name, const QString& typeName,
                                      const QString& revision, const QString& status, const QString& number,
                                      const QString& description, const QString& project, const QString& path)
{
    // The row goes in whole, its cells filled before the view hears of it:
    // a grid of many thousand files grows one row at a time.
    QString shownProject = project;
    if (const CKestServerAdminApp* app = KestApp())
        app->TranslateFixedName(shownProject);
    // Texts are indexed by column id; the kind column has no text, since it shows a button.
    const QString* texts[kColumnCount + 1] = {nullptr,      nullptr,      &name,    &typeName,     &revision,
                                              &number,      &description, &status,  &shownProject, &path};
    // idAt turns a current column position into its id; for example, if the user dragged the path
    // column to position 3, idAt[3] is 9.
    ROWCOL idAt[kColumnCount + 1] = {};
    for (ROWCOL id = 1; id <= kColumnCount; ++id)
        if (const ROWCOL col = Column(id); col >= 1 && col <= kColumnCount)
            idAt[col] = id;
    // Compared without regard to case against the not-revision-managed text, which colours every
    // cell of the row.
    const bool notManaged = revision.compare(NotRevisionManaged(), Qt::CaseInsensitive) == 0;
    const QSharedPointer<const CGridLook> kindLook = kindLookOf(kind);
    // Each cell of the new row is filled in this callback before the row is added.
    AppendRows(1, [&](ROWCOL, ROWCOL col, CGridModel::CellInit& cell) {
        const ROWCOL id = col <= kColumnCount ? idAt[col] : 0;
        if (id == kKindColumn && kindLook)
            cell.look = kindLook;
        else if (id != 0 && texts[id])
            cell.value = *texts[id];
        // Each cell gets its own copy of its look with the blue text colour, so the shared kind
        // look is left unchanged.
        if (notManaged) {
            auto coloured = QSharedPointer<CGridLook>::create(cell.look ? *cell.look : CGridLook());
            coloured->textColor = bulkloadgrid::kNotRevisionManagedColour;
            cell.look = coloured;
        }
    });
    // The new row is the last one, so its number equals the row count after the append.
    const int row = RowCount();
    m_nameMap.Insert(name, row);
    return row;
}

bool kestBulkLoadFilesGrid::SetFileRow(int row, int kind, const QString& name, const QString& typeName,
                                       const QString& revision, const QString& status, const QString& number,
                                       const QString& description, const QString& project,
                                       const QString& path)
{
    if (!validRow(row))
        return false;
    writeTexts(row, kind, name, typeName, revision, status, number, description, project, path);
    return true;
}

void kestBulkLoadFilesGrid::SetRevisionText(int row, const QString& text)
{
    if (validRow(row))
        setText(row, kRevisionColumn, text);
}

void kestBulkLoadFilesGrid::SetStatusText(int row, const QString& text)
{
    if (validRow(row))
        setText(row, kStatusColumn, text);
}

// Returns false and leaves the outputs untouched for a row outside 1 to RowCount.
bool kestBulkLoadFilesGrid::GetRowTexts(int row, QString& name, QString& typeName, QString& revision,
                                        QString& status, QString& number, QString& description,
                                        QString& project, QString& path) const
{
    if (!validRow(row))
        return false;
    // A run reads every row: the cell being edited, if any, is found once
    // and gives what is typed; the others give their stored texts.
    const ROWCOL r = ROWCOL(row);
    ROWCOL editedRow = 0, editedCol = 0;
    const bool editing = GetCurrentCell(editedRow, editedCol) && editedRow == r;
    auto text = [&](ROWCOL id) {
        const ROWCOL col = Column(id);
        return editing && col == editedCol ? GetCellText(r, col) : Model()->GetValue(r, col);
    };
    name = text(kNameColumn);
    typeName = text(kTypeColumn);
    revision = text(kRevisionColumn);
    status = text(kStatusColumn);
    number = text(kNumberColumn);
    description = text(kDescriptionColumn);
    project = text(kProjectColumn);
    // Reverses the translation applied when the row was written, so the caller gets the stored
    // project name.
    if (const CKestServerAdminApp* app = KestApp())
        app->UntranslateFixedName(project);
    path = text(kPathColumn);
    return true;
}

kestBulkLoadFileData* kestBulkLoadFilesGrid::GetRowData(int row) const
{
    // Rows are numbered from 1, so zero and negative rows have no record.
    if (row <= 0)
        return nullptr;
    return reinterpret_cast<kestBulkLoadFileData*>(GetCellItemData(row, Column(kNameColumn)));
}

void kestBulkLoadFilesGrid::SetRowData(int row, kestBulkLoadFileData* record)
{
    if (validRow(row))
        setItemData(row, reinterpret_cast<quintptr>(record));
}

int kestBulkLoadFilesGrid::FindRowByPath(const QString& path) const
{
    // Each row is named after its file and a name is in one row only: the
    // row of the path's name is the only one that can hold the path.
    const int row = FindRowByName(FileNameFromPath(path));
    // The path is compared without regard to case; a row whose name matches but whose path differs
    // gives -1.
    return row >= 1 && CollateNoCase(Model()->GetValue(ROWCOL(row), Column(kPathColumn)), path) == 0 ? row : -1;
}

// Used after removals, sorts and anything else that shifts many rows, where correcting names one
// at a time would not be enough.
void kestBulkLoadFilesGrid::reindexNames()
{
    m_nameMap.Clear();
    const ROWCOL col = Column(kNameColumn);
    for (ROWCOL row = 1; row <= GetRowCount(); ++row)
        m_nameMap.Insert(Model()->GetValue(row, col), int(row));
}

int kestBulkLoadFilesGrid::FindRowByName(const QString& name) const
{
    // A run asks for every reference of every document: the name map
    // answers without a pass over the rows.
    int row = -1;
    return IsNameInGrid(name, row) ? row : -1;
}

bool kestBulkLoadFilesGrid::IsNameInGrid(const QString& name, int& row) const
{
    // An empty name is never looked up and is reported as absent.
    if (name.isEmpty())
        return false;
    return m_nameMap.Find(name, row);
}

void kestBulkLoadFilesGrid::RemoveRowData(int row)
{
    kestBulkLoadFileData* record = GetRowData(row);
    if (!record)
        return;
    // The name is taken from the record, so it is unmapped before the record is deleted.
    m_nameMap.Remove(record->GetName());
    // The record takes its reference information with it.
    delete record;
    // Clearing the item data stops a later ClearAllRowData or destructor from deleting the record
    // a second time.
    setItemData(row, 0);
}

void kestBulkLoadFilesGrid::RemoveSelectedRows()
{
    const QList<ROWCOL> rows = GetSelectedRows();
    if (rows.isEmpty())
        return;
    // Repainting is held off while records are deleted and rows removed, then one redraw follows.
    LockUpdate(true);
    // The records go with their rows, which leave all at once; the names are
    // mapped anew after, since the rows below each gap moved up.
    const ROWCOL col = Column(kNameColumn);
    // Each record is deleted and its pointer cleared before the row goes, since removing the row
    // would lose the pointer.
    for (const ROWCOL row : rows) {
        delete reinterpret_cast<kestBulkLoadFileData*>(Model()->GetItemData(row, col));
        Model()->SetItemData(row, col, 0);
    }
    Model()->RemoveRowSet(rows);
    reindexNames();
    LockUpdate(false);
    Redraw();
}

bool kestBulkLoadFilesGrid::RemoveAllRows()
{
    if (RowCount() == 0)
        return false;
    // Records are deleted before the rows are removed, because the pointers live in those rows.
    ClearAllRowData();
    RemoveRows(1, GetRowCount());
    return true;
}

void kestBulkLoadFilesGrid::ClearAllRowData()
{
    // Every name goes, so the map is emptied once rather than name by name.
    const ROWCOL col = Column(kNameColumn);
    // Runs from the last row to the first; with no rows the loop does nothing and only the map is
    // emptied.
    for (ROWCOL row = GetRowCount(); row >= 1; --row) {
        delete reinterpret_cast<kestBulkLoadFileData*>(Model()->GetItemData(row, col));
        Model()->SetItemData(row, col, 0);
    }
    m_nameMap.Clear();
}

void kestBulkLoadFilesGrid::selectRows(int first, int last)
{
    selectionModel()->clearSelection();
    // A reversed range, or a grid with no columns, leaves the selection empty.
    if (first > last || GetColCount() == 0)
        return;
    selectionModel()->select(
        QItemSelection(Model()->IndexOf(ROWCOL(first), 1), Model()->IndexOf(ROWCOL(last), GetColCount())),
        QItemSelectionModel::Select);
}

bool kestBulkLoadFilesGrid::SelectAllRows()
{
    if (RowCount() == 0)
        return false;
    selectRows(1, RowCount());
    return true;
}

bool kestBulkLoadFilesGrid::ClearSelection()
{
    if (RowCount() == 0)
        return false;
    selectionModel()->clearSelection();
    return true;
}

void kestBulkLoadFilesGrid::SelectLastRows(int count)
{
    if (count <= 0)
        return;
    // For example, with 10 rows and a count of 3, rows 8 to 10 are selected; a count larger than
    // the row count selects from row 1.
    selectRows(std::max(1, RowCount() - count + 1), RowCount());
}

void kestBulkLoadFilesGrid::MoveRowUp(int row)
{
    // The first row has nobody above it and stays where it is.
    if (!validRow(row) || row == 1)
        return;
    // The two rows swap their whole style cell by cell, across every column in its current order.
    for (ROWCOL col = 1; col <= GetColCount(); ++col) {
        const CGridStyle moving = GetStyle(ROWCOL(row), col);
        SetStyleRange(CGridRange(ROWCOL(row), col), GetStyle(ROWCOL(row - 1), col));
        SetStyleRange(CGridRange(ROWCOL(row - 1), col), moving);
    }
    // Both names are mapped again to the rows they now sit in.
    const ROWCOL names = Column(kNameColumn);
    m_nameMap.Insert(Model()->GetValue(ROWCOL(row - 1), names), row - 1);
    m_nameMap.Insert(Model()->GetValue(ROWCOL(row), names), row);
    // The selection and the current cell follow the row that moved up.
    selectRows(row - 1, row - 1);
    SetCurrentCell(ROWCOL(row - 1), Column(kNameColumn));
}

void kestBulkLoadFilesGrid::MoveRowDown(int row)
{
    // The last row has nobody below it and stays where it is.
    if (!validRow(row) || row == RowCount())
        return;
    // Moving row + 1 up swaps the same pair of rows as moving this row down.
    MoveRowUp(row + 1);
    // MoveRowUp selected row; the selection is moved to row + 1, where the moved row now is.
    selectRows(row + 1, row + 1);
    SetCurrentCell(ROWCOL(row + 1), Column(kNameColumn));
}

// --- sorting

int kestBulkLoadFilesGrid::GetSortState(ROWCOL position) const
{
    // Positions outside 1 to kColumnCount give 0.
    return position >= 1 && position <= kColumnCount ? m_sortState[position] : 0;
}

void kestBulkLoadFilesGrid::sortBy(ROWCOL position, bool descending)
{
    // A column whose header item data holds the kind column's id is compared as numbers; every
    // other column is compared as text.
    const bool numeric = Model()->GetItemData(0, position) == kKindColumn;
    // LockUpdate returns the earlier lock state, which is put back afterwards, so a sort called
    // while updates are already locked leaves them locked.
    const bool wasLocked = LockUpdate(true);
    // One collator for the whole sort, as the locale-aware comparison would
    // find for each pair.
    const QCollator collator;
    Model()->SortRows(1, GetRowCount(), position, descending, [numeric, &collator](const QString& a, const QString& b) {
        // Numeric comparison returns -1, 0 or 1; text that does not parse as a number counts as 0.
        if (numeric) {
            const double x = a.toDouble();
            const double y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return collator.compare(a, b);
    });
    // Sorting moves rows, so the name map is rebuilt from the new order.
    reindexNames();
    LockUpdate(wasLocked);
    Redraw();
}

void kestBulkLoadFilesGrid::SortRows(ROWCOL position)
{
    if (RowCount() == 0)
        return;
    // A position out of range falls back to position 1.
    if (position < 1 || position > kColumnCount)
        position = 1;
    m_nSortColumn = position;
    // State 1 sorts descending and becomes 2; state 2 sorts ascending and becomes 1, so repeated
    // sorts of one column alternate.
    const bool descending = m_sortState[position] == 1;
    m_sortState[position] = descending ? 2 : 1;
    sortBy(position, descending);
}

void kestBulkLoadFilesGrid::ReSort()
{
    if (RowCount() == 0 || m_nSortColumn < 1 || m_nSortColumn > kColumnCount)
        return;
    // After a descending sort the state is 2, so state != 1 repeats the last direction; the state
    // itself is not flipped.
    sortBy(m_nSortColumn, m_sortState[m_nSortColumn] != 1);
}

// --- mouse and keys

bool kestBulkLoadFilesGrid::ProcessKeys(QKeyEvent* event)
{
    // Delete removes the selected rows only while the rows are not locked by an Add or a run.
    if (event->key() == Qt::Key_Delete && !m_bRowsLocked)
        RemoveSelectedRows();
    // The key always goes on to the base grid as well.
    return CGridWnd::ProcessKeys(event);
}

void kestBulkLoadFilesGrid::OnStartSelection(ROWCOL row)
{
    if (!m_pOwner)
        return;
    kestBulkLoadGridOwner* owner = m_pOwner;
    // Posted with the grid as context, so the owner hears of the selection after the grid has
    // finished handling the press, and the call is dropped if the grid is destroyed first.
    QMetaObject::invokeMethod(
        this, [owner, row] { owner->OnGridSelectionStarted(int(row)); }, Qt::QueuedConnection);
}

ROWCOL kestBulkLoadFilesGrid::OnColumnDropped(ROWCOL from, ROWCOL dest)
{
    // Returns 0 for a column at or left of the name column; any other column lands right of the
    // name column, so with the name at 2, a drop at 1 becomes 3.
    const ROWCOL name = Column(kNameColumn);
    if (from <= name)
        return 0;
    return std::max(dest, name + 1);
}

bool kestBulkLoadFilesGrid::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = horizontalHeader();
    if (watched != header->viewport())
        return CGridWnd::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return CGridWnd::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return CGridWnd::eventFilter(watched, event);
    const ROWCOL col = HeaderColumnAt(mouse->position().toPoint());
    const int section = int(col) - 1;
    const ROWCOL name = Column(kNameColumn);
    // A double click on a front column, up to and including the name column, sorts it and is
    // consumed here.
    if (type == QEvent::MouseButtonDblClick && col >= 1 && col <= name) {
        SortRows(col);
        return true;
    }
    // Presses record the section they began on; the release decides whether this was a click.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        m_nPressedSection = section;
    } else {
        // A press and release on one header right of the name column is a
        // click that sorts; a press that dragged the column elsewhere is not.
        const bool click = section >= 0 && section == m_nPressedSection && col > name &&
                           header->visualIndex(section) == section;
        m_nPressedSection = -1;
        if (click)
            SortRows(col);
    }
    // Presses and releases still reach the base filter, so column dragging keeps working.
    return CGridWnd::eventFilter(watched, event);
}

void kestBulkLoadFilesGrid::SetTopRow(int row)
{
    // A row outside 1 to RowCount leaves the view where it is.
    if (validRow(row))
        scrollTo(Model()->IndexOf(ROWCOL(row), 1), QAbstractItemView::PositionAtTop);
}
