/*
 * A table view over a CGridModel whose cells are painted and edited by controls. The nested
 * Dispatcher delegate passes each cell to the control registered under its look's controlId, or to
 * the plain edit control when none is registered. Hidden flags and column controls live in
 * per-column vectors that follow the column count and travel with their columns in MoveCols.
 * Appended or changed cells raise running width maxima in m_cellNeed, and scheduleFit posts one
 * FitColumnsToContents per turn, which announces batched rows first. Column layouts are stored as
 * tab-separated header ids plus a hidden list and are applied by moving columns one at a time.
 */
#include "app/controls/CGridWnd.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/CGridColumnHeader.h"
#include "app/controls/CGridControl.h"
#include "platform/ui/CMenu.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstdlib>

namespace {

// The row header. Its size hint measures the numbers of a hundred rows at
// each end, every turn of the event loop that added rows; a header the grid
// gave a fixed width takes that width whatever the numbers need, so it
// answers without measuring.
class RowHeader : public QHeaderView
{
public:
    // Clickable and highlighting, as the table's own header is.
    explicit RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        // Equal minimum and maximum widths are how the grid's fixed width shows here, and the
        // height is one default row.
        if (minimumWidth() == maximumWidth())
            return QSize(maximumWidth(), defaultSectionSize());
        return QHeaderView::sizeHint();
    }
};

} // namespace

// Hands each cell to the control its style names.
class CGridWnd::Dispatcher : public QStyledItemDelegate
{
public:
    Dispatcher(CGridWnd* grid) : QStyledItemDelegate(grid), m_pGrid(grid)
    {
        // Only a cancel (the RevertModelCache hint) is passed on, to whichever control has that
        // editor open. A commit is already reported through setModelData and OnEndEditing.
        connect(this, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                    if (hint != QAbstractItemDelegate::RevertModelCache)
                        return;
                    for (CGridControl* control : m_pGrid->allControls())
                        if (control->ActiveEditor() == editor)
                            control->OnCanceledEditing();
                });
    }

    // Never null: GetControl falls back to the plain edit control when the cell's controlId has no
    // registered control.
    CGridControl* control(const QModelIndex& index) const
    {
        return m_pGrid->GetControl(CGridModel::RowOf(index), CGridModel::ColOf(index));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Ordinary columns go straight to their control. Header-style columns first get the header
        // background from drawHeaderStyleCell, which works on a copy of the option, and then the
        // control draws over it with that copy.
        if (!m_pGrid->isHeaderStyleColumn(index.column())) {
            control(index)->paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem shown = option;
        m_pGrid->drawHeaderStyleCell(painter, shown);
        control(index)->paint(painter, shown, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return control(index)->sizeHint(option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        return control(index)->createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Set only while the grid's own dataChanged runs. An open editor keeps what the user typed
        // rather than being reloaded from the model.
        if (m_pGrid->m_bKeepEditorText)
            return;
        control(index)->setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The control stores the value first, so OnEndEditing already finds the new value in the
        // model. Its result is not used here.
        control(index)->setModelData(editor, model, index);
        m_pGrid->OnEndEditing(CGridModel::RowOf(index), CGridModel::ColOf(index));
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        control(index)->updateEditorGeometry(editor, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        control(index)->destroyEditor(editor, index);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Only a valid index names a cell whose control can answer. Any other help event gets the
        // delegate's default handling.
        return index.isValid() ? control(index)->helpEvent(event, view, option, index)
                               : QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // The call goes through the QAbstractItemDelegate base, where editorEvent is public, and
        // still reaches the control's own override virtually.
        return static_cast<QAbstractItemDelegate*>(control(index))->editorEvent(event, model, option, index);
    }

private:
    // The grid is both the parent and the source of controls and flags. Its destructor detaches
    // and deletes this dispatcher before the controls go.
    CGridWnd* m_pGrid;
};

CGridWnd::CGridWnd(QWidget* parent)
    : QTableView(parent), m_pModel(new CGridModel(this)), m_pDispatcher(new Dispatcher(this)),
      m_pPlainEdit(std::make_unique<CGridEditControl>(this, 0))
{
    // Rows added one at a time reach the table as one insertion per turn of
    // the event loop.
    m_pModel->SetBatchAppends(true);
    // RowHeader replaces the default header so that a fixed width skips measuring the row numbers.
    setVerticalHeader(new RowHeader(this));
    setHorizontalHeader(new CGridColumnHeader(this));
    setModel(m_pModel);
    setItemDelegate(m_pDispatcher);
    setMouseTracking(true);
    setTabKeyNavigation(true);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Every row is one line high; a fixed height keeps long grids cheap.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Font height plus 6 pixels. The row height is fixed, so it is computed once here and no row
    // is ever measured.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // Mouse events on the cells and on both headers reach eventFilter before the table handles
    // them.
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    viewport()->installEventFilter(this);
    // After a reset, each column's hidden state is set again from m_hidden, which the grid keeps
    // itself.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { applyColumnState(); });
    // Only valid indexes are recorded, so the last real current cell survives a cleared selection.
    // keyboardEntryCell returns to it when the focus comes back.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) {
            m_nLastCurrentRow = CGridModel::RowOf(current);
            m_nLastCurrentCol = CGridModel::ColOf(current);
        }
    });
    // The per-column state follows the column count however the table changes it.
    auto followColumnCount = [this] {
        // Growing adds shown columns with no column control. Shrinking drops the entries of the
        // columns at the end.
        m_hidden.resize(GetColCount(), false);
        m_columnControls.resize(GetColCount());
    };
    connect(m_pModel, &QAbstractItemModel::columnsInserted, this, followColumnCount);
    connect(m_pModel, &QAbstractItemModel::columnsRemoved, this, followColumnCount);
    // Appended rows arrive as one insertion per turn of the event loop, and
    // the columns are fitted once after it. A shown grid measures only the
    // cells that came or changed, so one filled a row per turn stays cheap.
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // With batching on, this runs inside AnnounceRows, once for all rows appended since the
        // last announcement.
        measureCells(first, 0, last, int(GetColCount()) - 1);
    });
    connect(m_pModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                measureCells(topLeft.row(), topLeft.column(), bottomRight.row(), bottomRight.column());
            });
    // A changed header text can change what a column needs, so the columns are fitted again.
    connect(m_pModel, &QAbstractItemModel::headerDataChanged, this, &CGridWnd::scheduleFit);
    // A frozen column that changes width or shows moves the frozen edge.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &CGridWnd::updateFrozenArea);
    // Removing rows or columns can only lower a column's need, and the running maxima cannot go
    // down. The next fit therefore measures every column afresh.
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::columnsInserted,
                        &QAbstractItemModel::columnsRemoved})
        connect(m_pModel, signal, this, [this] { m_bNeedStale = true; });
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { m_bNeedStale = true; });
    // The grid owns the control from here on: RegisterControl keeps it in a unique pointer.
    RegisterControl(kStaticTextControl, new CGridStaticControl(this, kStaticTextControl));
    // A column the user drags to a new place moves in the table itself, so
    // that a column's index stays its place on screen and its id goes with it.
    horizontalHeader()->setSectionsMovable(true);
    // The drag is replayed on the model so that a column's visual and logical index stay equal.
    // The work is queued so that it runs after the header has finished its own move.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        QMetaObject::invokeMethod(
            this,
            [this, from, to] {
                QHeaderView* header = horizontalHeader();
                // Visual equals logical before any drag, so logical `from` now sits at visual
                // `to`. If it is already back at `from`, there is nothing to undo.
                if (header->visualIndex(from) == from)
                    return;
                {
                    const QSignalBlocker quiet(header);
                    // Signals are blocked so that this reverse move does not come back through
                    // sectionMoved.
                    header->moveSection(to, from);
                }
                // OnColumnDropped may change the target or return 0 to cancel. For example,
                // dragging grid column 2 from visual 1 to visual 3 asks OnColumnDropped(2, 4) and,
                // by default, calls MoveCols(2, 2, 4).
                if (const ROWCOL dest = OnColumnDropped(ROWCOL(from) + 1, ROWCOL(to) + 1))
                    MoveCols(ROWCOL(from) + 1, ROWCOL(from) + 1, dest);
            },
            Qt::QueuedConnection);
    });

    // Menu commands arrive through OnCmdMsg after the header menu closes. The show-column range
    // passes its id on so OnShowColumn can find the chosen entry.
    OnCommand(ID_HIDE_COLUMN, [this] { OnHideColumn(); });
    OnCommand(ID_SHOW_ALL_COLUMNS, [this] { OnShowAllColumns(); });
    OnCommand(ID_SAVE_LAYOUT, [this] { SaveColumnLayout(); });
    OnCommand(ID_RESTORE_LAYOUT, [this] { RestoreColumnLayout(); });
    OnCommand(ID_DEFAULT_LAYOUT, [this] { OnDefaultColumnLayout(); });
    OnCommandRange(ID_SHOW_COLUMN_FIRST, ID_SHOW_COLUMN_LAST, [this](unsigned int id) { OnShowColumn(id); });
}

