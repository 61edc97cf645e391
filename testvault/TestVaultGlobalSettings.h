/*
 * Holds the vault's global settings as ints, strings and string lists, and lists their two wire
 * orders as templates that call one visitor per value. Self is deduced as const for writers and
 * non-const for readers, so one list serves both directions of a form. Each list visits every one
 * of the 43 fields exactly once, in an order that differs from the declaration order. The
 * comma-separated calls run left to right, and that is what keeps the wire order.
 */
#pragma once
// The vault's global settings as the server keeps them, with the two wire
// orders: the positional order of request 29 and the archive order of admin
// requests 1035 and 1036. Both orders are listed once, in a visitor, so the
// reader and writer of one form cannot drift apart.

#include <QString>
#include <QStringList>

class TestVaultReader;
class TestVaultWriter;

struct TestVaultGlobalSettings
{
    // Ints default to 0, except the flags initialised to 1. A default-constructed object writes
    // these values until a read replaces them.
    qint32 LatestFolder = 0;
    qint32 HideNoAccess = 0;
    qint32 UserCreatedSubProjects = 0;
    qint32 UserDeleteDoc = 0;
    qint32 AllowNotifications = 0;
    qint32 SetDocProperties = 0;
    qint32 RevCheckInProperties = 0;
    qint32 AllowBumpRev = 0;
    qint32 ForceUserLogin = 0;
    qint32 ToolboxAllowCheckIn = 0;
    qint32 ToolboxAllowDeleteLocal = 0;
    qint32 LifecycleEnabled = 0;
    qint32 ReadOnlyUserOpenDocs = 0;
    qint32 RecognizeShortExtensionsAsQV = 1;
    qint32 AllowReferencesToDocsOwnedByOthers = 1;
    qint32 ForceDocsToReadOnlyWhenOwnedByOthers = 0;
    qint32 BindOwnershipToQVAccess = 0;
    // Declared before ToolboxFolders, yet both wire orders send ToolboxFolders first, so the
    // declaration order says nothing about the wire.
    QString ArchiveDirectory;
    QStringList ToolboxFolders;
    QStringList ToolboxProjects;
    qint32 ToolboxShowLibraryDir = 1;
    qint32 RenameEnabled = 0;
    qint32 AllowSync = 1;
    qint32 WindowsAuthenticationEnabled = 0;
    qint32 RevisionBlockRows = 0;
    qint32 RevisionBlockRevLevel = 0;
    qint32 RevisionBlockEnabled = 0;
    qint32 RevisionBlockOrder = 0;
    qint32 AllowStatusChangeOnCheckIn = 0;
    qint32 AllowViewMarkup = 1;
    qint32 AllowViewMeasure = 1;
    qint32 AllowViewSave = 1;
    qint32 AdminsHaveRWAccessAllProjects = 0;
    qint32 ValidateRevisionUsingSelectedStatusOnCheckIn = 1;
    qint32 UpdateProjectsDataFiles = 0;
    qint32 EnableMSSearch = 0;
    QString PdmiFolder;
    QString CatalogFolder;
    qint32 IndexNeedsRebuild = 0;
    qint32 AllowSkipDrawings = 0;
    qint32 ForcePDFCheckin = 0;
    qint32 AllowDeleteUnusedNonRevisionManaged = 0;
    qint32 EnableAllowDeleteUnusedNonRevisionManaged = 0;

    // Compares every field, lists included, so a round trip through either form can be checked
    // with one equality.
    bool operator==(const TestVaultGlobalSettings&) const = default;

    // The values of request 29's answer, in its order.
    void WritePositional(TestVaultWriter& out) const;
    // Overwrites every field, since each is visited and the positional reader replaces lists
    // rather than appending.
    void ReadPositional(TestVaultReader& in);
    // The values of admin requests 1035 and 1036, in the archive order.
    void WriteArchive(TestVaultWriter& out) const;
    // Lists are appended to, so call this on a default object to get exactly what was sent.
    void ReadArchive(TestVaultReader& in);

