/*
 * Tests the admin application's stored settings against a per-user settings store. Each test
 * writes values directly with the fixture's putText or RegistryStore, calls the app's getters and
 * setters, and reads back with text. The tests cover defaults when nothing is stored, lookups that
 * fall back to older keys, remembered passwords kept in a credential store, and grid layouts that
 * are parsed, saved and migrated. They also check the single warning given when a settings save
 * fails, with the KEST_REGISTRY_USER variable pointing the store at the failing file.
 */
#include "AppFixture.h"

#include "app/kestClientRegCmds.h"
#include "app/kestCredentialStore.h"
#include "model/kestCrypt.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>

namespace {
// Most paths below are built under this product key.
const QString K = CKestServerAdminApp::ProductKey();
}

TEST_F(AppTest, NothingStoredGivesTheDefaults)
{
    app.m_strServer = QStringLiteral("vault1");
    // Each output starts as "x", so the expectations show the getters empty it rather than leave
    // it unchanged.
    QString user = "x", password = "x", server = "x", folder = "x";
    app.GetAdminUserName(user);
    // With nothing stored the password getter still succeeds, giving an empty password; after
    // ClearStoredAdminPassword it fails instead.
    EXPECT_TRUE(app.GetAdminUserPassword(password));
    app.GetDefaultAdminVault(server);
    app.GetSaveInFolder(folder);
    EXPECT_EQ(user, "");
    EXPECT_EQ(password, "");
    EXPECT_EQ(server, "");
    EXPECT_EQ(folder, "");
    EXPECT_FALSE(app.GetCtrlKeyDragDrop());
    EXPECT_TRUE(app.GetShowLocalDiffs());
    EXPECT_TRUE(app.GetLocalTreeViewShowMyComputer());
    // This getter alone reports that nothing was found.
    EXPECT_FALSE(app.GetLastBulkCheckInReportsFolder(folder));
    EXPECT_TRUE(app.GetBindOwnershipToAccessCheckboxVisible());
    EXPECT_EQ(CKestServerAdminApp::GetAdminPort(), 20000);
    EXPECT_EQ(CKestServerAdminApp::GetDataPort(), 30000);
    EXPECT_EQ(CKestServerAdminApp::GetRequestPort(), 40000);
}

TEST_F(AppTest, SwitchesReadOnlyWhatIsStored)
{
    app.SetShowLocalDiffs(false);
    EXPECT_FALSE(app.GetShowLocalDiffs());
    app.SetShowLocalDiffs(true);
    EXPECT_TRUE(app.GetShowLocalDiffs());
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, K + "\\Defaults"), ERROR_SUCCESS);
    // A stored DWORD of 7, not only 1, reads as switched on.
    ASSERT_EQ(RegistryStore::SetValue(RegHive::CurrentUser, K + "\\Defaults", "CtrlKeyDragDrop", RegValue::Dword(7)),
              ERROR_SUCCESS);
    EXPECT_TRUE(app.GetCtrlKeyDragDrop());
}

TEST_F(AppTest, DefaultServerFromAnOlderKeyIsFoundOnceAndKept)
{
    // Of the two older server keys only the one named 2005 is taken, as the expectations show.
    putText("Software\\Pellwick\\Morvane\\Servers\\2005", "Name", "old-vault");
    putText("Software\\Pellwick\\Morvane\\Servers\\01", "Name", "older-vault");
    // The first pass has no DefaultAdminVault value and the second an empty one; both fall back
    // and write the found name into the current key.
    for (const char* stored : {"<none>", ""}) {
        if (QString::fromLatin1(stored) == "")
            putText(K + "\\Servers", "DefaultAdminVault", ""); // an empty value walks as well
        QString server;
        app.GetDefaultAdminVault(server);
        EXPECT_EQ(server, "old-vault") << stored;
        EXPECT_EQ(text(K + "\\Servers", "DefaultAdminVault"), "old-vault") << stored;
        // This resets the value so the next pass starts from an empty one.
        putText(K + "\\Servers", "DefaultAdminVault", "");
    }
    // A non-empty current value wins over the older keys.
    putText(K + "\\Servers", "DefaultAdminVault", "current");
    QString server;
    app.GetDefaultAdminVault(server);
    EXPECT_EQ(server, "current");
}

TEST_F(AppTest, UserNameComesFromTheFirstKeyThatExists)
{
    app.m_strServer = "vault1";
    // Only the older key holds a name here, so the lookup falls back to it.
    putText("Software\\Pellwick\\Morvane\\AdminUser", "Name", "legacy");
    QString user;
    app.GetAdminUserName(user);
    EXPECT_EQ(user, "legacy");

    // The current key exists without a name: no older key is asked.
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, K + "\\Servers\\List\\vault1\\AdminUser"), ERROR_SUCCESS);
    // Once the current per-server key exists, even without a name, the older key is no longer read
    // and the result is empty.
    app.GetAdminUserName(user);
    EXPECT_EQ(user, "");

    app.SetAdminUserName("anna");
    app.GetAdminUserName(user);
    EXPECT_EQ(user, "anna");

    // A name longer than the reader holds counts as missing.
    app.SetAdminUserName(QString(128, 'n'));
    // 128 characters read as empty and 127 read whole, so the reader's limit lies between them.
    app.GetAdminUserName(user);
    EXPECT_EQ(user, "");
    app.SetAdminUserName(QString(127, 'n'));
    app.GetAdminUserName(user);
    EXPECT_EQ(user.size(), 127);
}