CGridWnd::~CGridWnd()
{
    // Editors go before the controls that made them: an editor left open
    // would still check its text against its control when a window closing
    // around it takes its focus.
    for (CGridControl* control : allControls())
        delete control->ActiveEditor();
    // The view drops its pointer to the dispatcher before the dispatcher is deleted. The
    // registered controls and the plain edit are destroyed afterwards, as members.
    setItemDelegate(nullptr);
    delete m_pDispatcher;
}

bool CGridWnd::ownsEditor(const QWidget* editor) const
{
    // An editor counts as owned only while one of this grid's controls reports it as its active
    // editor.
    if (!editor)
        return false;
    const QList<CGridControl*> controls = allControls();
    return std::any_of(controls.begin(), controls.end(),
                       [editor](const CGridControl* control) { return control->ActiveEditor() == editor; });
}

void CGridWnd::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A cell written while its editor is open keeps what is typed there:
    // the editor stores it when it closes, and only TransferCurrentCell
    // reloads it. Reloaded, the next store would take the program's text
    // for the user's.
    const QScopedValueRollback keep(m_bKeepEditorText, true);
    QTableView::dataChanged(topLeft, bottomRight, roles);
}

void CGridWnd::commitData(QWidget* editor)
{
    // Commits from editors that no control of this grid has open are ignored.
    if (ownsEditor(editor))
        QTableView::commitData(editor);
}

void CGridWnd::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The same rule as commitData: closing is left to the table only for editors this grid's
    // controls still hold.
    if (ownsEditor(editor))
        QTableView::closeEditor(editor, hint);
}

QList<CGridControl*> CGridWnd::allControls() const
{
    // The plain edit control comes first, then the registered controls in map order by id.
    QList<CGridControl*> controls{m_pPlainEdit.get()};
    for (const auto& [id, control] : m_controls)
        controls.append(control.get());
    return controls;
}

// --- the table

void CGridWnd::SetRowCount(ROWCOL rows)
{
    const ROWCOL before = GetRowCount();
    m_pModel->SetRowCount(rows);
    // A shrinking or unchanged grid stops here. For example, growing from 10 to 15 rows gives rows
    // 11 to 15 the control of every column that has one.
    if (rows <= before)
        return;
    for (ROWCOL col = 1; col <= m_columnControls.size(); ++col) {
        const ColumnControl& column = m_columnControls[col - 1];
        if (column.set)
            m_pModel->ModifyLook(CGridRange(before + 1, col, rows, col), [&](CGridLook& look) {
                look.controlId = column.controlId;
                look.choiceList = column.choiceList;
            });
    }
}

