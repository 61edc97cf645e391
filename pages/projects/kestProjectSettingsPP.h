#pragma once
// The sheet's project page: the administrator picks a project in the
// indented list of all projects, edits its description, its parent and who
// may read and write it, sees and edits the vault's archive folder and the
// vault-wide option that gives administrators access to every project, and
// starts the commands that act on whole projects.

#include "app/kestAdminPageBase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class kestCListCtrl;
class kestProjectAccessTable;
class kestProjectList;

class kestProjectSettingsPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 716;
    enum : int
    {
        kProjectList = 1217,
        kDescriptionEdit = 1030,
        kParentCombo = 1012,
        kAccessTable = 1048,
        kFolderEdit = 1312,
        kBrowseButton = 1313,
        kAdminsOption = 1552,
        kUserNameText = 1230,
        kSaveButton = 1040,
        kCloseButton = 1041,
        kHelpButton = 1042,
        kCloseButton2 = 1043,
        kCreateButton = 1010,
        kDeleteButton = 1011,
        kDeleteRevButton = 1013,
        kBulkLoadButton = 1015,
        kCopyPermissionsButton = 1007,
        kCopyProjectButton = 1386,
    };
    // The commands of the access table's menu.
    enum : unsigned int
    {
        kMarkReadCommand = 32780,
        kMarkWriteCommand = 32781,
        kClearMarkCommand = 32782,
        kMarkAllReadCommand = 32783,
        kMarkAllWriteCommand = 32784,
        kClearAllMarksCommand = 32785,
    };
    // How much wider the folder edit gets when Browse is hidden.
    static constexpr int kFolderWidening = 49;

    kestProjectSettingsPP();
    ~kestProjectSettingsPP() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnCmdMsg(unsigned int id) override;

    // Reads the page whole; a failed read leaves it offline.
    void LoadProjectSettings() { LoadPage(); }
    bool SaveProjectSettings();
    // The leave rule for the commands that need a saved page: false stays.
    bool AskToSaveChanges();

    // The archive folder.
    // Reads where the server runs, once for the page: a read that succeeded
    // or was refused is not made again until Read again; true when the load
    // cannot go on.
    bool ReadServerPlace();
    bool LoadVaultFolder();
    // The check the page saves behind: its probes run off the window's
    // thread while the window waits with its Cancel; a refused folder, one
    // that does not answer and a Cancel are each told, and answer false.
    bool ValidateVaultFolder(const QString& folder);
    // The syntax and, for a server on this computer whose folder text a
    // mapping covers, the probes on the local disk, made on this thread.
    static bool ValidateVaultFolder(const QString& folder, bool serverOnThisComputer);
    bool SaveVaultFolder();

    kestCListCtrl* GetAccessTable() const { return m_pAccessList; }
    kestProjectAccessTable* GetAccessRows() const { return m_pAccess.get(); }
    QString GetProjectName() const { return m_strProjectName; }
    bool IsServerOnThisComputerFlag() const { return m_bServerOnThisComputer; }
    const QStringList& GetHiddenAdmins() const { return m_hiddenAdmins; }

    // The values the page keeps between its loads.
    QString m_strProjectName;
    int m_nSelected = 0;
    bool m_bLoading = false;
    bool m_bAccessChanged = false;
    bool m_bRefill = true;
    bool m_bServerOnThisComputer = false;
    bool m_bServerPlaceKnown = false;
    // The server refused its description: not asked again until Read again.
    bool m_bServerPlaceRefused = false;
    // The folder edit's own minimum width, before any widening.
    int m_nFolderEditMinWidth = -1;
    // Always empty: the fourth text of the project record.
    QString m_strExtra;

protected:
    bool SavePage() override { return SaveProjectSettings(); }
    void ReadPage() override;

private:
    // The Yes/No/Cancel save-first rule of the commands (reloads after Yes or No).
    bool saveFirst();
    // The project's two lists; false when one could not be read.
    bool loadAccess();
    void readGroupMembers(const QStringList& groups);
    void fillProjectCombo(const kestProjectList& projects, const QString& parent);
    void updateCommandButtons();
    void editDone(bool changed);
    bool validateAll(QString& description, QString& parent);

    // Handlers.
    void OnProjectChange();
    void OnAdminsOption();
    void OnBrowse();
    void OnAccessClick(int item, int subItem);
    void OnAccessKeyDown(int key, bool ctrl);
    void OnAccessRightClick(int item, const QPoint& globalPos);
    void OnAccessCommand(unsigned int command);
    void OnCreateProject();
    void OnDeleteProject();
    void OnCopyPermissions();
    void OnDeleteRevisions();
    void OnBulkLoad();
    void OnCopyProject();

    kestCListCtrl* m_pAccessList = nullptr;
    std::unique_ptr<kestProjectAccessTable> m_pAccess;
    QStringList m_hiddenAdmins;
    bool m_bHideAdmins = false;
};
