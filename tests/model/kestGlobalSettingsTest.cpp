/*
 * Tests kestGlobalSettings against two byte layouts. The positional form is made by WrittenBytes
 * and read back by Read over a reading store. The archive form is made by StoredBytes and loaded
 * by LoadFrom. Numbered gives each integer field a distinct value, so the expected bytes can be
 * built from Ints and the string and list helpers in the order each form uses. Other tests pin the
 * constructor defaults, list merging on load, mode guards, how copies treat m_AddIn, failure on
 * short or inconsistent input, and runtime-class registration.
 */
#include "model/kestGlobalSettings.h"

#include "model/kestRecordClasses.h"
#include "platform/CException.h"
#include "protocol/XMLStoreException.h"
#include "support/RecordArchiveBytes.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

namespace {

// Every integer field holds its own number in the field table, so a value in
// the wrong place shows in the bytes.
kestGlobalSettings Numbered()
{
    kestGlobalSettings gs;
    gs.m_LatestFolder = 1;
    gs.m_HideNoAccess = 2;
    gs.m_UserCreatedSubProjects = 3;
    gs.m_UserDeleteDoc = 4;
    gs.m_AllowNotifications = 5;
    gs.m_SetDocProperties = 6;
    gs.m_RevCheckInProperties = 7;
    gs.m_AllowBumpRev = 8;
    gs.m_ForceUserLogin = 9;
    gs.m_ToolboxAllowCheckIn = 10;
    gs.m_ToolboxAllowDeleteLocal = 11;
    gs.m_LifecycleEnabled = 12;
    gs.m_ReadOnlyUserOpenDocs = 13;
    gs.m_RecognizeShortExtensionsAsQV = 14;
    gs.m_AllowReferencesToDocsOwnedByOthers = 15;
    gs.m_ForceDocsToReadOnlyWhenOwnedByOthers = 16;
    gs.m_BindOwnershipToQVAccess = 17;
    gs.m_ArchiveDirectory = "D:\\Archive";
    gs.m_ToolboxFolders = {"F1", "F2"};
    gs.m_ToolboxProjects = {"P1"};
    gs.m_ToolboxShowLibraryDir = 21;
    gs.m_RenameEnabled = 22;
    gs.m_AllowSync = 23;
    gs.m_WindowsAuthenticationEnabled = 24;
    gs.m_RevisionBlockRows = 31;
    gs.m_RevisionBlockRevLevel = 32;
    gs.m_RevisionBlockEnabled = 33;
    gs.m_RevisionBlockOrder = 34;
    gs.m_AllowStatusChangeOnCheckIn = 35;
    gs.m_AllowViewMarkup = 36;
    gs.m_AllowViewMeasure = 37;
    gs.m_AllowViewSave = 38;
    gs.m_AdminsHaveRWAccessAllProjects = 39;
    gs.m_ValidateRevisionUsingSelectedStatusOnCheckIn = 40;
    gs.m_UpdateProjectsDataFiles = 41;
    gs.m_EnableMSSearch = 42;
    gs.m_PdmiFolder = "pdmi";
    gs.m_CatalogFolder = "cat";
    gs.m_IndexNeedsRebuild = 45;
    gs.m_AllowSkipDrawings = 46;
    gs.m_ForcePDFCheckin = 47;
    gs.m_AllowDeleteUnusedNonRevisionManaged = 48;
    gs.m_EnableAllowDeleteUnusedNonRevisionManaged = 49;
    return gs;
}

// Appends Le32 of each value in order, so Ints({1, 2}) is eight bytes.
QByteArray Ints(std::initializer_list<qint32> values)
{
    QByteArray out;
    for (qint32 v : values)
        out += Le32(v);
    return out;
}

// Compares two records through their archive-form bytes, so every field that form writes must
// match.
void ExpectSameSerialised(kestGlobalSettings a, kestGlobalSettings b)
{
    EXPECT_EQ(StoredBytes(a), StoredBytes(b));
}

} // namespace

