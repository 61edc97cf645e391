#pragma once
// The vault-wide settings the server keeps for all users. The record travels
// in the positional value stream and in the framework archive, and the two
// forms put the same 43 values in different orders.

#include "platform/CObject.h"
#include "protocol/XMLObj.h"

#include <QString>
#include <QStringList>

class kestGlobalSettings : public CObject, public XMLObj
{
    DECLARE_SERIAL(kestGlobalSettings)

public:
    // The add-in values live in memory only: never serialised, never copied.
    static constexpr int kAddInValues = 6;

    kestGlobalSettings() = default;
    kestGlobalSettings(const kestGlobalSettings& other);
    ~kestGlobalSettings() override = default;
    // Copies the serialised values and keeps this record's add-in values.
    kestGlobalSettings& operator=(const kestGlobalSettings& other);

    void Serialize(CArchive& ar) override;
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    qint32 m_LatestFolder = 0;
    qint32 m_HideNoAccess = 0;
    qint32 m_UserCreatedSubProjects = 0;
    qint32 m_UserDeleteDoc = 0;
    qint32 m_AllowNotifications = 0;
    qint32 m_SetDocProperties = 0;
    qint32 m_RevCheckInProperties = 0;
    qint32 m_AllowBumpRev = 0;
    qint32 m_ForceUserLogin = 0;
    qint32 m_ToolboxAllowCheckIn = 0;
    qint32 m_ToolboxAllowDeleteLocal = 0;
    qint32 m_LifecycleEnabled = 0;
    qint32 m_ReadOnlyUserOpenDocs = 0;
    qint32 m_RecognizeShortExtensionsAsQV = 1;
    qint32 m_AllowReferencesToDocsOwnedByOthers = 1;
    qint32 m_ForceDocsToReadOnlyWhenOwnedByOthers = 0;
    qint32 m_BindOwnershipToQVAccess = 0;
    QString m_ArchiveDirectory;
    QStringList m_ToolboxFolders;
    QStringList m_ToolboxProjects;
    qint32 m_ToolboxShowLibraryDir = 1;
    qint32 m_RenameEnabled = 0;
    qint32 m_AllowSync = 1;
    qint32 m_WindowsAuthenticationEnabled = 0;
    // The add-in page's mode (0 to 2) and option states.
    qint32 m_AddIn[kAddInValues] = {};
    // 0 or less means the default of four rows.
    qint32 m_RevisionBlockRows = 0;
    // One bit per shown column: 0x1000, 0x100, 0x10 and 0x1.
    qint32 m_RevisionBlockRevLevel = 0;
    qint32 m_RevisionBlockEnabled = 0;
    qint32 m_RevisionBlockOrder = 0;
    qint32 m_AllowStatusChangeOnCheckIn = 0;
    qint32 m_AllowViewMarkup = 1;
    qint32 m_AllowViewMeasure = 1;
    qint32 m_AllowViewSave = 1;
    qint32 m_AdminsHaveRWAccessAllProjects = 0;
    qint32 m_ValidateRevisionUsingSelectedStatusOnCheckIn = 1;
    qint32 m_UpdateProjectsDataFiles = 0;
    qint32 m_EnableMSSearch = 0;
    QString m_PdmiFolder;
    QString m_CatalogFolder;
    qint32 m_IndexNeedsRebuild = 0;
    qint32 m_AllowSkipDrawings = 0;
    qint32 m_ForcePDFCheckin = 0;
    qint32 m_AllowDeleteUnusedNonRevisionManaged = 0;
    qint32 m_EnableAllowDeleteUnusedNonRevisionManaged = 0;
};