void CGridWnd::SetColumnControl(ROWCOL col, unsigned int controlId, const QString& choiceList)
{
    // Columns outside 1..GetColCount() are ignored, so m_columnControls is only indexed within its
    // size.
    if (col < 1 || col > GetColCount())
        return;
    auto look = QSharedPointer<CGridLook>::create();
    look->controlId = controlId;
    look->choiceList = choiceList;
    // The shared look stored here is what AppendRows gives new cells of this column.
    m_columnControls[col - 1] = {true, controlId, choiceList, look};
    if (GetRowCount() > 0)
        m_pModel->ModifyLook(CGridRange(1, col, GetRowCount(), col), [&](CGridLook& look) {
            look.controlId = controlId;
            look.choiceList = choiceList;
        });
}

void CGridWnd::AppendRows(ROWCOL count, const std::function<void(ROWCOL, ROWCOL, CGridModel::CellInit&)>& fill)
{
    m_pModel->AppendRows(count, [&](ROWCOL row, ROWCOL col, CGridModel::CellInit& cell) {
        // The column's look is set before fill runs, so fill can still replace it. Columns past
        // m_columnControls get no preset look.
        if (col <= m_columnControls.size() && m_columnControls[col - 1].set)
            cell.look = m_columnControls[col - 1].look;
        fill(row, col, cell);
    });
    // One fit for the whole append. scheduleFit posts it at most once per turn.
    scheduleFit();
}

void CGridWnd::SetColCount(ROWCOL cols)
{
    m_pModel->SetColCount(cols);
}

void CGridWnd::SetValueRange(const CGridRange& range, const QString& value)
{
    // The range is clipped to the grid's size. SetValue is called once per cell, so each cell
    // sends its own change.
    for (ROWCOL row = range.top; row <= range.bottom && row <= GetRowCount(); ++row)
        for (ROWCOL col = range.left; col <= range.right && col <= GetColCount(); ++col)
            m_pModel->SetValue(row, col, value);
}

void CGridWnd::RegisterControl(unsigned int controlId, CGridControl* control)
{
    // Takes ownership and deletes any control registered earlier under the same id.
    m_controls[controlId].reset(control);
}

CGridControl* CGridWnd::GetRegisteredControl(unsigned int controlId) const
{
    const auto found = m_controls.find(controlId);
    return found == m_controls.end() ? nullptr : found->second.get();
}

CGridControl* CGridWnd::GetControl(ROWCOL row, ROWCOL col) const
{
    // A look whose controlId has no registered control, 0 included, is drawn and edited by the
    // plain edit control.
    CGridControl* control = GetRegisteredControl(m_pModel->GetLook(row, col).controlId);
    return control ? control : m_pPlainEdit.get();
}

bool CGridWnd::SetCurrentCell(ROWCOL row, ROWCOL col)
{
    // Coordinates that name no data cell give an invalid index, and the current cell is left
    // unchanged.
    const QModelIndex index = m_pModel->IndexOf(row, col);
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    return true;
}

bool CGridWnd::GetCurrentCell(ROWCOL& row, ROWCOL& col) const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return false;
    row = CGridModel::RowOf(index);
    col = CGridModel::ColOf(index);
    return true;
}

bool CGridWnd::EditCurrentCell()
{
    const QModelIndex index = currentIndex();
    // AllEditTriggers opens the editor whatever triggers the view allows. The result is false when
    // there is no current cell or no editor opened.
    return index.isValid() && edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

bool CGridWnd::DropDownCurrentCell()
{
    const QModelIndex index = currentIndex();
    // Only an editable cell drawn by the combo control can drop down. That cell's editor is opened
    // first, then its list is popped up.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return false;
    auto* control = qobject_cast<CGridComboControl*>(GetControl(CGridModel::RowOf(index), CGridModel::ColOf(index)));
    if (!control || !EditCurrentCell())
        return false;
    auto* combo = qobject_cast<QComboBox*>(control->ActiveEditor());
    if (!combo)
        return false;
    combo->setFocus(Qt::OtherFocusReason);
    combo->showPopup();
    return true;
}

bool CGridWnd::TransferCurrentCell(bool save)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return false;
    CGridControl* control = GetControl(CGridModel::RowOf(index), CGridModel::ColOf(index));
    // Saving stores the open editor's text in the model. Otherwise the editor is reloaded from the
    // model, which is the reload that dataChanged holds back. Without an open editor nothing
    // happens, yet the result is true.
    if (QWidget* editor = control->ActiveEditor()) {
        if (save)
            control->setModelData(editor, m_pModel, index);
        else
            control->setEditorData(editor, index);
    }
    return true;
}

bool CGridWnd::HideCols(ROWCOL from, ROWCOL to, bool hide)
{
    // The whole range must lie in the grid, or nothing changes.
    if (from < 1 || to > GetColCount() || from > to)
        return false;
    for (ROWCOL col = from; col <= to; ++col) {
        // The flag is kept apart from the header's own state, so that applyColumnState can restore
        // it after a model reset.
        m_hidden[col - 1] = hide;
        setColumnHidden(int(col) - 1, hide);
    }
    return true;
}

bool CGridWnd::IsColHidden(ROWCOL col) const
{
    return col >= 1 && col <= GetColCount() && m_hidden[col - 1];
}

