#pragma once
// The rows of the copy-project grid: one per thing a copy can produce (a
// document of the source project, a document it references, and with
// sub-projects included a sub-project with its own documents), each with
// the old values of the vault tree and the new ones the copy will use. The
// rows keep per-row flags and a counter of conflicts among the checked rows,
// which must be 0 before anything may be copied, and they colour conflicts
// red with a tooltip naming them.
//
// The object owns no window of the dialog: what the dialog shows of the rows
// (Copy button, status line, the header double-click) reaches it through the
// callbacks below.

#include "model/kestStringSet.h"
#include "operations/kestCopyProjectGrid.h"
#include "operations/kestCopyProjectGridOwner.h"

#include <QColor>
#include <QHash>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class kestTreeItem;
struct kestSelectReplaceSettings;

struct kestCopyRowFlags
{
    bool IsProject = false;
    bool NameFree = false;
    bool DescriptionFree = false;
};

class kestCopyProjectRows : public kestCopyProjectGridOwner
{
public:
    // Column ids.
    enum : ROWCOL
    {
        kStatus = 1,
        kOldName = 3,
        kOldNumber = 4,
        kOldDescription = 5,
        kOldRevision = 6,
        kProject = 7,
        kOldOwner = 8,
        kOldStatus = 9,
        kLevel = 10,
        kNewName = 11,
        kCheck = 12,
        kIcon = 13,
        kIndentedName = 14,
        kNewNumber = 15,
        kNewDescription = 16,
        kNewOwner = 17,
    };
    static constexpr int kProjectIcon = 23;
    // The width of the check box and icon columns.
    static constexpr int kNarrowWidth = 20;
    static constexpr qint32 kUnlistedProjectType = 3;

    explicit kestCopyProjectRows(kestCopyProjectGrid* grid);
    ~kestCopyProjectRows() override;

    // The old values of a vault node as the rows show them.
    static QString NodeDescription(const kestTreeItem& node);
    static QString NodeNumber(const kestTreeItem& node);
    static QString NodeRevision(const kestTreeItem& node);
    static QString NodeStatus(const kestTreeItem& node);
    // A link node (a document shown again below another) gets no row, and
    // nothing below it is walked.
    static bool IsLink(const kestTreeItem& node);
    static qint32 ProjectType(const kestTreeItem& node);
    // The nearest project up the parent links, or null.
    static const kestTreeItem* ProjectAbove(const kestTreeItem& node);
    // A name the vault can take as a document or project name: no folder
    // separators, not "." or "..", no control characters. Anything else would
    // reach the server as a path.
    static bool IsPlainName(const QString& name);

    // The seventeen columns, their headers, controls and layout; once.
    void SetupGrid();
    // Rows of the source project: its documents and references, and its
    // sub-projects when they are included.
    void LoadRows(const kestTreeItem& sourceProject, bool includeSubProjects);

    bool AddTreeRows(const kestTreeItem* node, int level, bool listed, bool walkSiblings);
    void RecountRows();
    QColor UpdateRowColors(ROWCOL row);
    void ApplyNewName(ROWCOL row, ROWCOL col);
    // The text as the row's new name (its old one when blank), with the
    // indented name, the flags and the conflict count following it.
    void ApplyNewName(ROWCOL row, const QString& typed);
    void CheckNewDescription(ROWCOL row);
    kestCopyRowFlags GetRowFlags(ROWCOL row) const;
    void SetRowFlags(ROWCOL row, const kestCopyRowFlags& flags);
    void SetAllChecks(const QString& value);
    // The vault node a row was made from (the item data of column 3).
    const kestTreeItem* NodeOf(ROWCOL row) const;
    // Every row's new name and description checked again against the name
    // sets, then the rows counted again.
    void RecheckNames();
    // Select-and-replace over all rows on one column (14 works on the plain
    // new name of column 11, keeping names and flags in step).
    void ApplySelectReplaceToColumn(const kestSelectReplaceSettings& settings, ROWCOL id);
    // prefix + base + suffix, then the extension again.
    QString MakeNewName(const QString& name) const;
    // The rename rule of m_nRuleMode on a name: 0 puts the prefix in front;
    // 1 puts the suffix at the end, before the last '.' when the extension
    // is kept; 2 replaces every m_strReplaceFrom (case kept) by
    // m_strReplaceTo, in the part before the last '.' when the extension is
    // kept. An empty replace-from text changes nothing.
    void ApplyNameRule(const QString& name, QString& out, bool keepExtension) const;
    static QString WithNewMark(const QString& text) { return text + QStringLiteral("_NEW"); }