TEST_F(AppTest, RememberedPasswordGoesToTheSecretStoreNotTheSettings)
{
    kestMemoryCredentialStore store;
    kestCredentialStore* before = kestCredentialStore::Install(&store);
    app.m_strServer = "vault1";
    app.SetAdminUserPassword("s3cret");
    const QString key = kestClientRegCmds::PasswordKey("AdminUser", "vault1");
    EXPECT_EQ(key, "Software\\Tavrin\\Morvane Workgroup 2012\\Servers\\List\\vault1\\AdminUser");
    // The settings value holds only the marker, not the password.
    EXPECT_EQ(text(key, "TestP"), kestClientRegCmds::SecretStoreMarker());
    QString password;
    EXPECT_TRUE(app.GetAdminUserPassword(password));
    EXPECT_EQ(password, "s3cret");

    app.ClearStoredAdminPassword();
    // After clearing, the getter fails, empties the string, and the in-memory store holds nothing
    // under the key.
    EXPECT_FALSE(app.GetAdminUserPassword(password));
    EXPECT_EQ(password, "");
    EXPECT_FALSE(store.Read(key, &password));
    kestCredentialStore::Install(before);
}

TEST_F(AppTest, StoredPasswordFormsAreRead)
{
    app.m_strServer = "vault1";
    const QString key = kestClientRegCmds::PasswordKey("AdminUser", "vault1");
    struct Case
    {
        QString stored;
        QString password;
    } cases[] = {
        {"1" + kestCrypt().Encrypt("pa55", 1), "pa55"}, // obscured
        {"0plain", "plain"},                           // another first character: plain after it
        {"S", ""},                                     // in the secret store, which holds nothing
    };
    // Each form succeeds. With "1" the rest is kestCrypt text, with any other first character the
    // rest is plain, and with "S" the password comes from the secret store, which is empty here.
    for (const Case& c : cases) {
        putText(key, "TestP", c.stored);
        QString password = "x";
        EXPECT_TRUE(app.GetAdminUserPassword(password)) << c.stored.toStdString();
        EXPECT_EQ(password, c.password) << c.stored.toStdString();
    }

    // Older keys: without TestP the 2006 key's "Password" is read.
    app.m_strServer = "other";
    putText("Software\\Pellwick\\Morvane\\AdminUser\\2006", "Password", "xold");
    QString password;
    EXPECT_TRUE(app.GetAdminUserPassword(password));
    // The stored "xold" gives "old", since the first character is dropped as in the "0plain" form.
    EXPECT_EQ(password, "old");
}

TEST_F(AppTest, ColumnOrderTextsParseAsTheReaderDid)
{
    struct Case
    {
        QString stored;
        QList<int> order;
    } cases[] = {
        {"0,2,1,3", {0, 2, 1, 3}}, {"3,1,", {3, 1}}, {"3,,1", {3, 0, 1}},
        {"x", {0}},                {"", {}},         {"12a,4", {12, 4}},
    };
    // The parsing shown: an empty field is 0, a trailing comma adds nothing, "x" gives 0, "12a"
    // keeps its leading digits 12, and empty text gives no columns. The returned count equals the
    // list's size.
    for (const Case& c : cases) {
        putText(K + "\\Grid", "ColumnOrder", c.stored);
        QList<int> order;
        QStringList hidden;
        EXPECT_EQ(app.LoadGridLayout("Grid", order, hidden), c.order.size()) << c.stored.toStdString();
        EXPECT_EQ(order, c.order) << c.stored.toStdString();
    }
}

TEST_F(AppTest, LayoutsSaveOrderAndHiddenColumns)
{
    app.SaveGridLayout("BulkLoadDialog", {0, 2, 1}, 3, {"Size", "Owner"});
    // The order is stored comma-joined.
    EXPECT_EQ(text(K + "\\BulkLoadDialog", "ColumnOrder"), "0,2,1");
    QList<int> order;
    // It is preloaded to show that loading appends hidden names rather than replacing them.
    QStringList hidden = {"kept"};
    EXPECT_EQ(app.LoadGridLayout("BulkLoadDialog", order, hidden), 3);
    // It is sorted because the order of the loaded names is not fixed.
    hidden.sort();
    EXPECT_EQ(hidden, (QStringList{"Owner", "Size", "kept"})); // appended to

    // No hidden columns leaves an empty key; a count of 0 keeps the order.
    app.SaveGridLayout("BulkLoadDialog", {}, 0, {});
    // Saving with no hidden columns keeps the HiddenColumns key but leaves it empty.
    EXPECT_TRUE(RegistryStore::KeyExists(RegHive::CurrentUser, K + "\\BulkLoadDialog\\HiddenColumns"));
    EXPECT_TRUE(RegistryStore::ValueNames(RegHive::CurrentUser, K + "\\BulkLoadDialog\\HiddenColumns").isEmpty());
    // A count of 0 leaves the stored order untouched.
    EXPECT_EQ(text(K + "\\BulkLoadDialog", "ColumnOrder"), "0,2,1");

    app.SaveGridLayoutText("BulkLoadDialog", "", {"Name"});
    QString orderText = "x";
    hidden.clear();
    // Empty order text reads back empty, overwriting the preset "x".
    app.LoadGridLayoutText("BulkLoadDialog", orderText, hidden);
    EXPECT_EQ(orderText, "");
    EXPECT_EQ(hidden, QStringList{"Name"});
}

