#include "platform/RegistryStore.h"
#include "support/FileSizeLimit.h"
#include "support/TempRegistry.h"
#include "support/TempStateFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("Software\\Test");

// A rewrite the disk cannot take answers failure and leaves the hive as it
// was, readable, so later writes still work once there is room again. The
// small rewrite is held in the file's buffer until the commit, the large
// one is written at once: both fall short on a full disk.
TEST(RegistryStore, AHiveThatCannotBeWrittenWholeKeepsItsOldContents)
{
    struct Case
    {
        const char* name;
        int valueSize;
    } const cases[] = {{"buffered rewrite", 6000}, {"direct rewrite", 110000}};
    for (const Case& c : cases) {
        TempRegistry registry;
        ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
        ASSERT_EQ(RegistryStore::SetValue(RegHive::CurrentUser, kKey, "Kept", RegValue::String("yes")),
                  ERROR_SUCCESS);
        const QString path = RegistryStore::HivePath(RegHive::CurrentUser);
        const QByteArray before = FileBytes(path);
        {
            FileSizeLimit full(4096);
            ASSERT_TRUE(full.IsActive());
            EXPECT_NE(RegistryStore::SetValue(RegHive::CurrentUser, kKey, "Big",
                                              RegValue::String(QString(c.valueSize, QLatin1Char('x')))),
                      ERROR_SUCCESS)
                << c.name;
        }
        EXPECT_EQ(FileBytes(path), before) << c.name;
        RegValue value;
        EXPECT_EQ(RegistryStore::QueryValue(RegHive::CurrentUser, kKey, "Big", &value), ERROR_FILE_NOT_FOUND)
            << c.name;
        EXPECT_EQ(RegistryStore::SetValue(RegHive::CurrentUser, kKey, "After", RegValue::Dword(1)), ERROR_SUCCESS)
            << c.name;
        ASSERT_EQ(RegistryStore::QueryValue(RegHive::CurrentUser, kKey, "Kept", &value), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(value.ToString(), QStringLiteral("yes")) << c.name;
    }
}

// The settings are the program's own file, no copy kept for the user: a
// state folder the writers of users' files refuse costs no setting.
TEST(RegistryStore, SettingsAreSavedWhateverTheStateFolderIs)
{
    const RefusedStateFolders refused;
    for (const RefusedStateFolders::Refused& c : refused.All()) {
        TempRegistry registry;
        long created = 0;
        long set = 0;
        {
            const StateFolderAt state(c.path);
            created = RegistryStore::CreateKey(RegHive::CurrentUser, kKey);
            set = RegistryStore::SetValue(RegHive::CurrentUser, kKey, "Server", RegValue::String("vault1"));
        }
        EXPECT_EQ(created, ERROR_SUCCESS) << c.name;
        EXPECT_EQ(set, ERROR_SUCCESS) << c.name;
        QString text;
        EXPECT_TRUE(RegistryStore::QueryText(RegHive::CurrentUser, kKey, "Server", -1, &text)) << c.name;
        EXPECT_EQ(text, "vault1") << c.name;
        EXPECT_TRUE(TempStateFolder::EntriesOf(refused.Shared()).isEmpty()) << c.name;
    }
}

// A settings folder that cannot be made is told with what stops it, not
// with what the system answered to the attempt to make it ("exists", for a
// name taken by a file).
TEST(RegistryStore, ASettingsFolderThatCannotBeMadeIsToldWithWhatStopsIt)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case
    {
        const char* name;
        const char* hive;
        int reason;
    } const cases[] = {
        {"the folder is a file", "a file/user.json", ENOTDIR},
        {"a folder above it is a file", "a file/settings/user.json", ENOTDIR},
    };
    for (const Case& c : cases) {
        TempRegistry registry;
        const QString path = dir.filePath(QLatin1String(c.hive));
        qputenv("KEST_REGISTRY_USER", QFile::encodeName(path));
        std::vector<RegistryStore::SaveFailure> heard;
        RegistryStore::SetSaveFailureListener(
            [&heard](const RegistryStore::SaveFailure& failure) { heard.push_back(failure); });
        EXPECT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, kKey), ERROR_ACCESS_DENIED) << c.name;
        RegistryStore::SetSaveFailureListener({});
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_EQ(heard[0].path, path) << c.name;
        EXPECT_EQ(heard[0].cause, RegistryStore::SaveFailure::Refused) << c.name;
        EXPECT_EQ(heard[0].reason.toStdString(), qt_error_string(c.reason).toStdString()) << c.name;
    }
}

