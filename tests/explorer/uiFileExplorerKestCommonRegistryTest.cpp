/*
 * Tests the registry class's local tree view options and its CAD program path lookup. Every test
 * runs with a new TempRegistry fixture member. The option table pairs each value name with its
 * reader and writer, so one loop checks all nine options. The put and stored helpers write and
 * read values under the current user hive. The cases cover: no key at all, writing and reading
 * back, the defaults-only flag, copying forward from the older key, a height of the wrong type,
 * and checking the program path.
 */
#include "explorer/uiFileExplorerKestCommonRegistry_c.h"

#include "platform/RegistryStore.h"
#include "support/TempRegistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Registry = uiFileExplorerKestCommonRegistry_c;

// The value name under the current key, a reader whose bool argument set to true makes it ignore
// stored values, and a writer.
struct Option
{
    const char* value;
    std::function<int(bool)> read;
    std::function<void(int)> write;
};

// The table's order fixes the index into every expected array below, so a new option needs a
// matching entry in each nine-element array.
const QList<Option>& options()
{
    static const QList<Option> all = {
        {"LocalTreeViewShowMySaveInFolder", Registry::GetShowMySaveInFolder, Registry::SetShowMySaveInFolder},
        {"LocalTreeViewShowMyDocuments", Registry::GetShowMyDocumentsOption,
         Registry::SetShowMyDocumentsOption},
        {"LocalTreeViewShowMyComputer", Registry::GetShowMyComputerOption, Registry::SetShowMyComputerOption},
        {"LocalTreeViewShowMyFavorites", Registry::GetShowMyFavorites, Registry::SetShowMyFavorites},
        {"LocalTreeViewShowMyRecentDocuments", Registry::GetShowMyRecentDocuments,
         Registry::SetShowMyRecentDocuments},
        {"LocalTreeViewShowMyNetworkPlaces", Registry::GetShowMyNetworkPlaces,
         Registry::SetShowMyNetworkPlaces},
        {"LocalTreeViewShowSamples", Registry::GetShowSamples, Registry::SetShowSamples},
        {"LocalTreeViewShowHiddenQvFiles", Registry::GetShowHiddenQvFiles, Registry::SetShowHiddenQvFiles},
        {"LocalTreeViewHeight", Registry::GetLocalTreeViewHeight, Registry::SetLocalTreeViewHeight},
    };
    return all;
}

// A failed ASSERT here returns only from this helper, so the calling test keeps running.
void put(const QString& key, const QString& name, const RegValue& value)
{
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, key), ERROR_SUCCESS);
    ASSERT_EQ(RegistryStore::SetValue(RegHive::CurrentUser, key, name, value), ERROR_SUCCESS);
}

// The query result is ignored: a missing value comes back as a default-constructed RegValue, which
// the tests compare against REG_NONE.
RegValue stored(const QString& name)
{
    RegValue value;
    RegistryStore::QueryValue(RegHive::CurrentUser, Registry::CurrentKey(), name, &value);
    return value;
}

class LocalTreeOptionsTest : public ::testing::Test
{
protected:
    TempRegistry m_registry;
};

TEST_F(LocalTreeOptionsTest, WithoutAnyKeyEveryReaderAnswersItsDefault)
{
    // The defaults are on for the first three options and hidden Qv files, off for favorites,
    // recent, network and samples, and -1 for the height.
    const int expected[] = {1, 1, 1, 0, 0, 0, 0, 1, -1};
    for (qsizetype i = 0; i < options().size(); ++i) {
        EXPECT_EQ(options()[i].read(false), expected[i]) << options()[i].value;
        EXPECT_EQ(options()[i].read(true), expected[i]) << options()[i].value;
    }
    // Reading the defaults must not create the current key.
    EXPECT_FALSE(RegistryStore::KeyExists(RegHive::CurrentUser, Registry::CurrentKey()));
}

TEST_F(LocalTreeOptionsTest, WrittenValuesReadBackAndDefaultOnlyIgnoresThem)
{
    // Each written value differs from its default, with the height set to 480, so read(false) and
    // read(true) must give different answers.
    const int written[] = {0, 0, 0, 1, 1, 1, 1, 0, 480};
    const int defaults[] = {1, 1, 1, 0, 0, 0, 0, 1, -1};
    for (qsizetype i = 0; i < options().size(); ++i)
        options()[i].write(written[i]);
    for (qsizetype i = 0; i < options().size(); ++i) {
        EXPECT_EQ(options()[i].read(false), written[i]) << options()[i].value;
        EXPECT_EQ(options()[i].read(true), defaults[i]) << options()[i].value;
        // Every option, the height included, is stored as a DWORD.
        EXPECT_EQ(stored(options()[i].value).type, REG_DWORD) << options()[i].value;
    }
    // A height of -1 can be written and reads back, which matches the default.
    Registry::SetLocalTreeViewHeight(-1);
    EXPECT_EQ(Registry::GetLocalTreeViewHeight(), -1);
}