TEST_F(AppTest, LayoutsMigrateOnceAndNeverOverwrite)
{
    const QString older = "Software\\Tavrin\\Tavrin 2011\\Morvane Workgroup";
    putText(older + "\\CopyProjectDialog", "ColumnOrder", "1,0");
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, older + "\\CopyProjectDialog\\HiddenColumns"),
              ERROR_SUCCESS);
    ASSERT_EQ(RegistryStore::SetValue(RegHive::CurrentUser, older + "\\CopyProjectDialog\\HiddenColumns", "Size",
                                      RegValue::Dword(1)),
              ERROR_SUCCESS);
    putText(K + "\\BulkLoadDialog", "ColumnOrder", "2,1,0");
    putText(older + "\\BulkLoadDialog", "ColumnOrder", "0,1,2");

    // Only dialogs missing from the current key are copied, both their order and their hidden
    // columns. A current order is kept, and dialogs absent from the older key are not created.
    app.MigrateGridLayouts(false); // finds the 2011 key itself
    EXPECT_EQ(text(K + "\\CopyProjectDialog", "ColumnOrder"), "1,0");
    EXPECT_EQ(RegistryStore::ValueNames(RegHive::CurrentUser, K + "\\CopyProjectDialog\\HiddenColumns"),
              QStringList{"Size"});
    EXPECT_EQ(text(K + "\\BulkLoadDialog", "ColumnOrder"), "2,1,0"); // edited here: kept
    EXPECT_FALSE(RegistryStore::KeyExists(RegHive::CurrentUser, K + "\\ArchiveProjectDialog"));

    // An edit after the first start survives the next.
    putText(K + "\\CopyProjectDialog", "ColumnOrder", "0,1");
    // After a call with true the older dialog's key no longer exists, and the current edit is
    // still kept.
    app.MigrateGridLayoutsFrom(older, true);
    EXPECT_EQ(text(K + "\\CopyProjectDialog", "ColumnOrder"), "0,1");
    EXPECT_FALSE(RegistryStore::KeyExists(RegHive::CurrentUser, older + "\\CopyProjectDialog"));
}

// A settings change that cannot be saved is told once in a run, when the
// window's thread is free, with the settings file and why; the callers go
// on with what they read.
TEST_F(AppTest, ASettingsSaveThatFailsIsToldOnceWithTheFileAndItsReason)
{
    // "a file" is a regular file, so no folder can be made beneath it (ENOTDIR). damaged.json
    // holds text that is not settings.
    const QString aFile = m_dir.filePath("a file");
    const QString damaged = m_dir.filePath("damaged.json");
    for (const QString& path : {aFile, damaged}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not settings");
    }
    struct Case
    {
        const char* name;
        QString hive;
        QString reason;
    } const cases[] = {
        {"a folder that cannot be made", aFile + "/settings/user.json", qt_error_string(ENOTDIR)},
        {"a damaged file", damaged, CKestServerAdminApp::LoadString(9976)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        app.TellFailedSettingsSave();
        qputenv("KEST_REGISTRY_USER", QFile::encodeName(c.hive));
        // Two failing saves before any event runs produce no box yet.
        app.SetShowLocalDiffs(false);
        app.SetDefaultAdminVault("vault1");
        EXPECT_TRUE(asked.isEmpty());
        QCoreApplication::processEvents();
        // A further failing save after the box was told adds none, so one box is expected.
        app.SetShowLocalDiffs(true);
        QCoreApplication::processEvents();
        // The store is pointed back before the assertions, so a failed ASSERT cannot leave it at
        // the bad file.
        qputenv("KEST_REGISTRY_USER", m_dir.filePath("user.json").toUtf8());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].type, unsigned(MB_OK | MB_ICONWARNING));
        // The box names the file and the reason as "path: reason", with no '%' placeholders left
        // unfilled.
        EXPECT_TRUE(asked[0].text.contains(c.hive + ": " + c.reason)) << asked[0].text.toStdString();
        EXPECT_FALSE(asked[0].text.contains('%')) << asked[0].text.toStdString();
    }
}
