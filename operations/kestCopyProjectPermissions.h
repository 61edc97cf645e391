#pragma once
// Chooses one project whose read and write lists are copied and the projects
// that receive them. The dialog sends nothing: it offers the vault's projects
// as an indented choice (the source) and a checked list (the targets), keeps
// the source out of the targets and hands back the names after OK.

#include "platform/ui/CDialog.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class kestCListCtrl;
class kestProjects;
class QComboBox;

class kestCopyProjectPermissions : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 171;
    static constexpr unsigned int kMenuId = 172;
    static constexpr int kTargetList = 1568;
    static constexpr int kCountText = 1570;
    static constexpr int kSourceCombo = 1461;
    static constexpr unsigned int kCheckAllButton = 1571;
    static constexpr unsigned int kClearAllButton = 1477;
    static constexpr unsigned int kHelpButton = 1572;
    // The template's id names the Projects page's help, which does not say
    // how this dialog is used: its help id is one of the program's own.
    static constexpr int kHelpId = 9603;
    // The list's context menu.
    static constexpr unsigned int kCheckMarkCommand = 32796;
    static constexpr unsigned int kCheckWithSubprojectsCommand = 32797;
    static constexpr unsigned int kCheckAllCommand = 32798;
    static constexpr unsigned int kClearMarkCommand = 32799;
    static constexpr unsigned int kClearWithSubprojectsCommand = 32800;
    static constexpr unsigned int kClearAllCommand = 32801;

    explicit kestCopyProjectPermissions(QWidget* parent = nullptr);
    ~kestCopyProjectPermissions() override;

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;

    // The source's row in the target list, -1 before one is chosen.
    int GetSourceRow() const { return m_nSourceRow; }
    // A right click on a row of the list (NM_RCLICK).
    void OnListRightClick(int item, const QPoint& globalPos);

    // Set by the opener: the page's project (kept, not used), the source to
    // preselect and the vault's projects (borrowed).
    QString m_strProjectName;
    int m_nInitialSelection = 0;
    const kestProjects* m_pProjects = nullptr;
    // Valid after OK: names without their indentation, targets in list order.
    QString m_strSourceProject;
    QStringList m_strTargetProjects;

private:
    void onSourceChanged();
    void onCheckChanged(int row);
    void updateCount();
    void setAll(bool check);
    void setWithSubprojects(bool check);
    void setMark(bool check);

    kestCListCtrl* m_pList = nullptr;
    QComboBox* m_pCombo = nullptr;
    int m_nSourceRow = -1;
    // Set while many rows change at once: no messages, no count updates.
    bool m_bBusy = false;
};
