#pragma once
// The cells of a grid window: row 0 holds the column headers, column 0 the
// row headers, and the data cells run from (1, 1). The table keeps one value
// and one item-data word per cell; everything else about a cell's look is a
// style shared by all the cells it was set on, so a grid of 100,000 rows
// costs little more than its texts.
//
// The view sees the data cells only: model row r is grid row r + 1 and model
// column c is grid column c + 1; the headers come from headerData.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <vector>

using ROWCOL = quint32;

// A block of cells, both corners included.
struct CGridRange
{
    ROWCOL top = 0;
    ROWCOL left = 0;
    ROWCOL bottom = 0;
    ROWCOL right = 0;

    CGridRange() = default;
    CGridRange(ROWCOL row, ROWCOL col) : top(row), left(col), bottom(row), right(col) {}
    CGridRange(ROWCOL t, ROWCOL l, ROWCOL b, ROWCOL r) : top(t), left(l), bottom(b), right(r) {}
};

// The pen of a line a cell draws along one of its edges. A null pen draws
// nothing, so the edge shows no line at all, not even the grid's.
struct CGridPen
{
    enum Style : int
    {
        kSolid = 0,
        kDash = 1,
        kDot = 2,
        kDashDot = 3,
        kDashDotDot = 4,
        kNull = 5,
    };
    int style = kNull;
    int width = 1;
    QColor colour;

    static CGridPen Null() { return {}; }
    static CGridPen Solid(const QColor& colour) { return {kSolid, 1, colour}; }
    bool IsNull() const { return style == kNull || width <= 0 || !colour.isValid(); }
    // The pen as the painter draws it.
    Qt::PenStyle PenStyle() const;
};

// What a cell looks like and how it is edited, apart from its value.
struct CGridLook
{
    // The edges a cell may draw a line of its own along.
    enum Border : int
    {
        kBorderLeft = 0,
        kBorderRight = 1,
        kBorderTop = 2,
        kBorderBottom = 3,
    };
    // The three-dimensional frame of a header cell.
    enum Frame : int
    {
        kFrameNone = 0,
        kFrameRaised = 1,
    };

    // The registered cell control that draws and edits the cell; 0 is the
    // grid's plain edit cell.
    unsigned int controlId = 0;
    bool readOnly = false;
    bool enabled = true;
    bool wrapText = false;
    // Entries separated by "\n", for drop-down cells.
    QString choiceList;
    Qt::Alignment horizontal = Qt::AlignLeft;
    Qt::Alignment vertical = Qt::AlignVCenter;
    // An invalid colour leaves the view's own.
    QColor interior;
    QColor textColor;
    // The angle of the font's baseline, counter-clockwise in tenths of a
    // degree; 0 draws the text level.
    int fontOrientation = 0;
    QHash<int, QVariant> userAttributes;
    // The cell's own line along each edge, by Border; an edge without one
    // shows the grid's line, where the grid draws one.
    std::array<std::optional<CGridPen>, 4> borders;
    int frame = kFrameNone;

    void SetBorder(Border edge, const CGridPen& pen) { borders[size_t(edge)] = pen; }
    // Whether the cell draws its edges itself rather than as the grid does.
    bool HasOwnEdges() const;
};

// A whole cell as the grid's callers set and read it.
struct CGridStyle
{
    QString value;
    quintptr itemData = 0;
    CGridLook look;
};

class CGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CGridModel(QObject* parent = nullptr);

    ROWCOL GetRowCount() const { return ROWCOL(m_rows.size()); }
    ROWCOL GetColCount() const { return ROWCOL(m_header.size()); }
    // Both keep the cells that stay; new cells are empty.
    void SetRowCount(ROWCOL rows);
    void SetColCount(ROWCOL cols);

    bool IsValidCell(ROWCOL row, ROWCOL col) const;
    // The cell's style; an empty style outside the grid.
    CGridStyle GetStyle(ROWCOL row, ROWCOL col) const;
    QString GetValue(ROWCOL row, ROWCOL col) const;
    quintptr GetItemData(ROWCOL row, ROWCOL col) const;
    const CGridLook& GetLook(ROWCOL row, ROWCOL col) const;
    // The first column whose header cell holds the item data; 0 when none.
    ROWCOL HeaderColumnOf(quintptr itemData) const;
    // Every cell of the range (clipped to the grid) takes the style; the
    // cells share one copy of its look.
    void SetStyleRange(const CGridRange& range, const CGridStyle& style);
    void SetValue(ROWCOL row, ROWCOL col, const QString& value);
    // The cell's item data alone: nothing a view shows changes, so no
    // notice goes out.
    void SetItemData(ROWCOL row, ROWCOL col, quintptr data);
    // Changes the look of each cell of the range through the editor.
    template <class Edit>
    void ModifyLook(const CGridRange& range, Edit edit);

    // What a new cell holds when rows are appended whole; a null look is the
    // plain one.
    struct CellInit
    {
        QString value;
        quintptr itemData = 0;
        QSharedPointer<const CGridLook> look;
    };
    // Appends count rows whose cells fill(row, col, cell) sets before the
    // view hears of them: one insertion and no change notice per cell, so a
    // list that grows a row at a time stays cheap.
    void AppendRows(ROWCOL count, const std::function<void(ROWCOL, ROWCOL, CellInit&)>& fill);
    // With batching on, appended rows reach the views as one insertion when
    // the event loop next runs, or sooner when anything else changes the
    // table or an index is asked for: a view's work for each inserted row
    // is most of what filling a shown grid a row at a time costs. The
    // grid's own calls see every row at once either way.
    void SetBatchAppends(bool on);
    // Tells the views now of the rows appended since they last heard.
    void AnnounceRows();

    // Takes the rows from..to out; false when they are not all in the grid.
    bool RemoveRows(ROWCOL from, ROWCOL to);
    // Takes out the rows listed (ascending, each once), all at once: a few
    // runs of adjacent rows one run at a time, many in one pass under a
    // reset of the views, so a scattered selection costs one pass over the
    // grid rather than one per row. False, and nothing removed, when a row
    // is not in the grid.
    bool RemoveRowSet(const QList<ROWCOL>& rows);
    // Reorders the rows from..to by the values of column col, keeping the
    // order of equal ones; compare answers <0, 0 or >0 as for ascending order.
    void SortRows(ROWCOL from, ROWCOL to, ROWCOL col, bool descending,
                  const std::function<int(const QString&, const QString&)>& compare);

    // Moves the columns from..to so that the first of them lands at dest
    // (indices as before the move); the grid re-applies its own column state.
    void MoveCols(ROWCOL from, ROWCOL to, ROWCOL dest);

    // Grid coordinates of a model index and back.
    static ROWCOL RowOf(const QModelIndex& index) { return ROWCOL(index.row() + 1); }
    static ROWCOL ColOf(const QModelIndex& index) { return ROWCOL(index.column() + 1); }
    QModelIndex IndexOf(ROWCOL row, ROWCOL col) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Cell
    {
        QString value;
        quintptr itemData = 0;
        QSharedPointer<const CGridLook> look;
    };
    using Row = std::vector<Cell>;

    Cell* cell(ROWCOL row, ROWCOL col);
    const Cell* cell(ROWCOL row, ROWCOL col) const;
    void cellsChanged(const CGridRange& range);
    // The rows the views know of: all but those waiting to be announced.
    ROWCOL m_announced = 0;
    bool m_batchAppends = false;
    bool m_announceQueued = false;

    // Row 0 (the headers), then the data rows; the row headers of column 0
    // are the row numbers and keep no cells.
    Row m_header;
    std::vector<Row> m_rows;
    QSharedPointer<const CGridLook> m_plain;
    // The header cells' item data to their columns, built on the first look-up
    // after the header row changed: grids look their columns up by id for
    // every cell they write.
    mutable QHash<quintptr, ROWCOL> m_headerColumns;
    // The ids below this, which are most, are found by index instead.
    static constexpr quintptr kSmallHeaderIds = 64;
    mutable std::vector<ROWCOL> m_smallHeaderColumns;
    mutable bool m_headerColumnsStale = true;
};

template <class Edit>
void CGridModel::ModifyLook(const CGridRange& range, Edit edit)
{
    AnnounceRows();
    for (ROWCOL row = range.top; row <= range.bottom && row <= GetRowCount(); ++row) {
        for (ROWCOL col = std::max<ROWCOL>(range.left, 1); col <= range.right && col <= GetColCount(); ++col) {
            Cell* c = cell(row, col);
            auto look = QSharedPointer<CGridLook>::create(c->look ? *c->look : CGridLook());
            edit(*look);
            c->look = look;
        }
    }
    cellsChanged(range);
}
