#include "platform/RegistryStore.h"
#include "support/FileSizeLimit.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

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

} // namespace
