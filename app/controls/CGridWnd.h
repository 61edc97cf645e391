#pragma once
// The base of every grid window: a table whose columns keep an id that
// travels with them when they move, a header menu with which the user hides
// and shows columns, and the saving, restoring and resetting of the column
// layout (order and hidden columns) in the per-user settings. Tab leaves the
// grid for the dialog's next or previous control.
//
// Rows and columns count as in a spreadsheet kit: row 0 is the header row,
// column 0 the row-header column, data cells start at (1, 1). Each header
// cell carries its column's id as item data.

#include "app/controls/CGridModel.h"
#include "app/controls/kestHeaderMenu.h"
#include "platform/ui/CCmdTarget.h"

#include <QStringList>
#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class CGridControl;
class CMenu;
class QPainter;

class CGridWnd : public QTableView, public CCmdTarget
{
    Q_OBJECT
public:
    // Commands of the header menu.
    enum : unsigned int
    {
        ID_HIDE_COLUMN = kestHeaderMenu::kHideColumn,
        ID_SHOW_ALL_COLUMNS = kestHeaderMenu::kShowAllColumns,
        ID_SAVE_LAYOUT = kestHeaderMenu::kSaveLayout,
        ID_DEFAULT_LAYOUT = kestHeaderMenu::kDefaultLayout,
        ID_RESTORE_LAYOUT = kestHeaderMenu::kRestoreLayout,
        ID_SHOW_COLUMN_FIRST = kestHeaderMenu::kFirstShowColumn,
        ID_SHOW_COLUMN_LAST = kestHeaderMenu::kLastShowColumn,
    };
    // The caption of the header menu's hidden-columns submenu.
    static constexpr unsigned int kShowColumnStringId = 624;
    // The control id of drop-down header cells.
    static constexpr unsigned int kHeaderChoiceControlId = 622;
    // Every grid knows the "Static Text" cell: its value shown, never edited.
    static constexpr unsigned int kStaticTextControl = 52513;

    explicit CGridWnd(QWidget* parent = nullptr);
    ~CGridWnd() override;

    // --- the table
    CGridModel* Model() const { return m_pModel; }
    ROWCOL GetRowCount() const { return m_pModel->GetRowCount(); }
    ROWCOL GetColCount() const { return m_pModel->GetColCount(); }
    void SetRowCount(ROWCOL rows);
    // Rows added at the end as one insertion: each new cell starts with its
    // column's control look, and fill may change what it holds.
    void AppendRows(ROWCOL count, const std::function<void(ROWCOL, ROWCOL, CGridModel::CellInit&)>& fill);
    void SetColCount(ROWCOL cols);
    CGridStyle GetStyle(ROWCOL row, ROWCOL col) const { return m_pModel->GetStyle(row, col); }
    void SetStyleRange(const CGridRange& range, const CGridStyle& style)
    {
        m_pModel->SetStyleRange(range, style);
    }
    void SetValueRange(const CGridRange& range, const QString& value);
    QString GetValueRowCol(ROWCOL row, ROWCOL col) const { return m_pModel->GetValue(row, col); }

    // Takes the control; cells name it by its id.
    void RegisterControl(unsigned int controlId, CGridControl* control);
    // The control that draws and edits the cell.
    CGridControl* GetControl(ROWCOL row, ROWCOL col) const;
    CGridControl* GetRegisteredControl(unsigned int controlId) const;

    // Every data cell of the column takes the control and its choice list
    // (entries separated by "\n"), and so do the rows added later.
    void SetColumnControl(ROWCOL col, unsigned int controlId, const QString& choiceList = QString());

    bool SetCurrentCell(ROWCOL row, ROWCOL col);
    // False when there is no current cell.
    bool GetCurrentCell(ROWCOL& row, ROWCOL& col) const;
    // Opens the current cell's editor.
    bool EditCurrentCell();
    // Opens the current cell's list, when it is an editable drop-down cell
    // (F4, Alt+Down and Alt+Up, and a click on the cell's button); false
    // when the cell has no list to open.
    bool DropDownCurrentCell();
    // With the current cell being edited: save stores what is typed (no end-
    // of-editing check), else the editor reloads the cell's stored value.
    // False when there is no current cell.
    bool TransferCurrentCell(bool save = true);

    // Takes the rows from..to out of the table; false when outside it.
    bool RemoveRows(ROWCOL from, ROWCOL to) { return m_pModel->RemoveRows(from, to); }

    bool HideCols(ROWCOL from, ROWCOL to, bool hide = true);
    bool IsColHidden(ROWCOL col) const;
    // Moves the columns from..to so that they start at dest.
    bool MoveCols(ROWCOL from, ROWCOL to, ROWCOL dest);
    // Stops or restarts drawing; the state before.
    bool LockUpdate(bool lock = true);
    bool IsLockUpdate() const { return m_bLocked; }
    void Redraw();

    // Widens cut columns to their contents while the grid has room for all
    // of them, the last shown column filling what is left; hidden columns
    // stay hidden, fixed ones keep their width and no other column ever
    // shrinks. Runs by itself once per turn of the event loop after rows
    // are added, cells change or the grid is resized.
    void FitColumnsToContents();