bool CGridWnd::MoveCols(ROWCOL from, ROWCOL to, ROWCOL dest)
{
    const ROWCOL count = GetColCount();
    // Bad bounds give false. Moving a block onto its own start changes nothing.
    if (from < 1 || to < from || to > count || dest < 1 || dest > count)
        return false;
    if (dest == from)
        return true;
    // Widths are read by place before the move and set by place after, so each width travels with
    // its column.
    std::vector<int> widths;
    for (ROWCOL col = 1; col <= count; ++col)
        widths.push_back(columnWidth(int(col) - 1));
    ROWCOL currentRow = 0, currentCol = 0;
    const bool hadCurrent = GetCurrentCell(currentRow, currentCol);
    // The hidden flags and widths travel with their columns.
    auto moveState = [&](auto& list) {
        using Item = typename std::decay_t<decltype(list)>::value_type;
        std::vector<Item> block(list.begin() + (from - 1), list.begin() + to);
        list.erase(list.begin() + (from - 1), list.begin() + to);
        // The block is taken out first, so the landing place is clamped to what is left. With 5
        // columns, moving 3..4 to dest 5 gives min(5, 4) = 4, and the block ends up in columns 4
        // and 5.
        const ROWCOL landing = std::min<ROWCOL>(dest, count - (to - from));
        list.insert(list.begin() + (landing - 1), block.begin(), block.end());
    };
    moveState(m_hidden);
    moveState(m_columnControls);
    moveState(widths);
    m_pModel->MoveCols(from, to, dest);
    for (ROWCOL col = 1; col <= count; ++col)
        setColumnWidth(int(col) - 1, widths[col - 1]);
    // The current cell is put back by its coordinates: the same place, which may now show a
    // different column.
    if (hadCurrent && currentRow >= 1)
        SetCurrentCell(currentRow, currentCol);
    return true;
}

void CGridWnd::applyColumnState()
{
    // Re-applies m_hidden to the header. It relies on m_hidden having one entry per column, which
    // the column-count connections keep.
    for (ROWCOL col = 1; col <= GetColCount(); ++col)
        setColumnHidden(int(col) - 1, m_hidden[col - 1]);
}

bool CGridWnd::LockUpdate(bool lock)
{
    // Returns the earlier state so that nested callers can tell whether they took the lock.
    const bool before = m_bLocked;
    m_bLocked = lock;
    viewport()->setUpdatesEnabled(!lock);
    horizontalHeader()->setUpdatesEnabled(!lock);
    return before;
}

void CGridWnd::Redraw()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

template <class Body> void CGridWnd::locked(Body body)
{
    // Only the outermost caller unlocks and redraws. Nested calls leave the lock as they found it.
    const bool wasLocked = LockUpdate(true);
    body();
    if (!wasLocked) {
        LockUpdate(false);
        Redraw();
    }
}

bool CGridWnd::HitTest(const QPoint& point, ROWCOL& row, ROWCOL& col) const
{
    // The point is in the grid's own coordinates. The column header gives row 0, the row header
    // gives column 0, and the cell area gives grid coordinates. A point in none of them, or on no
    // section, gives false.
    const QHeaderView* header = horizontalHeader();
    const QHeaderView* rowHeader = verticalHeader();
    const QWidget* area = viewport();
    auto inside = [this](const QWidget* w, const QPoint& p) {
        return w->isVisible() && QRect(w->mapTo(this, QPoint(0, 0)), w->size()).contains(p);
    };
    if (inside(header, point)) {
        // A header column of 0 means the point falls on no column.
        col = HeaderColumnAt(header->viewport()->mapFrom(this, point));
        if (col == 0)
            return false;
        row = 0;
        return true;
    }
    if (inside(rowHeader, point)) {
        const int section = rowHeader->logicalIndexAt(rowHeader->mapFrom(this, point));
        if (section < 0)
            return false;
        row = ROWCOL(section) + 1;
        col = 0;
        return true;
    }
    if (inside(area, point)) {
        const QModelIndex index = indexAt(area->mapFrom(this, point));
        if (!index.isValid())
            return false;
        row = CGridModel::RowOf(index);
        col = CGridModel::ColOf(index);
        return true;
    }
    return false;
}

// --- headers, ids and texts

void CGridWnd::SetColumnHeader(ROWCOL col, const QString& text, bool readOnly)
{
    // The header cell's item data is the column's index at the time it is set. It serves as the
    // column's id, which ColumnIndexById finds again after moves.
    CGridStyle style;
    style.value = text;
    style.itemData = col;
    style.look.horizontal = Qt::AlignLeft;
    style.look.readOnly = readOnly;
    m_pModel->SetStyleRange(CGridRange(0, col), style);
}

void CGridWnd::SetColumnHeaderResource(ROWCOL col, unsigned int stringId, bool readOnly)
{
    // The header text comes from the application's string table.
    SetColumnHeader(col, CKestServerAdminApp::LoadString(stringId), readOnly);
}

void CGridWnd::SetColumnHeaderChoice(ROWCOL col, unsigned int stringId, const QString& choices)
{
    CGridStyle style;
    style.value = CKestServerAdminApp::LoadString(stringId);
    style.itemData = col;
    // Gives the header cell the header choice control with the choices passed in, so the header
    // itself can offer a list.
    style.look.controlId = kHeaderChoiceControlId;
    style.look.choiceList = choices;
    style.look.horizontal = Qt::AlignLeft;
    m_pModel->SetStyleRange(CGridRange(0, col), style);
}

quintptr CGridWnd::GetCellItemData(qint64 row, ROWCOL col) const
{
    // Signed so that a negative row answers 0 instead of wrapping. Row 0 reads the header cells.
    if (row < 0 || row > qint64(GetRowCount()))
        return 0;
    return m_pModel->GetItemData(ROWCOL(row), col);
}

ROWCOL CGridWnd::ColumnIndexById(quintptr id) const
{
    // The id is the item data SetColumnHeader gave the header cell. The result is 0 when no column
    // carries it.
    return m_pModel->HeaderColumnOf(id);
}