TEST(kestGlobalSettings, PositionalFormPutsEachValueInItsPlace)
{
    // The positional order is not the field-table order. After 16 come the folder list and archive
    // directory, then 22 and 24 ahead of the revision-block values 31 to 34. The project list
    // follows, then 21, 35, 23 and 17 ahead of 36 to 42.
    const QByteArray expected = Ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) +
                                WstrList({"F1", "F2"}) + Wstr("D:\\Archive") +
                                Ints({22, 24, 31, 32, 33, 34}) + WstrList({"P1"}) +
                                Ints({21, 35, 23, 17, 36, 37, 38, 39, 40, 41, 42}) + Wstr("pdmi") +
                                Wstr("cat") + Ints({45, 46, 47, 48, 49});
    EXPECT_EQ(WrittenBytes(Numbered()), expected);

    kestGlobalSettings read;
    read.m_ToolboxFolders = {"stale"}; // the positional read replaces lists
    // Read returns 1 on success. Comparing by archive bytes checks every restored field in one
    // step.
    ASSERT_EQ(read.Read(*ReadingStoreOver(expected)), 1);
    ExpectSameSerialised(read, Numbered());
}

TEST(kestGlobalSettings, ArchiveFormPutsEachValueInItsPlace)
{
    // Here 24 sits between 13 and 14, and 17 stays right after 16, unlike the positional form.
    // Strings and lists use ArString and ArList instead of Wstr and WstrList.
    const QByteArray expected = Ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 24, 14, 15, 16, 17}) +
                                ArList({"F1", "F2"}) + ArString("D:\\Archive") + Ints({22, 31, 32, 33, 34}) +
                                ArList({"P1"}) + Ints({21, 35, 23, 36, 37, 38, 39, 40, 41, 42}) +
                                ArString("pdmi") + ArString("cat") + Ints({45, 46, 47, 48, 49});
    kestGlobalSettings numbered = Numbered();
    EXPECT_EQ(StoredBytes(numbered), expected);

    kestGlobalSettings loaded;
    LoadFrom(expected, loaded);
    // Comparing positional output checks that the load restored every field the positional form
    // writes.
    EXPECT_EQ(WrittenBytes(loaded), WrittenBytes(Numbered()));
}

TEST(kestGlobalSettings, FreshRecordInBothFormsByteForByte)
{
    // Written out by hand: eight values start at 1, the rest at 0 or empty.
    const QByteArray positional = QByteArray::fromHex(
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000"
        "01000000"
        "01000000"
        "00000000"         // RecognizeShort..., AllowReferences..., ForceDocsToReadOnly...
        "00000000"         // ToolboxFolders: no strings
        "0100000000000000" // ArchiveDirectory: marker 1, no bytes
        "000000000000000000000000000000000000000000000000" // RenameEnabled .. RevisionBlockOrder
        "00000000"                                         // ToolboxProjects
        "01000000"
        "00000000"
        "01000000"
        "00000000" // ShowLibraryDir, StatusChange, AllowSync, BindOwnership
        "01000000"
        "01000000"
        "01000000"
        "00000000"
        "01000000"
        "00000000"
        "00000000" // Markup .. EnableMSSearch
        "0100000000000000"
        "0100000000000000" // PdmiFolder, CatalogFolder
        "0000000000000000000000000000000000000000");
    // An empty string here is fffeff00 rather than the positional 0100000000000000. The revision
    // section is 20 bytes, not 24, because WindowsAuthenticationEnabled was written earlier.
    const QByteArray archive = QByteArray::fromHex(
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000"
        "00000000" // WindowsAuthenticationEnabled
        "01000000"
        "01000000"
        "00000000"
        "00000000" // RecognizeShort..., AllowReferences..., ForceDocs..., Bind...
        "00000000" // ToolboxFolders
        "fffeff00" // ArchiveDirectory: wide marker, length 0
        "0000000000000000000000000000000000000000" // RenameEnabled, four revision-block values
        "00000000"                                 // ToolboxProjects
        "01000000"
        "00000000"
        "01000000" // ShowLibraryDir, StatusChange, AllowSync
        "01000000"
        "01000000"
        "01000000"
        "00000000"
        "01000000"
        "00000000"
        "00000000" // Markup .. EnableMSSearch
        "fffeff00"
        "fffeff00" // PdmiFolder, CatalogFolder
        "0000000000000000000000000000000000000000");
    kestGlobalSettings fresh;
    // A default-constructed record must match both hand-written strings, which pins the
    // constructor's defaults.
    EXPECT_EQ(WrittenBytes(fresh), positional);
    EXPECT_EQ(StoredBytes(fresh), archive);
}

