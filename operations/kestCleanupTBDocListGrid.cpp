/*
 * Runs the clean-up dialog's document list, one row per document with a check box cell that stores
 * the text "1" or "0". Every other cell is found through its column's id, so moved columns still
 * resolve. Check cells change by a click, a shift-click over a selection, Ctrl+A, the corner
 * button or CheckAll/UncheckAll. After each change m_nChecked is recounted or set, and
 * NotifyParent posts the row and checked counts to the dialog's OnUpdateButtonsMessage slot.
 * SetupGrid must run before rows are added, since it creates the columns, their controls and the
 * saved layout.
 */
#include "operations/kestCleanupTBDocListGrid.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestGridCheckBox.h"
#include "platform/ui/CDialog.h"
#include "protocol/kestStringUtils.h"

#include <QAbstractButton>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>

#include <cstdlib>
#include <functional>

namespace {

// NotifyParent checks this signature with indexOfMethod before the queued call, so a target
// without exactly this slot gets no message.
constexpr char kCleanupUpdateButtonsSlot[] = "OnUpdateButtonsMessage(int,int)";

// Header string ids per column place, with index 0 for the row header; a zero leaves the header
// empty, as for the check column.
constexpr unsigned int kCleanupHeaderStrings[kestCleanupTBDocListGrid::kColumns + 1] = {
    0, 0, 342, 653, 390, 503, 388, 389, 583};
// Shares of the grid's width, the row header first.
constexpr double kCleanupWidthShares[kestCleanupTBDocListGrid::kColumns + 1] = {0.03, 0.03, 0.15, 0.15, 0.25,
                                                                                0.1,  0.1,  0.15, 0.1};

// The check cell's value for checked; IsRowChecked and RecountChecked read any other text as
// unchecked.
const QString kCleanupChecked = QStringLiteral("1");
const QString kCleanupUnchecked = QStringLiteral("0");

// The check box cell; a toggle by key or click is counted at once.
class CleanupCheckCell : public kestGridCheckBox
{
public:
    explicit CleanupCheckCell(kestCleanupTBDocListGrid* grid)
        : kestGridCheckBox(grid, true, 0, 0, kestCleanupTBDocListGrid::kCheckControl), m_pGrid(grid)
    {
    }
    // Recounts by scanning every row rather than stepping by one, so the count holds whatever the
    // toggle changed.
    void OnClickedButton() override
    {
        m_pGrid->RecountChecked();
        m_pGrid->NotifyParent();
    }

private:
    kestCleanupTBDocListGrid* m_pGrid;
};

// Folders the server names by fixed names are shown in the interface
// language, each part behind a backslash.
QString cleanupPathText(const QString& path)
{
    QStringList parts;
    // Empty parts from leading, doubled or trailing backslashes are dropped below: `\A\\B\` gives
    // `\A\B`, and an empty path gives an empty text.
    SplitString(path, parts, QLatin1Char('\\'));
    QString shown;
    // part is taken by value, so TranslateFixedName can rewrite it in place without touching
    // parts.
    for (QString part : std::as_const(parts)) {
        if (part.isEmpty())
            continue;
        KestApp()->TranslateFixedName(part);
        shown += QLatin1Char('\\') + part;
    }
    return shown;
}

// Runs change with the grid's drawing stopped, and redraws afterwards unless
// it was stopped before.
void withCleanupGridLocked(CGridWnd& grid, const std::function<void()>& change)
{
    // LockUpdate returns the earlier locked state, so a call inside an already locked grid leaves
    // the unlocking and redrawing to the outer caller.
    const bool wasLocked = grid.LockUpdate(true);
    change();
    if (!wasLocked) {
        grid.LockUpdate(false);
        grid.Redraw();
    }
}

} // namespace

