#pragma once
// Copies one vault project into a new one: its documents, the documents they
// reference and, on request, its sub-projects, each under a new name with
// the description, number and owner chosen in the grid. The new projects
// are created first, parents before their sub-projects; then the server
// copies the documents while the vault-status window follows it; last, each
// new project receives the access lists of the project it was copied from.
//
// Nothing is sent before every check has passed, and the source project is
// never written. The copy itself, with what it does when the vault refuses a
// step or the connection is lost, is kestCopyProjectRun's.

#include "app/controls/CResizingDialog.h"
#include "model/kestCopyProjectProjectInfo.h"
#include "model/kestGlobalSettings.h"
#include "model/kestTreeItem.h"
#include "operations/kestSelectReplaceDialog.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class kestCopyProjectGrid;
class kestCopyProjectInfo;
class kestCopyProjectRows;
class QComboBox;
class QLineEdit;

class kestCopyProjectDlg : public CResizingDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 162;
    enum : int
    {
        kUserName = 1403,
        kIncludeSubProjects = 1406,
        kNewName = 1437,
        kGrid = 1452,
        kSourceCombo = 1455,
        kCopy = 1459,
        kClose = 1460,
        kParentCombo = 1461,
        kApplyRule = 1476,
        kCheckAll = 1487,
        kUncheckAll = 1490,
        kSelectReplace = 1508,
        kNewDescription = 1522,
        kRulePosition = 1524,
        kRuleText = 1525,
        kStatusLine = 1528,
        kRemoveRule = 1537,
        kHelp = 1387,
    };

    explicit kestCopyProjectDlg(QWidget* parent = nullptr);
    ~kestCopyProjectDlg() override;

    // The open dialog, or null.
    static kestCopyProjectDlg* GetInstance();

    bool OnInitDialog() override;
    // The copy (button 1459).
    void OnOK() override;
    bool OnHelpInfo() override;

    // Rows for the project chosen in 1455; false when none were loaded.
    bool ReloadRows();
    void UpdateCopyButton();
    // Button 1476: the rule text replaces the current prefix or suffix in
    // every new name that carries it.
    void ApplyRenameRule();
    // The pairs in the order their projects can be created, parents first,
    // each with its parent in its project record; the number of pairs.
    int OrderProjectPairs(const QHash<QString, kestCopyProjectProjectInfo>& pairs,
                          QList<kestCopyProjectProjectInfo>& ordered) const;
    // The copy's checks and its request from the rows: the projects to
    // create in their order and the documents for the server to copy. 0, or
    // the string id of the check that failed (nothing is sent then).
    unsigned int BuildCopy(const QString& user, kestCopyProjectInfo& copy,
                           QList<kestCopyProjectProjectInfo>& ordered) const;
    // Button 1508, a click on the header of the new number or description
    // and a double-click on the new name's: select-and-replace on those
    // columns.
    void OpenSelectReplace(const QList<ROWCOL>& columns);

    kestCopyProjectRows* Rows() const { return m_pRows.get(); }
    bool IsNameFree() const { return m_bNameFree; }
    bool IsDescriptionFree() const { return m_bDescriptionFree; }

    // Set by the opener before DoModal.
    QString m_strSourceProject;
    // The vault-status window's pause between two polls.
    int m_nStatusPollMs = 500;
    // Kept from one select-and-replace to the next.
    kestSelectReplaceSettings m_selectReplace;

private:
    // Requests 1002, 1047, 51 and 12; false at the first failure (shown,
    // unless the reading of the vault was cancelled).
    bool load(bool* cancelled);
    // Request 51 behind the progress window; false when it failed or was
    // cancelled (*cancelled tells which).
    bool loadTree(int& code, bool* cancelled);
    void fillProjectLists();
    void onSourceChanged();
    void onRulePosition();
    void onRemoveRule();
    void checkNewName();
    void checkNewDescription();
    void colourEdit(QLineEdit* edit, bool free, unsigned int tipId);
    // The status line: the rows to copy and, while Copy is grey, why.
    void showStatus();
    void onHeaderDoubleClick(ROWCOL col);
    void onSelectReplaceButton();
    QString ruleText() const;
    bool prefixMode() const;
    // The first top-level node: the tree's first node, or the projects under
    // it when that node stands for the vault itself.
    const kestTreeItem* topNode() const;
    // The tree node of a project entry of 1455.
    const kestTreeItem* sourceNode(int index) const;
    // What a failed creation leaves behind: the projects made so far are taken now.
    void takeNames(const QList<kestCopyProjectProjectInfo>& made);

    kestCopyProjectGrid* m_pGrid = nullptr;
    std::unique_ptr<kestCopyProjectRows> m_pRows;
    QComboBox* m_pSource = nullptr;
    QComboBox* m_pParent = nullptr;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pDescription = nullptr;
    kestTreeItem m_root;
    bool m_bTreeLoaded = false;
    kestGlobalSettings m_settings;
    QString m_strDefaultRev;
    // The entry of 1455 whose rows are shown; -1 before any.
    int m_nLoadedSource = -1;
    int m_nSourceEntry = -1;
    QString m_strLoadedSourceName;
    bool m_bNameFree = false;
    bool m_bDescriptionFree = false;
    bool m_bFilling = false;
};