    // Row and column under a point of the grid window; false outside the cells.
    bool HitTest(const QPoint& point, ROWCOL& row, ROWCOL& col) const;

    // Freezes the first frozenCols shown columns at the grid's left edge:
    // they stay in place while the others scroll sideways beneath them, and
    // the first headerCols of them are drawn as header cells. Hidden columns
    // do not count. While the grid is too narrow to show anything beside
    // them, they scroll with the others.
    void SetFrozenCols(ROWCOL frozenCols, ROWCOL headerCols = 0);
    ROWCOL GetFrozenCols() const { return m_nFrozenCols; }
    ROWCOL GetHeaderCols() const { return m_nHeaderCols; }
    // The frozen columns in force, as the table's sections in the order
    // shown, and the width they take; none, and 0, while nothing is frozen.
    QList<int> FrozenSections() const;
    int FrozenWidth() const;
    // The column whose header section is drawn at a point of the header's
    // viewport (0 for none), and where a column's section is drawn there.
    ROWCOL HeaderColumnAt(const QPoint& point) const;
    int HeaderSectionPosition(ROWCOL col) const;
    // The frozen cells answer for the left edge of the cells' area, where
    // they are drawn, and the others are scrolled clear of them.
    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Draws a cell's three-dimensional frame and the lines of its own edges
    // along the cell's outer pixels; with a grid width, the lines of the
    // right and bottom edges lie on the grid's lines beside the cell and run
    // on through the crossing at their end.
    static void DrawCellEdges(QPainter* painter, const QRect& cell, const CGridLook& look, const QPalette& palette,
                              int grid = 0);

    // List-box mode: whole rows are selected, one at a time.
    void SetListBoxMode(bool on);
    // Selects or deselects a whole row.
    void SelectRow(ROWCOL row, bool select = true);
    // The rows with a selected cell, ascending.
    QList<ROWCOL> GetSelectedRows() const;

    // --- what the system's grids build on
    void SetLayoutId(int id) { m_nLayoutId = id; }
    int GetLayoutId() const { return m_nLayoutId; }
    void SetColumnHeader(ROWCOL col, const QString& text, bool readOnly);
    void SetColumnHeaderResource(ROWCOL col, unsigned int stringId, bool readOnly);
    void SetColumnHeaderChoice(ROWCOL col, unsigned int stringId, const QString& choices);
    // The cell's item data; 0 outside the grid.
    quintptr GetCellItemData(qint64 row, ROWCOL col) const;
    // The column whose header carries the id; 0 when none.
    ROWCOL ColumnIndexById(quintptr id) const;
    // What the cell shows; for the cell being edited, what is typed.
    QString GetCellText(ROWCOL row, ROWCOL col) const;
    void DisableRange(const CGridRange& range);
    void EnableRange(const CGridRange& range);
    // The grid's property for output without colour: the cells that honour
    // it draw black on white.
    void SetBlackWhite(bool on)
    {
        m_bBlackWhite = on;
        viewport()->update();
    }
    bool GetBlackWhite() const { return m_bBlackWhite; }

    void LoadColumnLayout() { RestoreColumnLayout(); }
    void GetColumnLayout(QString& order, QStringList& hidden) const;
    void ApplyColumnLayout(QString order, const QStringList& hidden);
    void StoreDefaultLayout();
    // The settings key of the layout id; empty when it has none.
    static QString LayoutKey(int layoutId);

    // The header menu and its commands.
    void ShowColumnMenu(const QPoint& point);
    void OnHideColumn();
    void OnShowColumn(unsigned int commandId);
    void ShowAllColumns();
    void OnShowAllColumns();
    void SaveColumnLayout();
    void RestoreColumnLayout();
    void OnDefaultColumnLayout();

    // Shows the prepared header menu (and the menus of derived grids) at a
    // global point and answers the command chosen, 0 for none. Tests put
    // their own in place of the menu.
    using MenuTracker = kestHeaderMenu::Tracker;
    void SetMenuTracker(MenuTracker tracker) { m_menuTracker = std::move(tracker); }