kestCleanupTBDocListGrid::kestCleanupTBDocListGrid(QWidget* parent) : CGridWnd(parent)
{
    // Every check cell uses this control id, so it is registered before SetupGrid assigns
    // kCheckControl to the check column.
    RegisterControl(kCheckControl, new CleanupCheckCell(this));
    // A column right of the name sorts at each click on its header; the
    // check and name columns, whose headers are clicked by the way, only at a
    // double click. On a column's edge the double click fits the column (the
    // table's own).
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // section is Qt's 0-based index; adding 1 gives the grid's 1-based column, which is
        // compared with the name column's current place.
        if (ROWCOL(section) + 1 > NameColumn())
            SortByColumn(ROWCOL(section) + 1);
    });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (ROWCOL(section) + 1 <= NameColumn())
            SortByColumn(ROWCOL(section) + 1);
    });
    // The corner cell checks every row.
    if (auto* corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        connect(corner, &QAbstractButton::clicked, this, [this] { CheckAll(); });
}

kestCleanupTBDocListGrid::~kestCleanupTBDocListGrid() = default;

void kestCleanupTBDocListGrid::RegisterTemplateClass()
{
    // The factory gives each grid the template's parent widget.
    RegisterTemplateWidgetClass(QStringLiteral("kestCleanupTBDocListGrid"),
                                [](QWidget* parent) { return new kestCleanupTBDocListGrid(parent); });
}