TEST(kestGlobalSettings, ArchiveLoadAppendsToLists)
{
    kestGlobalSettings numbered = Numbered();
    kestGlobalSettings loaded;
    loaded.m_ToolboxFolders = {"kept"};
    // Unlike the positional Read, the archive load appends to the existing list, so "kept" stays
    // first.
    LoadFrom(StoredBytes(numbered), loaded);
    EXPECT_EQ(loaded.m_ToolboxFolders, QStringList({"kept", "F1", "F2"}));
}

TEST(kestGlobalSettings, WrongModeLeavesStoreAndRecordAlone)
{
    kestGlobalSettings gs = Numbered();
    auto reading = ReadingStoreOver(Le32(5));
    // Write on a reading store returns 0. ReadInt still yielding 5 shows the read position did not
    // move.
    EXPECT_EQ(gs.Write(*reading), 0);
    EXPECT_EQ(reading->GetBytes(), Le32(5));
    EXPECT_EQ(reading->ReadInt("x"), 5); // nothing was consumed

    XMLStore writing(XMLStore::modeWrite);
    // Read on a writing store returns 0, writes nothing and leaves the fields as they were.
    EXPECT_EQ(gs.Read(writing), 0);
    EXPECT_TRUE(writing.GetBytes().isEmpty());
    EXPECT_EQ(gs.m_LatestFolder, 1);
}

TEST(kestGlobalSettings, CopyKeepsTheTargetsAddInValues)
{
    kestGlobalSettings source = Numbered();
    for (int i = 0; i < kestGlobalSettings::kAddInValues; ++i)
        source.m_AddIn[i] = 2;
    kestGlobalSettings target;
    target.m_AddIn[0] = 1;
    // Assignment copies everything except m_AddIn: the target keeps 1 at index 0 and 0 at index 5,
    // though the source holds 2 throughout.
    target = source;
    ExpectSameSerialised(target, source);
    EXPECT_EQ(target.m_AddIn[0], 1);
    EXPECT_EQ(target.m_AddIn[5], 0);
    // The copy constructor doesn't take m_AddIn either; it starts at 0.
    kestGlobalSettings constructed(source);
    EXPECT_EQ(constructed.m_AddIn[0], 0);
}

TEST(kestGlobalSettings, ShortOrLyingInputFailsWithTheFormsOwnError)
{
    const QByteArray positional = WrittenBytes(Numbered());
    // The cuts are empty input, the middle of the first integer, exactly the 16 leading integers
    // before the folder list's count, and all but the last byte. Each must throw an
    // XMLStoreException pointer, which the test frees with Delete.
    for (qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(64), positional.size() - 1}) {
        kestGlobalSettings gs;
        try {
            gs.Read(*ReadingStoreOver(positional.left(cut)));
            ADD_FAILURE() << "positional read of " << cut << " bytes succeeded";
        } catch (XMLStoreException* e) {
            XMLStoreException::Delete(e);
        }
    }
    kestGlobalSettings numbered = Numbered();
    QByteArray archive = StoredBytes(numbered);
    // The folder list's count claims far more strings than the bytes hold.
    QByteArray lying = archive;
    // Offset 72 is the folder-list count, after the 18 leading integers of the archive form.
    lying.replace(18 * 4, 4, Le32(0x7FFFFFF0));
    for (const QByteArray& bytes : {archive.left(archive.size() - 1), lying}) {
        kestGlobalSettings gs;
        try {
            LoadFrom(bytes, gs);
            ADD_FAILURE() << "archive load of damaged bytes succeeded";
        } catch (CArchiveException* e) {
            // Both the truncated and the inflated archive must report endOfFile.
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
            e->Delete();
        }
    }
}

TEST(kestGlobalSettings, RegisteredForTheArchive)
{
    // Registration must run before FromName can find the class by name.
    RegisterRecordClasses();
    const CRuntimeClass* cls = CRuntimeClass::FromName("kestGlobalSettings");
    ASSERT_EQ(cls, RUNTIME_CLASS(kestGlobalSettings));
    EXPECT_EQ(cls->m_wSchema, 1);
    std::unique_ptr<CObject> made(cls->CreateObject());
    // CreateObject default-constructs the record, so m_AllowSync has its fresh value of 1.
    EXPECT_EQ(static_cast<kestGlobalSettings*>(made.get())->m_AllowSync, 1);
}