QString CGridWnd::GetCellText(ROWCOL row, ROWCOL col) const
{
    ROWCOL currentRow = 0, currentCol = 0;
    // For the current cell, a control that has typed text to report wins over the stored value.
    if (GetCurrentCell(currentRow, currentCol) && currentRow == row && currentCol == col) {
        QString typed;
        if (GetControl(row, col)->GetCurrentText(typed))
            return typed;
    }
    return m_pModel->GetValue(row, col);
}

void CGridWnd::DisableRange(const CGridRange& range)
{
    // A range starting at row 9999 or beyond is left unchanged.
    if (range.top >= 9999)
        return;
    const QPalette colours = palette();
    // Disabled cells take the palette's button colour and disabled text colour, and each cell
    // keeps the rest of its look.
    m_pModel->ModifyLook(range, [&](CGridLook& look) {
        look.enabled = false;
        look.interior = colours.color(QPalette::Button);
        look.textColor = colours.color(QPalette::Disabled, QPalette::Text);
    });
}

void CGridWnd::EnableRange(const CGridRange& range)
{
    // A range starting at row 9999 or beyond is left unchanged, as in DisableRange.
    if (range.top >= 9999)
        return;
    const QColor window = palette().color(QPalette::Base);
    m_pModel->ModifyLook(range, [&](CGridLook& look) {
        look.enabled = true;
        look.interior = window;
        look.textColor = Qt::black;
    });
}

// --- layouts

QString CGridWnd::LayoutKey(int layoutId)
{
    // Maps a layout id to the key its layout is stored under. Any other id gives an empty key, and
    // SaveColumnLayout and RestoreColumnLayout then do nothing.
    switch (layoutId) {
    case 139:
        return QStringLiteral("BulkLoadDialog");
    case 162:
        return QStringLiteral("CopyProjectDialog");
    default:
        return QString();
    }
}

bool CGridWnd::isFlagged(ROWCOL col) const
{
    const quintptr id = m_pModel->GetItemData(0, col);
    // The column's id indexes the m_pNeverOffered flags. Ids at or beyond m_nNeverOfferedCount, or
    // no table at all, mean not flagged.
    return m_pNeverOffered && id < m_nNeverOfferedCount && m_pNeverOffered[id];
}

ROWCOL CGridWnd::columnByHeaderText(const QString& text) const
{
    // Header texts are compared case-insensitively, and the first column that matches wins.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (ROWCOL col = 1; col <= GetColCount(); ++col)
        if (collator.compare(m_pModel->GetValue(0, col), text) == 0)
            return col;
    return 0;
}

ROWCOL CGridWnd::columnOfToken(const QString& token) const
{
    // A leading underscore names a column by header text instead of by id.
    if (token.startsWith(QLatin1Char('_')))
        return columnByHeaderText(token.mid(1));
    // Read as the C library reads an integer: leading digits, 0 for none.
    const QByteArray digits = token.left(18).toLatin1();
    // At most 18 digits stay below the largest long long. For example, "3abc" reads as 3, while
    // "abc" reads as 0 and is rejected.
    const long long id = std::strtoll(digits.constData(), nullptr, 10);
    if (id < 1 || id > qlonglong(GetColCount()))
        return 0;
    return ColumnIndexById(quintptr(id));
}

void CGridWnd::GetColumnLayout(QString& order, QStringList& hidden) const
{
    // Nothing is written for a grid without columns or without a layout id. The results are
    // appended to what the arguments already hold.
    if (GetColCount() == 0 || m_nLayoutId == 0)
        return;
    for (ROWCOL col = 1; col <= GetColCount(); ++col) {
        const QString id = QString::number(qint64(m_pModel->GetItemData(0, col)));
        // Each id is preceded by a tab, so three columns with ids 3, 1 and 2 give "\t3\t1\t2".
        order += QLatin1Char('\t') + id;
        // Flagged columns are left out of the hidden list, so a restore never hides them.
        if (IsColHidden(col) && !isFlagged(col))
            hidden.append(id);
    }
}

void CGridWnd::ApplyColumnLayout(QString order, const QStringList& hidden)
{
    if (GetColCount() == 0 || m_nLayoutId == 0)
        return;
    // An order not written in this format is ignored as a whole.
    if (!order.isEmpty()) {
        // A leading tab marks the format. The tab is dropped here so the tokens can be split at
        // the tabs between them.
        if (order.front() == QLatin1Char('\t'))
            order.remove(0, 1);
        else
            order.clear();
    }
    ROWCOL position = 1;
    while (!order.isEmpty()) {
        // The clamp keeps surplus tokens inside the grid. A token that names no column still uses
        // up a place.
        position = std::min(position, GetColCount());
        const qsizetype tab = order.indexOf(QLatin1Char('\t'));
        const QString token = tab < 0 ? order : order.left(tab);
        order = tab < 0 ? QString() : order.mid(tab + 1);
        const ROWCOL col = columnOfToken(token);
        // For example, with ids equal to indices and the order "\t3\t1" in three columns, column 3
        // moves to place 1, giving 3, 1, 2. Id 1 is then already at place 2.
        if (col != 0 && col != position)
            MoveCols(col, col, position);
        ++position;
    }
    // Hidden entries only hide. Columns left out of the list keep their current state.
    for (const QString& entry : hidden)
        if (const ROWCOL col = columnOfToken(entry))
            HideCols(col, col, true);
}

void CGridWnd::StoreDefaultLayout()
{
    QStringList discarded;
    // Only the order is kept as the default; which columns are hidden is not part of it.
    GetColumnLayout(m_strDefaultOrder, discarded);
}