// Only the first failed save of the user's settings after the listener is
// set reaches it, with the file and the system's reason or the cause; the
// machine hive's are left to its callers.
TEST(RegistryStore, TheFirstFailedSaveOfTheUsersSettingsReachesTheListenerOnce)
{
    TempRegistry registry;
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
    const QString path = RegistryStore::HivePath(RegHive::CurrentUser);
    const QString damaged = path + ".damaged";
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not a hive");
    file.close();
    const auto failSave = [] {
        // Room for the lock file, not for the hive.
        FileSizeLimit full(256);
        return RegistryStore::SetValue(RegHive::CurrentUser, kKey, "Big",
                                       RegValue::String(QString(200, 'x')));
    };
    const auto failDamaged = [&damaged, &path] {
        qputenv("KEST_REGISTRY_USER", QFile::encodeName(damaged));
        const long result = RegistryStore::CreateKey(RegHive::CurrentUser, kKey);
        qputenv("KEST_REGISTRY_USER", QFile::encodeName(path));
        return result;
    };
    std::vector<RegistryStore::SaveFailure> heard;
    const auto listen = [&heard](const RegistryStore::SaveFailure& failure) { heard.push_back(failure); };

    EXPECT_NE(failSave(), ERROR_SUCCESS);
    RegistryStore::SetSaveFailureListener(listen);
    EXPECT_TRUE(heard.empty());
    registry.DenyMachineWrites();
    EXPECT_NE(RegistryStore::CreateKey(RegHive::LocalMachine, kKey), ERROR_SUCCESS);
    EXPECT_TRUE(heard.empty());
    EXPECT_NE(failSave(), ERROR_SUCCESS);
    EXPECT_EQ(failDamaged(), ERROR_BADDB);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].path, path);
    EXPECT_EQ(heard[0].cause, RegistryStore::SaveFailure::Refused);
    EXPECT_EQ(heard[0].reason, qt_error_string(EFBIG));

    heard.clear();
    RegistryStore::SetSaveFailureListener(listen);
    EXPECT_EQ(failDamaged(), ERROR_BADDB);
    EXPECT_NE(failSave(), ERROR_SUCCESS);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].path, damaged);
    EXPECT_EQ(heard[0].cause, RegistryStore::SaveFailure::Damaged);
    RegistryStore::SetSaveFailureListener({});
}

} // namespace

// A thread of the program's own that a look at a volume kept may go on to
// read a setting while the program ends, after its statics are gone: the
// settings it reads are still there, and the program ends as it meant to.
TEST(RegistryStore, ASettingReadWhileTheProgramEndsIsStillThere)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TempRegistry registry;
    EXPECT_EXIT(
        {
            static int release[2];
            static int answered[2];
            if (::pipe(release) != 0 || ::pipe(answered) != 0)
                std::exit(2);
            // Registered before the first setting is read, so it runs once
            // what that read made is gone: the thread reads then, and the
            // end waits for it.
            std::atexit([] {
                const char go = 1;
                char back = 0;
                if (::write(release[1], &go, 1) != 1 || ::read(answered[0], &back, 1) != 1)
                    std::_Exit(3);
            });
            std::thread([] {
                char go = 0;
                if (::read(release[0], &go, 1) != 1)
                    return;
                RegistryStore::ValueNames(RegHive::LocalMachine, QStringLiteral("Software"));
                const char back = 1;
                [[maybe_unused]] const ssize_t told = ::write(answered[1], &back, 1);
            }).detach();
            RegistryStore::ValueNames(RegHive::LocalMachine, QStringLiteral("Software"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
