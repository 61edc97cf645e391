#pragma once
// The files grid of the bulk load: one row per file an Add collected, with
// its kind button, name, type, revision, number, description, status, target
// project and full path. Each row's record sits in the item data of its name
// cell and belongs to the grid. Columns are found by their ids, because the
// user moves and hides them and the saved layout is put back; the row-number,
// kind and name columns stay in front. One click on the header of a column
// right of the name sorts by it (descending first, then alternating); the
// columns in front sort on a double click.

#include "app/controls/CGridWnd.h"
#include "operations/kestNameRowIndex.h"

#include <QHash>
#include <QString>

class kestBulkLoadFileData;

// What the grid asks of the dialog that holds it.
class kestBulkLoadGridOwner
{
public:
    virtual ~kestBulkLoadGridOwner() = default;
    // False hides the status column: the vault's workflow offers nothing.
    virtual bool HasStatusesToOffer() const = 0;
    // A selection starts on the row; posted, so the grid has finished first.
    virtual void OnGridSelectionStarted(int /*row*/) {}
};

class kestBulkLoadFilesGrid : public CGridWnd
{
    Q_OBJECT
public:
    // Column ids.
    enum : ROWCOL
    {
        kKindColumn = 1,
        kNameColumn = 2,
        kTypeColumn = 3,
        kRevisionColumn = 4,
        kNumberColumn = 5,
        kDescriptionColumn = 6,
        kStatusColumn = 7,
        kProjectColumn = 8,
        kPathColumn = 9,
        kColumnCount = 9,
    };
    // The kind buttons: a vault document, a new one, anything else.
    static constexpr unsigned int kExistingDocumentControl = 510;
    static constexpr unsigned int kNewDocumentControl = 508;
    static constexpr unsigned int kOtherKindControl = 511;
    static constexpr int kLayoutId = 139;
    // The message the owner hears of a starting selection by (WM_USER + 122).
    static constexpr unsigned int kSelectionStartedMessage = 1146;
    // The revision text of documents kept without revisions.
    static QString NotRevisionManaged() { return QStringLiteral("Not Revision Managed"); }

    explicit kestBulkLoadFilesGrid(kestBulkLoadGridOwner* owner = nullptr, QWidget* parent = nullptr);
    ~kestBulkLoadFilesGrid() override;

    // Lets a dialog template create the grid by its class name, without an
    // owner; the dialog sets itself as the owner afterwards.
    static void RegisterTemplateClass();

    void SetOwner(kestBulkLoadGridOwner* owner) { m_pOwner = owner; }
    kestBulkLoadGridOwner* GetOwner() const { return m_pOwner; }

    void InitializeGrid();
    // Each column takes its share of the grid's width.
    void SizeColumns();

    // --- rows (numbered from 1)
    int AddFileRow(int kind, const QString& name, const QString& typeName, const QString& revision,
                   const QString& status, const QString& number, const QString& description,
                   const QString& project, const QString& path);
    bool SetFileRow(int row, int kind, const QString& name, const QString& typeName, const QString& revision,
                    const QString& status, const QString& number, const QString& description,
                    const QString& project, const QString& path);
    void SetRevisionText(int row, const QString& text);
    void SetStatusText(int row, const QString& text);
    bool GetRowTexts(int row, QString& name, QString& typeName, QString& revision, QString& status,
                     QString& number, QString& description, QString& project, QString& path) const;
    kestBulkLoadFileData* GetRowData(int row) const;
    void SetRowData(int row, kestBulkLoadFileData* record);
    int FindRowByName(const QString& name) const;
    int FindRowByPath(const QString& path) const;
    // Presence by name, without regard to case, and the row that holds it.
    bool IsNameInGrid(const QString& name, int& row) const;
    int RowCount() const { return int(GetRowCount()); }

    // Deletes the row's record and frees its name; the row stays.
    void RemoveRowData(int row);
    void RemoveSelectedRows();
    bool RemoveAllRows();
    void ClearAllRowData();
    bool SelectAllRows();
    bool ClearSelection();
    void SelectLastRows(int count);
    // While rows are locked (an Add or a run reads them), the Delete key
    // removes nothing.
    void SetRowsLocked(bool locked) { m_bRowsLocked = locked; }
    // Scrolls so the row is the first one shown.
    void SetTopRow(int row);
    void MoveRowUp(int row);
    void MoveRowDown(int row);

    // Sorts by the column at the position as a header double click does.
    void SortRows(ROWCOL position);
    // The last sort again, in the order its column's state says, state kept.
    void ReSort();
    ROWCOL GetSortColumn() const { return m_nSortColumn; }
    // 1: the next sort of the position is descending; 2: ascending.
    int GetSortState(ROWCOL position) const;

    // The column's current index from its id.
    ROWCOL Column(ROWCOL id) const { return ColumnIndexById(id); }

protected:
    bool ProcessKeys(QKeyEvent* event) override;
    void OnStartSelection(ROWCOL row) override;
    ROWCOL OnColumnDropped(ROWCOL from, ROWCOL dest) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeTexts(int row, int kind, const QString& name, const QString& typeName, const QString& revision,
                    const QString& status, const QString& number, const QString& description,
                    const QString& project, const QString& path);
    void setKind(int row, int kind);
    // The kind column's look of a new row, one shared per kind; none for 0.
    QSharedPointer<const CGridLook> kindLookOf(int kind);
    void setText(int row, ROWCOL id, const QString& text);
    void setItemData(int row, quintptr data);
    // Fills the name map afresh from the rows where they are now.
    void reindexNames();
    void sortBy(ROWCOL position, bool descending);
    void selectRows(int first, int last);
    bool validRow(int row) const { return row >= 1 && row <= RowCount(); }

    kestBulkLoadGridOwner* m_pOwner;
    // Per column position 1 to 9.
    int m_sortState[kColumnCount + 1];
    ROWCOL m_nSortColumn = kNameColumn;
    // Names to the rows that hold them, kept up as rows move.
    kestNameRowIndex m_nameMap;
    // The header section a press began on, to tell a click from a drag.
    int m_nPressedSection = -1;
    bool m_bRowsLocked = false;
    QHash<unsigned int, QSharedPointer<const CGridLook>> m_kindLooks;
};