void CGridWnd::SaveColumnLayout()
{
    const QString key = LayoutKey(m_nLayoutId);
    // Needs columns, a layout id with a storage key, and the application object.
    if (GetColCount() == 0 || m_nLayoutId == 0 || key.isEmpty() || !KestApp())
        return;
    QString order;
    QStringList hidden;
    GetColumnLayout(order, hidden);
    KestApp()->SaveGridLayoutText(key, order, hidden);
}

void CGridWnd::RestoreColumnLayout()
{
    const QString key = LayoutKey(m_nLayoutId);
    if (GetColCount() == 0 || m_nLayoutId == 0 || key.isEmpty() || !KestApp())
        return;
    // Applied under the update lock, so the many column moves end in a single redraw.
    locked([&] {
        QString order;
        QStringList hidden;
        KestApp()->LoadGridLayoutText(key, order, hidden);
        ApplyColumnLayout(order, hidden);
    });
}

void CGridWnd::ShowAllColumns()
{
    // Flagged columns stay hidden.
    for (ROWCOL col = 1; col <= GetColCount(); ++col)
        if (IsColHidden(col) && !isFlagged(col))
            HideCols(col, col, false);
}

void CGridWnd::OnShowAllColumns()
{
    locked([this] { ShowAllColumns(); });
}

void CGridWnd::restoreIdOrder()
{
    // Each id is moved to the place equal to itself, highest first. For example, ids 2, 3, 1
    // become 2, 1, 3 and then 1, 2, 3.
    for (ROWCOL id = GetColCount(); id >= 1; --id) {
        const ROWCOL col = ColumnIndexById(id);
        if (col != 0 && col != id)
            MoveCols(col, col, id);
    }
}

void CGridWnd::OnDefaultColumnLayout()
{
    locked([this] {
        ShowAllColumns();
        // Without a stored default, the columns go back to id order, which is the order
        // SetColumnHeader numbered them in.
        if (m_strDefaultOrder.isEmpty())
            restoreIdOrder();
        else
            ApplyColumnLayout(m_strDefaultOrder, QStringList());
    });
}

// --- the header menu

QList<ROWCOL> CGridWnd::offeredColumns() const
{
    // The hidden, unflagged columns with header text, in column order. The menu shows them in this
    // order and OnShowColumn indexes the same list, so the columns must not change in between.
    QList<ROWCOL> offered;
    for (ROWCOL col = 1; col <= GetColCount(); ++col)
        if (IsColHidden(col) && !isFlagged(col) && !m_pModel->GetValue(0, col).isEmpty())
            offered.append(col);
    return offered;
}

void CGridWnd::ShowColumnMenu(const QPoint& point)
{
    // Kept for OnHideColumn, which runs after the menu has closed and hit-tests this point again.
    m_menuPoint = point;
    ROWCOL row = 0, col = 0;
    // The menu opens only on the column header.
    if (!HitTest(point, row, col) || row != 0 || col > GetColCount())
        return;
    QStringList hidden;
    for (ROWCOL offered : offeredColumns())
        hidden.append(m_pModel->GetValue(0, offered));
    // The header menu is told whether the column lies past the fixed columns and whether the grid
    // has a layout id. It returns the chosen command id, or 0.
    const unsigned int chosen = kestHeaderMenu::Track(hidden, kShowColumnStringId, col > m_nFixedColumnCount,
                                                      m_nLayoutId != 0, mapToGlobal(point), m_menuTracker);
    // The choice arrives as a command after the menu has closed.
    if (chosen != 0)
        OnCmdMsg(chosen);
}

unsigned int CGridWnd::TrackMenu(CMenu& menu, const QPoint& global)
{
    // A tracker set on the grid replaces the real popup. Otherwise the popup returns the chosen
    // command.
    return m_menuTracker ? m_menuTracker(menu, global)
                         : unsigned(menu.TrackPopupMenu(TPM_RETURNCMD, global, nullptr));
}

void CGridWnd::OnHideColumn()
{
    ROWCOL row = 0, col = 0;
    // Hides the column under the point where the menu was opened, if that point is still over a
    // header column.
    if (HitTest(m_menuPoint, row, col) && row == 0 && col != 0 && col <= GetColCount())
        HideCols(col, col, true);
}

void CGridWnd::OnShowColumn(unsigned int commandId)
{
    const QList<ROWCOL> offered = offeredColumns();
    // The offset into the offered list. ID_SHOW_COLUMN_FIRST + 2 shows the third hidden column
    // offered, and an offset outside the list does nothing.
    const qsizetype n = qsizetype(commandId) - ID_SHOW_COLUMN_FIRST;
    if (n >= 0 && n < offered.size())
        HideCols(offered[n], offered[n], false);
}

// --- mouse and keys

bool CGridWnd::OnRButtonClickedRowCol(ROWCOL, ROWCOL, const QPoint&)
{
    // Returning false lets the header menu open after a right click.
    return false;
}

void CGridWnd::OnStartSelection(ROWCOL) {}

ROWCOL CGridWnd::OnColumnDropped(ROWCOL, ROWCOL dest)
{
    // Returning 0 cancels a column drag; any other value is where the dragged column lands.
    return dest;
}

// The result is not used by the dispatcher.
bool CGridWnd::OnEndEditing(ROWCOL, ROWCOL)
{
    return true;
}

void CGridWnd::SetListBoxMode(bool on)
{
    // List-box mode selects single whole rows. Leaving it selects contiguous blocks of cells.
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(on ? QAbstractItemView::SingleSelection : QAbstractItemView::ContiguousSelection);
}

