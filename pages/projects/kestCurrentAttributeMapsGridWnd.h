#pragma once
// The title-block definitions as a one-column list: one row per definition,
// in the order they are tried, each row carrying the definition it shows.
// The grid never owns the definitions; its page does.

#include "app/controls/CGridWnd.h"

class kestAcadDrawingData;
class kestMapPropertiesAutoCAD;

class kestCurrentAttributeMapsGridWnd : public CGridWnd
{
    Q_OBJECT
public:
    // The context menu and its commands.
    static constexpr unsigned int kMenuId = 145;
    enum : unsigned int
    {
        ID_EDIT = 32773,
        ID_ADD = 32774,
        ID_DELETE = 32775,
        ID_MOVE_UP = 32776,
        ID_MOVE_DOWN = 32777,
    };

    explicit kestCurrentAttributeMapsGridWnd(QWidget* parent = nullptr);

    void SetOwner(kestMapPropertiesAutoCAD* owner) { m_pOwner = owner; }
    kestMapPropertiesAutoCAD* GetOwner() const { return m_pOwner; }

    void InitializeGrid();
    void SizeColumns();
    void SetRowData(ROWCOL row, kestAcadDrawingData* record);
    // Rows added at the end as one insertion, each showing its caption and
    // carrying its definition.
    void AddRows(const QList<QPair<QString, kestAcadDrawingData*>>& rows);
    // Null for row 0 or below and for rows the grid does not have.
    kestAcadDrawingData* GetRowData(qint64 row) const;
    // The one selected row; false when none or several are selected.
    bool GetCurrentRow(ROWCOL& row) const;
    void MoveRowUp(ROWCOL row);
    void MoveRowDown(ROWCOL row);
    // Removes the row, selects row 1 and numbers the remaining definitions 1 to n.
    void RemoveRow(ROWCOL row);
    // True when the grid has rows and one is selected.
    bool HasSelectedRow() const;

protected:
    bool OnRButtonClickedRowCol(ROWCOL row, ROWCOL col, const QPoint& point) override;
    void OnStartSelection(ROWCOL row) override;
    void focusInEvent(QFocusEvent* event) override;
    // Enter edits the first selected definition.
    bool ProcessKeys(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Tells the page, later from the event loop, whether its row buttons apply.
    void postEnableButtons(qint64 enable);
    void exchangeRows(ROWCOL from, ROWCOL to);

    kestMapPropertiesAutoCAD* m_pOwner = nullptr;
};
