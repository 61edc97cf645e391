#pragma once
// The sheet's page of the vault's toolbox and standard-library folders. Each
// folder belongs to a vault project below "Library Components": the toolbox
// data folder to "Toolbox References", every other one to a numbered
// "Standard Library References" project. The folders and their projects are
// kept in the global settings as two parallel lists.

#include "app/kestAdminPageBase.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class kestCListCtrl;

// A project of the vault's project list, as the page compares them.
struct kestListedProject
{
    QString Name;
    QString Description;
    qint32 Kind = 0;
};

// One folder of the list: its project, whether it held toolbox data when
// the entry was made, its project's description, and whether the project
// was on the server when the page loaded (a folder added since has none
// until Save creates it).
struct kestToolboxFolderItem
{
    QString m_ProjectName;
    bool m_bToolboxData = false;
    QString m_Description;
    bool m_bProjectOnServer = false;
};

class kestToolboxSettingsPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 720;
    static constexpr qint32 kLibraryKind = 4;
    static QString LibraryComponentsName() { return QStringLiteral("Library Components"); }

    kestToolboxSettingsPP();
    ~kestToolboxSettingsPP() override;

    bool OnInitDialog() override;
    void DestroyWindow() override;
    // Reads the page whole; a failed read leaves it offline.
    void LoadSettings() { LoadPage(); }
    bool SaveSettings();

    QString MakeProjectName(bool toolboxData) const;
    bool EnsureLibraryComponentsProject(const QList<kestListedProject>& projects);
    bool CheckVaultFolder(const QString& folder);
    void UpdateButtons();

    void OnAddFolder();
    void OnChangeFolder();
    void OnDeleteFolder();
    // The end of an in-place edit of a description: 1 takes the text, 0
    // refuses it. No text means the edit was cancelled.
    int OnEndLabelEdit(const QString* newText);

    kestCListCtrl* FolderList() const { return m_list; }
    kestToolboxFolderItem* EntryAt(int row) const;
    // Whether a toolbox data folder is in the list.
    bool HoldsToolboxData() const;

protected:
    bool SavePage() override { return SaveSettings(); }
    void ReadPage() override;

private:
    int appendRow(std::unique_ptr<kestToolboxFolderItem> entry, const QString& folder);
    void clearRows();
    int selectedRow() const;
    // The entry of a row held across a wait that runs the window's events;
    // null once the row is gone (the list read again, the window taken down).
    kestToolboxFolderItem* heldEntry(const QPersistentModelIndex& held) const;
    // The folder of a row that shows this folder (any case), -1 when none.
    int rowOfFolder(const QString& folder) const;
    // Whether each folder holds the toolbox data: a walk of its tree where
    // a mapping makes it local, off the window's thread while the window
    // waits with its Cancel. Nothing where the user gave the wait up; the
    // wait runs the window's events, so the caller holds the page.
    std::optional<QList<bool>> lookForToolboxData(const QStringList& folders);

    kestCListCtrl* m_list = nullptr;
    std::vector<std::unique_ptr<kestToolboxFolderItem>> m_entries;
    bool m_libraryProjectMade = false;
    bool m_checkInAllowedAsLoaded = false;
    bool m_editing = false;
};