void CGridWnd::SelectRow(ROWCOL row, bool select)
{
    // The row must be a data row of a grid with columns.
    if (row < 1 || row > GetRowCount() || GetColCount() < 1)
        return;
    const QItemSelection rows(m_pModel->IndexOf(row, 1), m_pModel->IndexOf(row, GetColCount()));
    if (select) {
        // The current cell moves to the row's first cell without changing the selection. In
        // single-selection mode, selecting a row clears the others.
        selectionModel()->setCurrentIndex(m_pModel->IndexOf(row, 1), QItemSelectionModel::NoUpdate);
        selectionModel()->select(rows, selectionMode() == QAbstractItemView::SingleSelection
                                           ? QItemSelectionModel::ClearAndSelect
                                           : QItemSelectionModel::Select);
    } else {
        selectionModel()->select(rows, QItemSelectionModel::Deselect);
    }
}

QList<ROWCOL> CGridWnd::GetSelectedRows() const
{
    // From the selection's ranges, not its cells: a selection of many whole
    // rows is few ranges but a cell per column of every row.
    QList<ROWCOL> rows;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(ROWCOL(row + 1));
    // Ranges can overlap, so the rows are sorted and duplicates dropped.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool CGridWnd::OnMouseMoveOver(ROWCOL row, ROWCOL col, Qt::KeyboardModifiers, const QPoint&)
{
    // Records the cell under the mouse. Returning false lets the cell's control see the move too.
    m_nMouseOverRow = row;
    m_nMouseOverCol = col;
    return false;
}

bool CGridWnd::eventFilter(QObject* watched, QEvent* event)
{
    auto* area = qobject_cast<QWidget*>(watched);
    if (area && (area == viewport() || area == horizontalHeader()->viewport() ||
                 area == verticalHeader()->viewport())) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The right button never moves the current cell.
            if (mouse->button() == Qt::RightButton)
                return true;
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                ROWCOL row = 0, col = 0;
                HitTest(area->mapTo(this, mouse->position().toPoint()), row, col);
                // A press outside any cell still reports row 0.
                OnStartSelection(row);
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                const QPoint point = area->mapTo(this, mouse->position().toPoint());
                ROWCOL row = 0, col = 0;
                // A miss reports cell (0, 0). Unless the hook takes the click, the header menu is
                // tried, and it opens only over a header column.
                if (!HitTest(point, row, col))
                    row = col = 0;
                if (!OnRButtonClickedRowCol(row, col, point))
                    ShowColumnMenu(point);
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint point = area->mapTo(this, mouse->position().toPoint());
            ROWCOL row = 0, col = 0;
            if (HitTest(point, row, col)) {
                OnMouseMoveOver(row, col, mouse->modifiers(), point);
                // Only cells with a column of 1 or more ask their control, and a control that
                // takes the move stops the table from seeing it.
                if (col >= 1 && GetControl(row, col)->MouseMoveOver(row, col))
                    return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void CGridWnd::scheduleFit()
{
    // A grid not shown has no width to fit to; it is fitted when it shows.
    if (m_bFitPending || !isVisible())
        return;
    m_bFitPending = true;
    // Posted: the fit runs in the same turn as the rows appended are
    // announced, once for all of them.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bFitPending = false;
            FitColumnsToContents();
        },
        Qt::QueuedConnection);
}

void CGridWnd::measureCells(int top, int left, int bottom, int right)
{
    // Too many cells at once, or a grid not shown, is measured afresh (by
    // sampling) when it is next fitted.
    constexpr qint64 kMostCells = 4000;
    // For example, 100 rows by 50 columns is 5000 cells, more than 4000, and marks the needs
    // stale. Once stale, they stay so until the next fit measures every column.
    if (!isVisible() || qint64(bottom - top + 1) * (right - left + 1) > kMostCells)
        m_bNeedStale = true;
    if (!m_bNeedStale) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int grid = showGrid() ? 1 : 0;
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right && column < int(m_cellNeed.size()); ++column) {
                const QModelIndex index = m_pModel->index(row, column);
                int& need = m_cellNeed[size_t(column)];
                // One pixel is added for the grid line when grid lines show. Columns beyond
                // m_cellNeed are skipped, and the size mismatch makes the next fit measure them.
                need = std::max(need, itemDelegateForIndex(index)->sizeHint(option, index).width() + grid);
            }
        }
    }
    scheduleFit();
}

int CGridWnd::sizeHintForColumn(int column) const
{
    // Batched rows are announced first so the table's measuring includes them.
    m_pModel->AnnounceRows();
    return QTableView::sizeHintForColumn(column);
}

int CGridWnd::sizeHintForRow(int row) const
{
    m_pModel->AnnounceRows();
    return QTableView::sizeHintForRow(row);
}

void CGridWnd::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // A fit asked for while the grid was hidden was dropped, so it is asked for again here.
    scheduleFit();
}

void CGridWnd::FitColumnsToContents()
{
    // The rows appended this turn count too.
    m_pModel->AnnounceRows();
    QHeaderView* header = horizontalHeader();
    const int columns = int(GetColCount());
    // A full measure runs when the needs are stale or the column count has changed.
    if (m_bNeedStale || int(m_cellNeed.size()) != columns) {
        m_cellNeed.assign(size_t(columns), 0);
        // Rows are sampled, so a long grid costs no more than a short one.
        for (int column = 0; column < columns; ++column)
            m_cellNeed[size_t(column)] = std::max(0, sizeHintForColumn(column));
        m_bNeedStale = false;
    }
    auto shown = [&](int column) {
        return !header->isSectionHidden(column) && header->sectionSize(column) > 0;
    };
    // A column the grid fixed keeps its width whatever it holds.
    auto sizable = [&](int column) { return header->sectionResizeMode(column) != QHeaderView::Fixed; };
    // The last shown column (in the order shown) may give up what it only
    // holds to fill the grid; every other column keeps at least its width.
    int last = -1;
    for (int visual = columns - 1; visual >= 0 && last < 0; --visual) {
        const int column = header->logicalIndex(visual);
        if (column >= 0 && shown(column))
            last = sizable(column) ? column : columns;
    }
    QList<int> wanted(columns, -1);
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        if (!shown(column))
            continue;
        const int size = header->sectionSize(column);
        if (sizable(column)) {
            const int need = std::max(m_cellNeed[size_t(column)], header->sectionSizeHint(column));
            // Every column other than the last keeps at least its current width. The last one asks
            // only for what it needs.
            wanted[column] = column == last ? need : std::max(size, need);
        } else {
            wanted[column] = size;
        }
        total += wanted[column];
    }
    const int room = viewport()->width();
    // When the columns need more than the viewport is wide, no width changes and the table
    // scrolls.
    if (total > room)
        return;
    for (int column = 0; column < columns; ++column)
        if (column != last && wanted[column] > header->sectionSize(column))
            header->resizeSection(column, wanted[column]);
    if (last >= 0 && last < columns) {
        // The last column takes the room left over, but never less than it needs. For example,
        // with room 500, others wanting 100 and 150, and a last column needing 80, it gets 250.
        const int fill = std::max(wanted[last], room - (total - wanted[last]));
        if (fill != header->sectionSize(last))
            header->resizeSection(last, fill);
    }
}