    // Kept by the mouse-over hook.
    ROWCOL m_nMouseOverCol = 0;
    ROWCOL m_nMouseOverRow = 0;
    // Columns 1 to this number can neither be hidden from the menu nor offered.
    ROWCOL m_nFixedColumnCount = 0;
    // Indexed by column id: a true entry is never offered, shown or saved as
    // hidden. The grid owns it.
    std::unique_ptr<bool[]> m_pNeverOffered;
    size_t m_nNeverOfferedCount = 0;
    // A column order in the saved-layout format, for the reset; empty: id order.
    QString m_strDefaultOrder;
    // For a derived grid's own use; never read here.
    void* m_pDerivedData = nullptr;

protected:
    // The mouse-over hook: keeps the cell under the mouse; false lets the
    // grid go on with its own handling.
    virtual bool OnMouseMoveOver(ROWCOL row, ROWCOL col, Qt::KeyboardModifiers flags, const QPoint& point);
    // Every key pressed in the grid comes here first; true when handled.
    // Tab leaves the grid for the dialog's neighbours.
    virtual bool ProcessKeys(QKeyEvent* event);
    // A right click (row and column 0 outside the cells); true when the
    // derived grid handled it, else the header menu is shown.
    virtual bool OnRButtonClickedRowCol(ROWCOL row, ROWCOL col, const QPoint& point);
    // Shows a menu at a global point through the tracker (or for real) and
    // answers the command chosen, 0 for none.
    unsigned int TrackMenu(CMenu& menu, const QPoint& global);
    // An edited cell's text was stored; false refuses it (the derived grid
    // then puts the cell right).
    virtual bool OnEndEditing(ROWCOL row, ROWCOL col);
    // A left press starts a selection on the row (0 outside the cells).
    virtual void OnStartSelection(ROWCOL row);
    // The user dropped column from at place dest (counted after the move);
    // the place it goes to, or 0 to leave it where it was.
    virtual ROWCOL OnColumnDropped(ROWCOL from, ROWCOL dest);

    // Measure every row, the appended ones the views have not heard of yet too.
    int sizeHintForColumn(int column) const override;
    int sizeHintForRow(int row) const override;

    // A cell scrolled beneath the frozen ones comes clear of them before
    // its editor opens.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateEditorGeometries() override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A grid reached from the keyboard has a current cell for the keys to
    // act on: the one last current, or else the first that can take it.
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Enter in a cell commits and closes its editor only once the events
    // have run; a cell closed meanwhile (the current cell moved, the rows
    // were filled anew) has nothing left to commit or close.
    void commitData(QWidget* editor) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Draws the frozen cells over what scrolled beneath them.
    void paintFrozenCells(QPaintEvent* event);
    // The first and last visual rows drawn in a part of the viewport.
    std::pair<int, int> visualRowsIn(const QRect& area) const;
    // The cell under the mouse; invalid when none.
    QModelIndex hoveredIndex() const;
    // Draws a cell as the table does, in the option's rectangle.
    void paintCell(QPainter& painter, QStyleOptionViewItem option, const QModelIndex& index, int visual,
                   const QModelIndex& hover);
    // Draws the cells' own edge lines and frames over the grid's lines.
    void paintCellEdges(QPaintEvent* event);
    // Whether the column's cells are drawn as header cells.
    bool isHeaderStyleColumn(int section) const;
    // Draws a cell of a header-style column's background as a row header is
    // drawn, and takes the selection's highlight off what goes over it.
    void drawHeaderStyleCell(QPainter* painter, QStyleOptionViewItem& option) const;
    void updateFrozenArea();

    // Whether one of the grid's controls has the editor open.
    bool ownsEditor(const QWidget* editor) const;
    // The cell a grid without a current cell takes when the keyboard brings
    // it the focus; invalid when no cell is enabled.
    QModelIndex keyboardEntryCell() const;
    void scheduleFit();
    // Widens what the columns' cells need by the cells of the block
    // (model rows and columns), then schedules the fit.
    void measureCells(int top, int left, int bottom, int right);
    bool isFlagged(ROWCOL col) const;
    // The column with the header text (compared ignoring case), 0 when none.
    ROWCOL columnByHeaderText(const QString& text) const;
    ROWCOL columnOfToken(const QString& token) const;
    // Hidden, unflagged columns with a header text: what the menu offers.
    QList<ROWCOL> offeredColumns() const;
    void restoreIdOrder();
    void applyColumnState();
    QList<CGridControl*> allControls() const;
    // Runs body with drawing locked and redraws afterwards when it was not
    // locked before.
    template <class Body> void locked(Body body);

    class Dispatcher;
    CGridModel* m_pModel;
    Dispatcher* m_pDispatcher;
    std::map<unsigned int, std::unique_ptr<CGridControl>> m_controls;
    std::unique_ptr<CGridControl> m_pPlainEdit;
    int m_nLayoutId = 0;
    ROWCOL m_nFrozenCols = 0;
    ROWCOL m_nHeaderCols = 0;
    QPoint m_menuPoint;
    bool m_bLocked = false;
    bool m_bBlackWhite = false;
    bool m_bFitPending = false;
    // While set, an open editor is not reloaded from its cell.
    bool m_bKeepEditorText = false;
    // The cell last current, kept while the rows are filled anew.
    ROWCOL m_nLastCurrentRow = 0;
    ROWCOL m_nLastCurrentCol = 0;
    // The widest cell of each column as last measured; stale after rows go,
    // columns change or the grid was not shown.
    std::vector<int> m_cellNeed;
    bool m_bNeedStale = true;
    // Per column, moved with it.
    std::vector<bool> m_hidden;
    struct ColumnControl
    {
        bool set = false;
        unsigned int controlId = 0;
        QString choiceList;
        // The look appended rows start with in this column.
        QSharedPointer<const CGridLook> look;
    };
    std::vector<ColumnControl> m_columnControls;
    MenuTracker m_menuTracker;
};