    // Calls visit(value) for each serialised value in the positional order;
    // visit takes a qint32&, a QString& or a QStringList&.
    template <class Self, class Visit> static void VisitPositional(Self& s, Visit&& visit)
    {
        // In this order WindowsAuthenticationEnabled comes after RenameEnabled, and
        // BindOwnershipToQVAccess comes after AllowSync. Moving either one shifts every value read
        // after it.
        visit(s.LatestFolder), visit(s.HideNoAccess), visit(s.UserCreatedSubProjects), visit(s.UserDeleteDoc);
        visit(s.AllowNotifications), visit(s.SetDocProperties), visit(s.RevCheckInProperties);
        visit(s.AllowBumpRev), visit(s.ForceUserLogin), visit(s.ToolboxAllowCheckIn);
        visit(s.ToolboxAllowDeleteLocal), visit(s.LifecycleEnabled), visit(s.ReadOnlyUserOpenDocs);
        visit(s.RecognizeShortExtensionsAsQV), visit(s.AllowReferencesToDocsOwnedByOthers);
        visit(s.ForceDocsToReadOnlyWhenOwnedByOthers);
        visit(s.ToolboxFolders), visit(s.ArchiveDirectory), visit(s.RenameEnabled);
        visit(s.WindowsAuthenticationEnabled), visit(s.RevisionBlockRows), visit(s.RevisionBlockRevLevel);
        visit(s.RevisionBlockEnabled), visit(s.RevisionBlockOrder), visit(s.ToolboxProjects);
        visit(s.ToolboxShowLibraryDir), visit(s.AllowStatusChangeOnCheckIn), visit(s.AllowSync);
        visit(s.BindOwnershipToQVAccess), visit(s.AllowViewMarkup), visit(s.AllowViewMeasure);
        visit(s.AllowViewSave), visit(s.AdminsHaveRWAccessAllProjects);
        visit(s.ValidateRevisionUsingSelectedStatusOnCheckIn), visit(s.UpdateProjectsDataFiles);
        // PdmiFolder and CatalogFolder are the last strings; every value after them is an int in
        // both orders.
        visit(s.EnableMSSearch), visit(s.PdmiFolder), visit(s.CatalogFolder), visit(s.IndexNeedsRebuild);
        visit(s.AllowSkipDrawings), visit(s.ForcePDFCheckin), visit(s.AllowDeleteUnusedNonRevisionManaged);
        visit(s.EnableAllowDeleteUnusedNonRevisionManaged);
    }

    // The same for the archive order: WindowsAuthenticationEnabled follows
    // ReadOnlyUserOpenDocs and BindOwnershipToQVAccess follows
    // ForceDocsToReadOnlyWhenOwnedByOthers.
    template <class Self, class Visit> static void VisitArchive(Self& s, Visit&& visit)
    {
        // Apart from those two fields, every value keeps the same relative place as in the
        // positional order. A value added to one list therefore needs the matching place in the
        // other, or the reader and writer of that form go out of step.
        visit(s.LatestFolder), visit(s.HideNoAccess), visit(s.UserCreatedSubProjects), visit(s.UserDeleteDoc);
        visit(s.AllowNotifications), visit(s.SetDocProperties), visit(s.RevCheckInProperties);
        visit(s.AllowBumpRev), visit(s.ForceUserLogin), visit(s.ToolboxAllowCheckIn);
        visit(s.ToolboxAllowDeleteLocal), visit(s.LifecycleEnabled), visit(s.ReadOnlyUserOpenDocs);
        visit(s.WindowsAuthenticationEnabled), visit(s.RecognizeShortExtensionsAsQV);
        visit(s.AllowReferencesToDocsOwnedByOthers), visit(s.ForceDocsToReadOnlyWhenOwnedByOthers);
        visit(s.BindOwnershipToQVAccess);
        visit(s.ToolboxFolders), visit(s.ArchiveDirectory), visit(s.RenameEnabled), visit(s.RevisionBlockRows);
        visit(s.RevisionBlockRevLevel), visit(s.RevisionBlockEnabled), visit(s.RevisionBlockOrder);
        visit(s.ToolboxProjects), visit(s.ToolboxShowLibraryDir), visit(s.AllowStatusChangeOnCheckIn);
        visit(s.AllowSync);
        visit(s.AllowViewMarkup), visit(s.AllowViewMeasure), visit(s.AllowViewSave);
        visit(s.AdminsHaveRWAccessAllProjects), visit(s.ValidateRevisionUsingSelectedStatusOnCheckIn);
        visit(s.UpdateProjectsDataFiles), visit(s.EnableMSSearch);
        visit(s.PdmiFolder), visit(s.CatalogFolder), visit(s.IndexNeedsRebuild), visit(s.AllowSkipDrawings);
        visit(s.ForcePDFCheckin), visit(s.AllowDeleteUnusedNonRevisionManaged);
        visit(s.EnableAllowDeleteUnusedNonRevisionManaged);
    }
};