bool CGridWnd::viewportEvent(QEvent* event)
{
    // A scroll bar that comes or goes changes the room the columns have.
    if (event->type() == QEvent::Resize)
        scheduleFit();
    // Rows appended since the event loop last ran are drawn, and scrolled
    // to, like the others, even when the grid is drawn before that turn.
    if (event->type() == QEvent::Paint && m_pModel->rowCount() < int(GetRowCount())) {
        m_pModel->AnnounceRows();
        // Lays the new rows out now, so the paint that follows includes them.
        executeDelayedItemsLayout();
    }
    return QTableView::viewportEvent(event);
}

bool CGridWnd::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab handling comes first, then the drop-down keys, before the table sees the key.
        if (ProcessKeys(key))
            return true;
        // A list cell opens its list by the keys a drop-down list opens by.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool dropKey = (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
                             ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && modifiers == Qt::AltModifier);
        if (dropKey && DropDownCurrentCell())
            return true;
        // F4 opens a text cell as it opens a list cell; the keys that follow,
        // Escape among them, are then the editor's and not the dialog's.
        if (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier && state() != EditingState &&
            EditCurrentCell())
            return true;
    }
    return QTableView::event(event);
}

QModelIndex CGridWnd::keyboardEntryCell() const
{
    // Prefers the last current cell while it is enabled and its column is shown.
    const QModelIndex last = m_pModel->IndexOf(m_nLastCurrentRow, m_nLastCurrentCol);
    if (last.isValid() && (last.flags() & Qt::ItemIsEnabled) && !isColumnHidden(last.column()))
        return last;
    const QHeaderView* header = horizontalHeader();
    for (int row = 0; row < m_pModel->rowCount(); ++row) {
        if (isRowHidden(row))
            continue;
        // Otherwise it takes the first enabled cell in visual column order, skipping hidden rows
        // and columns. When no such cell exists, the result is invalid.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            const QModelIndex index = m_pModel->index(row, column);
            if (!isColumnHidden(column) && (index.flags() & Qt::ItemIsEnabled))
                return index;
        }
    }
    return QModelIndex();
}

void CGridWnd::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // A click makes the cell under the mouse current by itself. The table
    // picks a first cell only the first time it gets the focus, and only
    // when that cell is enabled, so a grid whose first column is fixed, or
    // whose rows were filled anew, would otherwise take keys with no cell
    // for them to act on.
    if (event->reason() == Qt::MouseFocusReason || currentIndex().isValid())
        return;
    // Announces batched rows so the search below sees them as well.
    m_pModel->AnnounceRows();
    const QModelIndex entry = keyboardEntryCell();
    if (entry.isValid())
        selectionModel()->setCurrentIndex(entry, QItemSelectionModel::NoUpdate);
}

namespace {

// The next (or previous) control of the dialog that takes the focus by Tab.
QWidget* nextTabStop(QWidget* dialog, QWidget* from, bool previous, QWidget* grid)
{
    // Walks the focus chain from `from` until it comes back to the start, which gives null. The
    // grid and anything inside it, such as its editors, are skipped.
    QWidget* w = from;
    while (true) {
        w = previous ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (w == grid || grid->isAncestorOf(w))
            continue;
        if (dialog->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog) &&
            w->isEnabled() && !w->focusProxy())
            return w;
    }
}

} // namespace

bool CGridWnd::ProcessKeys(QKeyEvent* event)
{
    // Only Tab and Backtab are handled, and only inside a dialog.
    if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        return false;
    QDialog* dialog = nullptr;
    for (QWidget* w = parentWidget(); w && !dialog; w = w->parentWidget())
        dialog = qobject_cast<QDialog*>(w);
    if (!dialog)
        return false;
    const bool shift = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    if (shift) {
        QWidget* previous = nextTabStop(dialog, this, true, this);
        if (!previous)
            return false;
        // Shift+Tab leaves the grid at once for the previous tab stop.
        previous->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    // The dialog moves on once the grid has handled the key as well.
    QPointer<QDialog> target(dialog);
    QPointer<CGridWnd> grid(this);
    // Queued so the table moves its current cell first. The guarded pointers turn the call into
    // nothing if the dialog or the grid is gone by then.
    QMetaObject::invokeMethod(
        dialog,
        [target, grid] {
            QWidget* focus = QApplication::focusWidget();
            if (!target || !grid || !focus)
                return;
            // The search starts from whatever has the focus when the call runs, which may be an
            // editor inside the grid.
            if (QWidget* next = nextTabStop(target, focus, false, grid))
                next->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
    // Let the table move its current cell as a plain Tab would.
    keyPressEvent(event);
    return true;
}
