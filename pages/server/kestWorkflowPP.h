#pragma once
// The workflow page: the ordered document statuses with the rules of the
// selected one, its access list, the workflow-wide rights to change
// statuses and the two check-in settings of the vault. Everything is read
// at each activation, edited in memory and sent back by Save.

#include "app/kestAdminPageBase.h"
#include "pages/server/kestStatusAccessList.h"
#include "pages/server/kestStatusEditRecord.h"

#include <QPoint>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QListWidget;
class kestCListCtrl;
class kestStatusItem;

class kestWorkflowPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 723;

    kestWorkflowPP();
    ~kestWorkflowPP() override;

    bool OnInitDialog() override;

    // Reads the page whole; a failed read leaves it offline.
    void LoadWorkflow() { LoadPage(); }
    bool SaveWorkflow();
    void EnableWorkflowControls();
    void UpdateCheckInOptionText();

    // --- the rules of the selected status
    void RefreshStatusControls();
    void FillOwnerCombo(const QString& name);
    void OnOwnerChanged();
    void OnCheckInStatusChanged();
    void OnOtherRevsStatusChanged();
    void OnAllowClicked(int flag);
    void OnSubsequentClicked();

    // --- the access list
    void LoadGroupMembers();
    void FillAccessList();
    void UpdateAccessMarks();
    void OnAccessListClick(int row, int column);
    void OnAccessListRightClick(const QPoint& point);
    // Ctrl+R, Ctrl+W and Ctrl+minus on the row last clicked; true when handled.
    bool OnAccessListKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnMarkRead();
    void OnMarkWrite();
    void OnClearMark();
    void OnMarkAllRead();
    void OnMarkAllWrite();
    void OnClearAllMarks();
    void ToggleAccessCheck(int row);

    // --- the status list
    void OnAddStatus();
    void OnRemoveStatus();
    void OnMoveStatusUp();
    void OnMoveStatusDown();

    int GetStatusCount() const { return int(m_records.size()); }
    kestStatusEditRecord* GetRecord(int position) const;
    int GetSelectedStatus() const;
    void SelectStatus(int position);
    const kestStatusAccessList& GetAccessList() const { return m_access; }
    bool IsLoading() const { return m_bLoading; }

protected:
    bool SavePage() override { return SaveWorkflow(); }
    void ReadPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool checked(int id) const;
    void setChecked(int id, bool on);
    void enable(std::initializer_list<int> ids, bool on);
    void resetStatusCombos();
    void appendStatusName(const QString& name);
    void appendStatusNames(const QStringList& names);
    QStringList statusNames() const;
    QList<kestStatusEditRecord*> recordPointers() const;
    kestStatusEditRecord* selectedRecord() const;
    // Writes the marks of the rows into the list control.
    void showAccessMarks();
    // After a user changed marks: the status becomes restricted as shown,
    // the inherited marks follow, the page is modified.
    void accessMarksChanged();
    int accessSelectionMark() const;
    void markEveryRow(bool (kestStatusAccessList::*change)(int));
    void onCheckInAllowClicked();
    void onCheckInChoiceClicked(int clicked, int other);

    QListWidget* m_pStatuses = nullptr;
    QComboBox* m_pCheckInCombo = nullptr;
    QComboBox* m_pOtherRevsCombo = nullptr;
    QComboBox* m_pOwnerCombo = nullptr;
    QComboBox* m_pSpecificUserCombo = nullptr;
    kestCListCtrl* m_pAccess = nullptr;

    bool m_bLoading = false;
    bool m_bSelecting = false;
    std::vector<std::unique_ptr<kestStatusEditRecord>> m_records;
    QStringList m_users;
    QStringList m_groups;
    QList<QStringList> m_groupMembers;
    kestStatusAccessList m_access;
    QString m_strCheckInText[2];
    QString m_strAdminName;
    // The statuses as the load gave them: while every record still stands
    // at the place of the status it was read from, a save takes the names
    // from here and compares choices by number.
    QStringList m_readNames;
    std::vector<const kestStatusItem*> m_readOrder;
};
