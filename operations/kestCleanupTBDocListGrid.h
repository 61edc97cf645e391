#pragma once
// The grid of the clean-up dialog: one row per unused toolbox document with
// a check box in front. Each column keeps its id in its header cell; the row
// header, the check column and the name column stay first, the others may be
// moved, so every lookup goes through the column's id.

#include "app/controls/CGridWnd.h"

#include <QPointer>
#include <QString>

class QWidget;

// The texts of one row, as the grid shows them.
struct kestCleanupTBDocRow
{
    QString name;
    QString fileType;
    QString c2;
    QString c3;
    QString c4;
    QString project;
    QString path;
};

class kestCleanupTBDocListGrid : public CGridWnd
{
    Q_OBJECT
public:
    // Column ids, which are also the columns' first places.
    enum ColumnId : ROWCOL
    {
        kCheckId = 1,
        kNameId = 2,
        kProjectId = 3,
        kPathId = 4,
        kFileTypeId = 5,
        kC3Id = 6,
        kC4Id = 7,
        kC2Id = 8,
    };
    static constexpr ROWCOL kColumns = 8;
    static constexpr int kLayoutId = 253;
    // The message the grid posts to its dialog: row count, checked count.
    static constexpr int kUpdateButtonsMessage = 1146;
    static constexpr unsigned int kCheckControl = 1587;

    explicit kestCleanupTBDocListGrid(QWidget* parent = nullptr);
    ~kestCleanupTBDocListGrid() override;

    // The dialog's templates name the grid by its class.
    static void RegisterTemplateClass();

    void SetupGrid();

    // Appends a row from the table's columns; the new row.
    ROWCOL AddRow(const QString& c0, const QString& c2, const QString& c3, const QString& c4,
                  const QString& c1, const QString& c5);
    bool IsRowChecked(ROWCOL row) const;
    void SetRowChecked(ROWCOL row, bool checked);
    // Also makes the cell a centred, enabled check box.
    void SetCheckCell(ROWCOL row, ROWCOL col, bool checked);
    // False when the row is not in the grid.
    bool GetDocumentName(ROWCOL row, QString& name) const;
    // The project is kept in the interface language and read back in the
    // server's fixed names.
    kestCleanupTBDocRow GetRowTexts(ROWCOL row) const;
    void SetRowTexts(ROWCOL row, const kestCleanupTBDocRow& texts);

    void RecountChecked();
    // Posts the row and checked counts to the dialog.
    void NotifyParent();
    void CheckAll();
    void UncheckAll();
    // False when the row is not in the grid.
    bool RemoveRow(ROWCOL row);
    // Every second sort of a column reverses it; the first sorts descending.
    void SortByColumn(ROWCOL column);

    int GetCheckedCount() const { return m_nChecked; }
    QWidget* GetParentDialog() const { return m_pParentDialog; }
    void SetParentDialog(QWidget* dialog) { m_pParentDialog = dialog; }
    ROWCOL GetSortColumn() const { return m_nSortColumn; }

    // The current place of each column.
    ROWCOL CheckColumn() const { return ColumnIndexById(kCheckId); }
    ROWCOL NameColumn() const { return ColumnIndexById(kNameId); }
    ROWCOL ProjectColumn() const { return ColumnIndexById(kProjectId); }
    ROWCOL PathColumn() const { return ColumnIndexById(kPathId); }
    ROWCOL FileTypeColumn() const { return ColumnIndexById(kFileTypeId); }
    ROWCOL C3Column() const { return ColumnIndexById(kC3Id); }
    ROWCOL C4Column() const { return ColumnIndexById(kC4Id); }
    ROWCOL C2Column() const { return ColumnIndexById(kC2Id); }

    // The type text of a document name: part, assembly, drawing, DWG, DXF
    // or other.
    static QString FileTypeText(const QString& name);

protected:
    bool ProcessKeys(QKeyEvent* event) override;
    ROWCOL OnColumnDropped(ROWCOL from, ROWCOL dest) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void sizeColumns();
    void setAllChecked(bool checked);
    // Gives each one-column selected range the check state of its row
    // farthest from the clicked one.
    void spreadCheckState(ROWCOL clickedRow);

    QPointer<QWidget> m_pParentDialog;
    qint32 m_nChecked = 0;
    ROWCOL m_nSortColumn = kNameId;
    // Per column place 1 to 8: 1 sorts descending next, 2 ascending.
    int m_sortDirection[kColumns + 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    ROWCOL m_nNameColumn = kNameId;
};