void kestCleanupTBDocListGrid::SetupGrid()
{
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setVisible(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(17);
    setWordWrap(false);
    // The columns must exist before the loop below sets each place's header and control.
    SetColCount(kColumns);
    for (ROWCOL col = 1; col <= kColumns; ++col) {
        if (kCleanupHeaderStrings[col])
            SetColumnHeaderResource(col, kCleanupHeaderStrings[col], true);
        else
            SetColumnHeader(col, QString(), true);
        // Only the check column gets the check control; every other column shows static text.
        SetColumnControl(col, col == kCheckId ? kCheckControl : kStaticTextControl);
    }
    // Sorting starts on the name column; m_sortDirection is left as it is.
    m_nSortColumn = NameColumn();
    // The check boxes stay in sight while the rest of a row scrolls.
    SetFrozenCols(1);
    // RestoreColumnLayout reads the saved order and widths under this id, so it is set before the
    // restore.
    SetLayoutId(kLayoutId);
    // Cached before RestoreColumnLayout, so OnColumnDropped compares against the name column's
    // place at setup.
    m_nNameColumn = NameColumn();
    // The check boxes and the names lead every row; the header menu never
    // hides them.
    m_nFixedColumnCount = NameColumn();
    // Default widths come first; a saved layout then overrides them.
    sizeColumns();
    RestoreColumnLayout();
}

void kestCleanupTBDocListGrid::sizeColumns()
{
    // Widths are shares of the contents width: at 800 pixels the row header gets at least 24, the
    // check column 24 and the name column 120. setColumnWidth takes Qt's 0-based index, hence col
    // - 1.
    const int width = contentsRect().width();
    verticalHeader()->setMinimumWidth(int(width * kCleanupWidthShares[0]));
    for (ROWCOL col = 1; col <= kColumns; ++col)
        setColumnWidth(int(col) - 1, int(width * kCleanupWidthShares[col]));
}

QString kestCleanupTBDocListGrid::FileTypeText(const QString& name)
{
    // 649 is the text for any type the switch does not list.
    unsigned int id = 649;
    // The short-extension setting is read only when the application object exists; otherwise false
    // is passed.
    switch (GetFileTypeFromExtension(name, KestApp() &&
                                               KestApp()->m_globalSettings.m_RecognizeShortExtensionsAsQV)) {
    case 2:
        id = 645;
        break;
    case 3:
        id = 644;
        break;
    case 4:
        id = 646;
        break;
    case 10:
        id = 647;
        break;
    case 15:
        id = 648;
        break;
    default:
        break;
    }
    return CKestServerAdminApp::LoadString(id);
}

ROWCOL kestCleanupTBDocListGrid::AddRow(const QString& c0, const QString& c2, const QString& c3,
                                        const QString& c4, const QString& c1, const QString& c5)
{
    // The new row's number is the old count plus one.
    const ROWCOL row = GetRowCount() + 1;
    SetRowCount(row);
    // A new row always starts unchecked, before its texts are written.
    SetRowChecked(row, false);
    // The arguments are not in the row's order. c1 becomes the project and c5 the path, and the
    // file type comes from c0. Project and path are both shown translated.
    SetRowTexts(row, {c0, FileTypeText(c0), c2, c3, c4, c1, cleanupPathText(c5)});
    return row;
}

bool kestCleanupTBDocListGrid::IsRowChecked(ROWCOL row) const
{
    return GetValueRowCol(row, CheckColumn()) == kCleanupChecked;
}

void kestCleanupTBDocListGrid::SetRowChecked(ROWCOL row, bool checked)
{
    SetValueRange(CGridRange(row, CheckColumn()), checked ? kCleanupChecked : kCleanupUnchecked);
}

void kestCleanupTBDocListGrid::SetCheckCell(ROWCOL row, ROWCOL col, bool checked)
{
    Model()->ModifyLook(CGridRange(row, col), [](CGridLook& look) {
        look.controlId = kCheckControl;
        look.horizontal = Qt::AlignHCenter;
        look.enabled = true;
        look.readOnly = false;
    });
    SetValueRange(CGridRange(row, col), checked ? kCleanupChecked : kCleanupUnchecked);
}

bool kestCleanupTBDocListGrid::GetDocumentName(ROWCOL row, QString& name) const
{
    // Rows are 1-based; 0 or anything past the count returns false and leaves name untouched.
    if (row < 1 || row > GetRowCount())
        return false;
    name = GetValueRowCol(row, NameColumn());
    return true;
}

kestCleanupTBDocRow kestCleanupTBDocListGrid::GetRowTexts(ROWCOL row) const
{
    kestCleanupTBDocRow texts{GetValueRowCol(row, NameColumn()), GetValueRowCol(row, FileTypeColumn()),
                              GetValueRowCol(row, C2Column()),   GetValueRowCol(row, C3Column()),
                              GetValueRowCol(row, C4Column()),   GetValueRowCol(row, ProjectColumn()),
                              GetValueRowCol(row, PathColumn())};
    // Undoes SetRowTexts' translation, so texts read here can be written back with SetRowTexts
    // unchanged.
    KestApp()->UntranslateFixedName(texts.project);
    return texts;
}

void kestCleanupTBDocListGrid::SetRowTexts(ROWCOL row, const kestCleanupTBDocRow& texts)
{
    QString project = texts.project;
    KestApp()->TranslateFixedName(project);
    // Each cell goes to its column's current place, and the project uses the translated copy.
    const std::pair<ROWCOL, const QString*> cells[] = {
        {NameColumn(), &texts.name}, {FileTypeColumn(), &texts.fileType},
        {C2Column(), &texts.c2},     {C3Column(), &texts.c3},
        {C4Column(), &texts.c4},     {ProjectColumn(), &project},
        {PathColumn(), &texts.path}};
    for (const auto& [col, text] : cells)
        SetValueRange(CGridRange(row, col), *text);
}

void kestCleanupTBDocListGrid::RecountChecked()
{
    const ROWCOL col = CheckColumn();
    qint32 checked = 0;
    for (ROWCOL row = 1; row <= GetRowCount(); ++row)
        if (GetValueRowCol(row, col) == kCleanupChecked)
            ++checked;
    m_nChecked = checked;
}

void kestCleanupTBDocListGrid::NotifyParent()
{
    // Falls back to the top-level window when no dialog was set or the set one is gone, since the
    // QPointer then reads null.
    QWidget* target = m_pParentDialog ? m_pParentDialog.data() : window();
    if (!target || target->metaObject()->indexOfMethod(kCleanupUpdateButtonsSlot) < 0)
        return;
    // Queued, so the dialog reacts after the current event returns, with the counts taken now.
    QMetaObject::invokeMethod(target, "OnUpdateButtonsMessage", Qt::QueuedConnection,
                              Q_ARG(int, int(GetRowCount())), Q_ARG(int, int(m_nChecked)));
}

void kestCleanupTBDocListGrid::CheckAll()
{
    setAllChecked(true);
}

void kestCleanupTBDocListGrid::UncheckAll()
{
    setAllChecked(false);
}

void kestCleanupTBDocListGrid::setAllChecked(bool checked)
{
    withCleanupGridLocked(*this, [&] {
        // With no rows the range is skipped, and the count below becomes 0 either way.
        if (GetRowCount() > 0)
            SetValueRange(CGridRange(1, CheckColumn(), GetRowCount(), CheckColumn()),
                          checked ? kCleanupChecked : kCleanupUnchecked);
    });
    // Set directly instead of recounting, since every check cell now holds the same value.
    m_nChecked = checked ? qint32(GetRowCount()) : 0;
    NotifyParent();
}

bool kestCleanupTBDocListGrid::RemoveRow(ROWCOL row)
{
    // Read before removal, since the row is gone afterwards; an out-of-range row counts as
    // unchecked.
    const bool wasChecked = row >= 1 && row <= GetRowCount() && IsRowChecked(row);
    const bool removed = RemoveRows(row, row);
    // The count never goes below zero.
    if (removed && wasChecked && m_nChecked > 0)
        --m_nChecked;
    return removed;
}

void kestCleanupTBDocListGrid::SortByColumn(ROWCOL column)
{
    // Every column has its own direction, the last one included.
    if (column < 1 || column > kColumns)
        column = 1;
    // m_nSortColumn keeps the substituted column 1 when the given one was out of range.
    m_nSortColumn = column;
    bool descending = false;
    // The direction is kept per column place. A 1 sorts descending now and stores 2; anything else
    // sorts ascending and stores 1. Three sorts of column 4 thus go descending, ascending,
    // descending.
    if (m_sortDirection[column] == 1) {
        descending = true;
        m_sortDirection[column] = 2;
    } else {
        m_sortDirection[column] = 1;
    }
    // Case-sensitive locale collation, whose three-way result goes straight to SortRows.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Rows 1 to the row count are sorted with drawing stopped, then redrawn once.
    withCleanupGridLocked(*this, [&] {
        Model()->SortRows(1, GetRowCount(), column, descending,
                          [&collator](const QString& a, const QString& b) { return collator.compare(a, b); });
    });
}

bool kestCleanupTBDocListGrid::ProcessKeys(QKeyEvent* event)
{
    // Ctrl+A checks every row and is still passed on to the base grid.
    if ((event->key() == Qt::Key_A) && (event->modifiers() & Qt::ControlModifier))
        CheckAll();
    return CGridWnd::ProcessKeys(event);
}

// Returns 0 for a column dragged from the check or name place, using the name place cached in
// SetupGrid.
ROWCOL kestCleanupTBDocListGrid::OnColumnDropped(ROWCOL from, ROWCOL dest)
{
    // The check and name columns stay in front of the others.
    if (from <= m_nNameColumn)
        return 0;
    // Other columns land no further left than just right of the name column: with the name column
    // at place 2, a drop at 1 becomes 3.
    return std::max(dest, m_nNameColumn + 1);
}

void kestCleanupTBDocListGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handles the release first; the spread and recount below come after its own
    // handling.
    CGridWnd::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only left releases over a valid cell of the check column go on.
    if (!index.isValid() || CGridModel::ColOf(index) != CheckColumn())
        return;
    // Shift spreads a state over the selection before the recount.
    if (event->modifiers() & Qt::ShiftModifier)
        spreadCheckState(CGridModel::RowOf(index));
    // Recounted on every such release, with Shift or without.
    RecountChecked();
    NotifyParent();
}

void kestCleanupTBDocListGrid::spreadCheckState(ROWCOL clickedRow)
{
    // Row 0, the header, is treated as row 1.
    const int clicked = clickedRow == 0 ? 1 : int(clickedRow);
    const QItemSelection selection = selectionModel()->selection();
    withCleanupGridLocked(*this, [&] {
        for (const QItemSelectionRange& range : selection) {
            // Ranges wider than one column are passed over.
            if (range.left() != range.right())
                continue;
            // Qt's 0-based rows become the grid's 1-based rows.
            const int top = range.top() + 1;
            const int bottom = range.bottom() + 1;
            // The end farther from the clicked row gives the state, the top one on a tie. For rows
            // 3 to 7, a click on 7 or on 5 takes row 3's state, and a click on 3 takes row 7's.
            const int source = std::abs(clicked - top) >= std::abs(bottom - clicked) ? top : bottom;
            const bool checked = IsRowChecked(ROWCOL(source));
            for (int row = top; row <= bottom; ++row)
                SetRowChecked(ROWCOL(row), checked);
        }
    });
}
