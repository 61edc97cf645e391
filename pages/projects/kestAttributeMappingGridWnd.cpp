/*
 * Implements the two-column mapping grid. InitializeGrid sets the columns and registers the
 * drop-list and edit controls. SetPropertyNames fills column 1, and FillChoiceList switches column
 * 2 between free text and a list. The Set and Collect methods write and read column 2 by property
 * name, and OnEndEditing refuses a value that another row already maps. ReadMappablePropertyNames
 * reads the vault's definitions to produce the names passed to SetPropertyNames.
 */
#include "pages/projects/kestAttributeMappingGridWnd.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/CCustDropList.h"
#include "app/controls/CCustEdit.h"
#include "app/controls/CGridControl.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "pages/projects/kestTitleBlockStrings.h"
#include "platform/ui/CWaitCursor.h"

#include <QHash>
#include <QHeaderView>

namespace {

constexpr unsigned int kPropertyHeader = 288;
constexpr unsigned int kNotMapped = 290;
constexpr unsigned int kDuplicateValue = 384;
// The column-2 header string for each Mode, in enum order, indexed by m_nMode.
constexpr unsigned int kValueHeaders[] = {337, 338, 289};

} // namespace

kestAttributeMappingGridWnd::kestAttributeMappingGridWnd(QWidget* parent) : CGridWnd(parent) {}

void kestAttributeMappingGridWnd::InitializeGrid()
{
    SetColCount(2);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionsMovable(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    SetColumnHeaderResource(1, kPropertyHeader, true);
    // A mode outside 0 to 2 falls back to the first header, so the index stays inside the array.
    SetColumnHeaderResource(2, kValueHeaders[m_nMode >= 0 && m_nMode <= 2 ? m_nMode : 0], true);
    RegisterControl(kChoiceControl, new CCustDropList(this, kChoiceControl, WS_VSCROLL | CBS_DROPDOWN));
    RegisterControl(kEditControl, new CCustEdit(this, kEditControl));
    SetColumnControl(1, kStaticTextControl);
    SetColumnControl(2, kEditControl);
    SizeColumns();
}

void kestAttributeMappingGridWnd::SizeColumns()
{
    const int width = contentsRect().width();
    // The earlier lock state is restored afterwards rather than cleared, and Redraw then paints
    // the result once.
    const bool wasLocked = LockUpdate(true);
    // The widths add up to just under the contents width: 400 px gives 199 and 200.
    setColumnWidth(0, int(width * 0.499));
    setColumnWidth(1, int(width * 0.5));
    LockUpdate(wasLocked);
    Redraw();
}

void kestAttributeMappingGridWnd::SetPropertyNames(const QStringList& names)
{
    // The rows go in anew as one insertion, each whole: thousands of vault
    // properties with a change notice apiece cost the view more than the
    // grid. Column 2 of the rows that stay keeps what it held.
    std::vector<CGridStyle> kept;
    // Only rows that remain are kept. With 10 old rows and 6 names, rows 1 to 6 keep column 2.
    // With 3 old rows and 6 names, rows 4 to 6 start empty.
    for (ROWCOL row = 1; row <= GetRowCount() && row <= ROWCOL(names.size()); ++row)
        kept.push_back(GetStyle(row, 2));
    SetRowCount(0);
    QSharedPointer<const CGridLook> fixed;
    AppendRows(ROWCOL(names.size()), [&](ROWCOL row, ROWCOL col, CGridModel::CellInit& cell) {
        if (col == 1) {
            // One read-only, disabled look is built from the first column-1 cell's initial look
            // and shared by every column-1 cell.
            if (!fixed) {
                auto look = QSharedPointer<CGridLook>::create(cell.look ? *cell.look : CGridLook());
                look->readOnly = true;
                look->enabled = false;
                fixed = look;
            }
            cell.value = names[qsizetype(row) - 1];
            cell.look = fixed;
        } else if (row <= kept.size()) {
            const CGridStyle& style = kept[row - 1];
            cell.value = style.value;
            cell.itemData = style.itemData;
            cell.look = QSharedPointer<CGridLook>::create(style.look);
        }
    });
    SizeColumns();
}

void kestAttributeMappingGridWnd::FillChoiceList(const QStringList& names)
{
    if (names.isEmpty()) {
        SetColumnControl(2, kEditControl);
    } else {
        // A leading empty entry lets a row be set back to unmapped.
        QString choices;
        // Each name is prefixed by a newline, so the list opens with an empty entry: {A, B} gives
        // "\nA\nB".
        for (const QString& name : names)
            choices += QLatin1Char('\n') + name;
        SetColumnControl(2, kChoiceControl, choices);
    }
    // Zero rows are skipped, so no range ending at row 0 is built.
    if (GetRowCount() > 0)
        SetValueRange(CGridRange(1, 2, GetRowCount(), 2), QString());
    // This reloads an open editor from its cell, so the emptied value shows there too.
    TransferCurrentCell(false);
}

void kestAttributeMappingGridWnd::ClearMappedValues()
{
    // What is being typed is stored first, so that it is cleared with the rest.
    TransferCurrentCell(true);
    if (GetRowCount() > 0)
        SetValueRange(CGridRange(1, 2, GetRowCount(), 2), QString());
    TransferCurrentCell(false);
}

bool kestAttributeMappingGridWnd::SetMappedValue(const QString& key, const QString& value)
{
    for (ROWCOL row = 1; row <= GetRowCount(); ++row) {
        // Rows are scanned from the top and the first match ignoring case is used; with no match
        // nothing is set.
        if (GetValueRowCol(row, 1).compare(key, Qt::CaseInsensitive) == 0) {
            SetValueRange(CGridRange(row, 2), value);
            return true;
        }
    }
    return false;
}

void kestAttributeMappingGridWnd::SetMappedValues(const QMap<QString, QString>& values)
{
    // The first row of a property wins, as in a search from the top.
    QHash<QString, ROWCOL> rows;
    // Rows are walked bottom-up, so an earlier row overwrites a later one: a property at rows 3
    // and 7 maps to row 3. A key with no row gets 0 from value() and is skipped, since rows start
    // at 1.
    for (ROWCOL row = GetRowCount(); row >= 1; --row)
        rows.insert(GetValueRowCol(row, 1).toCaseFolded(), row);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (const ROWCOL row = rows.value(it.key().toCaseFolded()); row > 0)
            SetValueRange(CGridRange(row, 2), it.value());
    }
}