// A current key holding only an unrelated value still changes the defaults: recent, network and
// samples turn on, while favorites stays off.
TEST_F(LocalTreeOptionsTest, AnExistingDefaultsKeyTurnsOnRecentNetworkAndSamplesButNotFavorites)
{
    put(Registry::CurrentKey(), "SomethingElse", RegValue::Dword(7));
    EXPECT_EQ(Registry::GetShowMyNetworkPlaces(), 1);
    EXPECT_EQ(Registry::GetShowMyRecentDocuments(), 1);
    EXPECT_EQ(Registry::GetShowSamples(), 1);
    EXPECT_EQ(Registry::GetShowMyFavorites(), 0);
    // Without an older key nothing is copied.
    EXPECT_EQ(stored("LocalTreeViewShowMyNetworkPlaces").type, REG_NONE);
}

TEST_F(LocalTreeOptionsTest, AValueOnlyInTheOlderKeyIsCopiedForward)
{
    // Each option's older value is the opposite of its default.
    const quint32 older[] = {0, 0, 0, 1, 0, 0, 0, 0, 333};
    const int expected[] = {0, 0, 0, 1, 0, 0, 0, 0, 333};
    for (qsizetype i = 0; i < options().size(); ++i)
        put(Registry::OlderKey(), options()[i].value, RegValue::Dword(older[i]));
    // Reading takes each older value and also writes it into the current key as a DWORD holding
    // the same number.
    for (qsizetype i = 0; i < options().size(); ++i) {
        EXPECT_EQ(options()[i].read(false), expected[i]) << options()[i].value;
        EXPECT_EQ(stored(options()[i].value).data, RegValue::Dword(quint32(expected[i])).data)
            << options()[i].value;
    }
}

// With an older key that lacks the values, documents stays on and favorites stays off, as with no
// key. Samples turns on and is saved as 1, while the height stays -1 and nothing is written for
// it.
TEST_F(LocalTreeOptionsTest, AnOlderKeyWithoutTheValueDecidesByTheOptionsRule)
{
    put(Registry::OlderKey(), "SomethingElse", RegValue::Dword(0));
    EXPECT_EQ(Registry::GetShowMyDocumentsOption(), 1);
    EXPECT_EQ(Registry::GetShowMyFavorites(), 0);
    // The current key does not exist, yet the older key turns these on.
    EXPECT_EQ(Registry::GetShowSamples(), 1);
    EXPECT_EQ(Registry::GetLocalTreeViewHeight(), -1);
    EXPECT_EQ(stored("LocalTreeViewShowSamples").data, RegValue::Dword(1).data);
    EXPECT_EQ(stored("LocalTreeViewHeight").type, REG_NONE);
}

// A current value of the wrong type gives -1 and stops the lookup, so the older key's 300 is not
// consulted and the REG_SZ value stays in place.
TEST_F(LocalTreeOptionsTest, AHeightOfAnotherTypeAnswersMinusOneWithoutTheOlderKey)
{
    put(Registry::CurrentKey(), "LocalTreeViewHeight", RegValue::String("7")); // four bytes with its NUL
    put(Registry::OlderKey(), "LocalTreeViewHeight", RegValue::Dword(300));
    EXPECT_EQ(Registry::GetLocalTreeViewHeight(), -1);
    EXPECT_EQ(stored("LocalTreeViewHeight").type, REG_SZ);

    // A value too long to read counts as absent, so the older one answers.
    put(Registry::CurrentKey(), "LocalTreeViewHeight", RegValue::String("1234"));
    // "1234" with its NUL takes ten bytes, more than a DWORD, so it counts as absent and the older
    // 300 answers.
    EXPECT_EQ(Registry::GetLocalTreeViewHeight(), 300);
}

// The path is the default value of LocalServer32 under Software\Classes\<class key>, read from
// either hive.
TEST_F(LocalTreeOptionsTest, TheCadProgramPathMustNameAnExistingFile)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("cadserver");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString key = "Software\\Classes\\" + Registry::CADProgramClassKey() + "\\LocalServer32";
    auto setIn = [&](RegHive hive, const QString& text) {
        ASSERT_EQ(RegistryStore::CreateKey(hive, key), ERROR_SUCCESS);
        ASSERT_EQ(RegistryStore::SetValue(hive, key, QString(), RegValue::String(text)), ERROR_SUCCESS);
    };

    // With neither hive holding the key, the result is an empty string.
    EXPECT_EQ(Registry::GetCADProgramPath(), QString());
    setIn(RegHive::LocalMachine, program);
    EXPECT_EQ(Registry::GetCADProgramPath(), program);

    const struct
    {
        const char* name;
        QString value;
        QString expected;
    } cases[] = {
        {"plain path", program, program},
        {"quoted with an argument", '"' + program + "\" /automation", QString()},
        {"a folder", dir.path(), QString()},
        {"missing file", dir.filePath("gone"), QString()},
        {"longer than the buffer", QString(300, 'x'), QString()},
    };
    // The local machine hive keeps a valid program throughout, yet each bad current-user value
    // gives an empty result. The current-user value therefore wins outright, with no fallback, and
    // rejects quoted commands with arguments, folders, missing files and 300-character text.
    for (const auto& c : cases) {
        setIn(RegHive::CurrentUser, c.value);
        EXPECT_EQ(Registry::GetCADProgramPath(), c.expected) << c.name;
    }
}

} // namespace
