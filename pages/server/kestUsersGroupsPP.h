#pragma once
// The users and groups page: every vault user with the texts of their
// record, add, change and delete of users; the groups in a combo box, the
// members of the chosen group as check boxes in a second list, and add,
// rename and delete of groups. Save writes the membership of the chosen
// group; every other command goes to the server at once.

#include "app/kestAdminPageBase.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class QComboBox;
class kestCListCtrl;
class kestUserDialogBase;
class kestUserInfo;

class kestUsersGroupsPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 722;

    kestUsersGroupsPP();

    bool OnInitDialog() override;
    bool OnSetActive() override;
    // Read again reads the user list as well.
    bool OnCmdMsg(unsigned int id) override;

    void OnAddUser();
    void OnEditUser();
    void OnDeleteUser();
    void OnAddGroup();
    void OnRenameGroup();
    void OnDeleteGroup();
    void OnGroupChanged();
    void OnUsersClick();
    void OnMembersDblClk(int item);
    void OnMembersRightClick(const QPoint& point);
    void OnMembersItemChanged(int item);
    void OnCheckAll();
    void OnUncheckAll();

    // Fills the user list; false when the names or a record could not be
    // read and the fill stopped. A record that could not be read leaves the
    // rows before it usable and the groups unread.
    bool FillUserList();
    // Reads the groups and members (and the users when the last load could
    // not); a read it cannot do without leaves the page offline.
    void LoadGroups() { LoadPage(); }
    bool SaveMembership();
    void UpdateButtons();
    void ToggleCheck(int item);

    bool IsLoading() const { return m_bLoading; }
    QString GetChosenGroup() const { return m_strChosenGroup; }

protected:
    bool SavePage() override { return SaveMembership(); }
    void ReadPage() override;

private:
    // Copies the dialog's texts and restriction into the record.
    static void takeDialogValues(const kestUserDialogBase& dialog, kestUserInfo& record);
    // The restriction column: empty without a restriction text.
    static QString restrictionText(const kestUserInfo& record);
    // The first member list the server gives for the group; false when it failed.
    bool readMembers(const QString& group, QStringList& members);
    // After a group was added or renamed: the new name becomes the choice,
    // or the refusal is shown (its own message for a name the server will
    // not take, else the server-error box with the context).
    void finishGroupChange(int reply, const QString& newName, unsigned int refusedId, unsigned int contextId,
                           const QString& contextName);
    // Before a command that reads the groups again: a membership change not
    // yet saved is saved or dropped as the user answers the save question;
    // false when the user keeps it, or the read after it left the page
    // offline, and the command does not run.
    bool settleMembership();
    // Whether the page still holds the user, or still has the group chosen,
    // that a command was started on: a read since may have lost it.
    bool holdsUser(const QString& name) const;
    bool holdsGroup(const QString& name) const;
    // The member rows ticked as the chosen group's members were last read.
    void showReadMembers();
    // Column 0 of the first selected user row; empty when none is selected.
    QString selectedUser() const;

    kestCListCtrl* m_pUsers = nullptr;
    kestCListCtrl* m_pMembers = nullptr;
    QComboBox* m_pGroups = nullptr;
    bool m_bLoading = false;
    // The next load reads the user list as well.
    bool m_bReadUsers = false;
    // The user list stopped at a record that could not be read.
    bool m_bUsersIncomplete = false;
    QString m_strChosenGroup;
    int m_nChosenIndex = 0;
    QStringList m_groupNames;
    // The chosen group's members as last read; empty when they were not.
    QStringList m_readMembers;
    QString m_strAdminName;
};