void kestAttributeMappingGridWnd::SetCurrentRowValue(const QString& value)
{
    ROWCOL row = 0;
    ROWCOL col = 0;
    // Without a current cell, or with its row out of range, nothing is set.
    if (!GetCurrentCell(row, col) || row < 1 || row > GetRowCount())
        return;
    SetValueRange(CGridRange(row, 2), value);
    if (col == 2)
        TransferCurrentCell(false);
}

void kestAttributeMappingGridWnd::RemoveAllRows()
{
    // The typed text goes with its row: it is neither stored nor checked.
    ROWCOL row = 0;
    ROWCOL col = 0;
    if (GetCurrentCell(row, col))
        if (CGridControl* control = GetControl(row, col))
            if (QWidget* editor = control->ActiveEditor())
                closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    const bool wasLocked = LockUpdate(true);
    SetRowCount(0);
    LockUpdate(wasLocked);
    Redraw();
}

bool kestAttributeMappingGridWnd::IsMappedValue(const QString& value)
{
    return !value.isEmpty() &&
           value.compare(CKestServerAdminApp::LoadString(kNotMapped), Qt::CaseInsensitive) != 0;
}

bool kestAttributeMappingGridWnd::CollectMappings(kestQvOleMappingInfo& mapping) const
{
    bool mapped = false;
    for (ROWCOL row = 1; row <= GetRowCount(); ++row) {
        const QString value = GetCellText(row, 2);
        if (IsMappedValue(value)) {
            // A property listed in two rows is offered twice, in row order.
            mapping.AddMapping(GetValueRowCol(row, 1), value);
            mapped = true;
        }
    }
    return mapped;
}

bool kestAttributeMappingGridWnd::CollectMappingsToMap(QMap<QString, QString>& mapping) const
{
    for (ROWCOL row = 1; row <= GetRowCount(); ++row) {
        const QString value = GetCellText(row, 2);
        if (IsMappedValue(value))
            mapping.insert(GetValueRowCol(row, 1), value);
    }
    return true;
}

bool kestAttributeMappingGridWnd::IsUniqueValue(ROWCOL row) const
{
    const QString value = GetValueRowCol(row, 2);
    if (!IsMappedValue(value))
        return true;
    // Duplicates are compared exactly, with case: "Title" and "TITLE" in two rows both pass,
    // unlike the case-blind check against the not-mapped text.
    for (ROWCOL other = 1; other <= GetRowCount(); ++other)
        if (other != row && GetValueRowCol(other, 2) == value)
            return false;
    return true;
}

bool kestAttributeMappingGridWnd::OnEndEditing(ROWCOL row, ROWCOL col)
{
    // Only column 2 is checked, and only when the grid has a parent widget.
    if (col != 2 || !parentWidget() || IsUniqueValue(row))
        return true;
    KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kDuplicateValue));
    SetValueRange(CGridRange(row, 2), QString());
    return false;
}

void kestAttributeMappingGridWnd::resizeEvent(QResizeEvent* event)
{
    CGridWnd::resizeEvent(event);
    SizeColumns();
}

namespace {

// System properties the title-block reader fills itself.
bool isReaderOwnName(const QString& name)
{
    for (const char* own : {"Status", "Author", "Project"})
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool ReadMappablePropertyNames(QWidget* owner, bool leaveOutReaderOwn, QStringList& names)
{
    // The cursor shows waiting for as long as the server read lasts.
    CWaitCursor wait;
    kestCustPropDefsInfo defs;
    const int code = KestApp()->m_adminConnection.GetCustPropInfo(defs);
    // On failure the error is shown to owner and names is left as it was.
    if (code != 0) {
        KestApp()->MsgServerError(
            owner, code, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kPropertiesUnreadable));
        return false;
    }
    QStringList system, others;
    // The iterator is reset first so GetNext starts at the first definition; it returns null after
    // the last.
    defs.ResetIterator();
    while (const kestCustPropDefEntry* entry = defs.GetNext()) {
        if (!entry->HasSystemFlag())
            others << entry->GetName();
        else if (!leaveOutReaderOwn || !isReaderOwnName(entry->GetName()))
            system << entry->GetName();
    }
    // names is replaced, not appended to: System [Status, Title] and others [Cost] with
    // leaveOutReaderOwn give [Title, Cost].
    names = system + others;
    return true;
}