    // The column's current position by its id.
    ROWCOL Col(ROWCOL id) const { return m_pGrid->ColumnIndexById(id); }
    QString Cell(ROWCOL row, ROWCOL id) const { return m_pGrid->GetValueRowCol(row, Col(id)); }
    bool IsChecked(ROWCOL row) const { return Cell(row, kCheck) == QLatin1String("1"); }
    int ConflictCount() const { return m_nConflicts; }
    int CheckedCount() const { return m_nChecked; }

    // kestCopyProjectGridOwner
    void OnGridStartEditing(ROWCOL row, ROWCOL col) override;
    void OnGridEndEditing(ROWCOL row, ROWCOL col) override;
    void OnGridCancelEditing(ROWCOL row, ROWCOL col) override;
    bool OnGridKey(QKeyEvent* event) override;
    void OnCheckClicked(ROWCOL row, ROWCOL col) override;
    void OnHeaderDoubleClick(ROWCOL row, ROWCOL col) override;
    void ApplyHeaderChoice(ROWCOL col, int index) override;

    // What the dialog gives the rows.
    kestStringSet m_vaultNames{false, 11111};
    kestStringSet m_projectDescriptions{false, 11};
    kestStringSet m_rowNames{false, 1111};
    QString m_strPrefix;
    QString m_strSuffix;
    // Line-feed separated; the user list starts with an empty entry.
    QString m_strUserList;
    QString m_strOwnerHeaderList;
    QString m_strStatusList;
    QString m_strFirstStatus;
    bool m_bWorkflow = false;
    bool m_bIncludeSubProjects = false;
    int m_nRuleMode = 0;
    QString m_strReplaceFrom;
    QString m_strReplaceTo;
    std::function<void()> m_onCopyStateChanged;
    std::function<void(int checked, int rows)> m_onCounted;
    std::function<void(ROWCOL row, ROWCOL col)> m_onHeaderDoubleClick;
    QWidget* m_pMessageParent = nullptr;

private:
    // The rows of the nodes found, each at its level, added at the end.
    void appendRows(const std::vector<std::pair<const kestTreeItem*, int>>& found);
    // The conflicts a checked row adds to the counter.
    int conflictsOf(ROWCOL row) const;
    void setHeaderCheck(const QString& value);
    void colour(ROWCOL row, ROWCOL id, bool conflict, const QString& tip);
    void copyStateChanged();
    // The edit of a row's new name is over: its state goes, the row is
    // coloured and the Copy button follows.
    void endNameEdit(ROWCOL row);
    // The flags as the item data of a row's new-name cell keeps them.
    static constexpr quintptr kProjectFlag = 1;
    static constexpr quintptr kNameFreeFlag = 2;
    static constexpr quintptr kDescriptionFreeFlag = 4;
    static quintptr flagBits(const kestCopyRowFlags& flags);

    // The grid outlives the rows in the dialog; the pointer tells if not.
    QPointer<kestCopyProjectGrid> m_pGrid;
    QHash<QString, int> m_iconByType;
    int m_nConflicts = 0;
    int m_nChecked = 0;
    QColor m_windowText;
    // While column 14 is edited: the extension kept aside, the row, and its
    // new name as it was when the edit began.
    QString m_strKeptExtension;
    ROWCOL m_nEditRow = 0;
    QString m_strNameBeforeEdit;
    // Set while the rows write check boxes themselves: no click to answer.
    bool m_bWritingChecks = false;
};
