/*
 * Tests BrowseForFolder with a scripted folder picker in place of the real dialog. The fixture
 * installs a picker that returns the answer in PickerScript and records the start folder, the
 * new-folder flag and the number of calls. TearDown removes it afterwards. The cases check the
 * HRESULT, whether the caller's result text changes, and what the user is told.
 */
#include "explorer/BrowseForFolder.h"

#include "platform/MessageBox.h"
#include "platform/ShellNamespace.h"
#include "platform/SystemFileName.h"
#include "support/RawFileNames.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct PickerScript
{
    kestFolderChoice answer;
    QString seenStart;
    bool seenNewFolder = false;
    int calls = 0;
};

class BrowseForFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The picker's third argument is ignored by the script.
        SetFolderPicker([this](QWidget*, const QString& start, const QString&, bool newFolder) {
            ++m_script.calls;
            m_script.seenStart = start;
            m_script.seenNewFolder = newFolder;
            return m_script.answer;
        });
    }
    // Clears the picker so no later test reaches this fixture's script.
    void TearDown() override { SetFolderPicker({}); }
    PickerScript m_script;
};

TEST_F(BrowseForFolderTest, AnswersAsTheCallersExpect)
{
    struct Case
    {
        const char* name;
        kestFolderChoice answer;
        bool giveResult;
        HRESULT expected;
        QString resultAfter;
    } const cases[] = {
        {"chosen", {true, QStringLiteral("/srv/vault")}, true, S_OK, QStringLiteral("/srv/vault")},
        {"cancelled", {false, QString()}, true, E_ABORT, QStringLiteral("old")},
        {"no file-system path", {true, QString()}, true, E_FAIL, QStringLiteral("old")},
        {"no result text", {true, QStringLiteral("/srv")}, false, E_FAIL, QStringLiteral("old")},
    };
    for (const Case& c : cases) {
        m_script.answer = c.answer;
        QString result = QStringLiteral("old");
        // The result text changes only on S_OK. A cancel gives E_ABORT, and a choice without a
        // path or without a result pointer gives E_FAIL.
        EXPECT_EQ(BrowseForFolder(nullptr, nullptr, c.giveResult ? &result : nullptr, nullptr, true), c.expected)
            << c.name;
        EXPECT_EQ(result, c.resultAfter) << c.name;
    }
}

// A folder whose name is no UTF-8 text reaches the answer in text that
// names another folder, or none: it is refused, and the user told why.
TEST_F(BrowseForFolderTest, AFolderWhoseNameIsNoTextIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Removed through the encoded byte path, so the entry whose name is no text goes too.
    const auto cleanup = qScopeGuard([&dir] { RemoveRawTree(QFile::encodeName(dir.path())); });
    MakeRawEntry(dir.path(), "vault\xfe", true);
    // A plain "vault" sits beside the raw entry, so the refused path can be told apart from a good
    // one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
    QList<MessageBoxRequest> asked;
    // Collects each message box request and answers IDOK instead of showing anything.
    const MessageBoxHandler previous = SetMessageBoxHandler([&asked](const MessageBoxRequest& request) {
        asked << request;
        return IDOK;
    });
    const auto restore = qScopeGuard([previous] { SetMessageBoxHandler(previous); });
    // The path as the undecodable name reads in text, with a replacement character in place of the
    // bad byte.
    const QString lost = dir.filePath(QStringLiteral("vault") + QChar(QChar::ReplacementCharacter));
    const struct
    {
        const char* what;
        QString chosen;
        HRESULT expected;
        QString resultAfter;
        QStringList told;
    } cases[] = {
        {"a good folder", dir.filePath("vault"), S_OK, dir.filePath("vault"), {}},
        {"a folder whose name is no text", lost, E_FAIL, "old", {SystemFileName::RefusalText(lost)}},
    };
    for (const auto& c : cases) {
        asked.clear();
        m_script.answer = {true, c.chosen};
        QString result = QStringLiteral("old");
        EXPECT_EQ(BrowseForFolder(nullptr, nullptr, &result, nullptr, true), c.expected) << c.what;
        EXPECT_EQ(result, c.resultAfter) << c.what;
        QStringList told;
        for (const MessageBoxRequest& request : asked)
            told << request.text;
        EXPECT_EQ(told, c.told) << c.what;
    }
}

TEST_F(BrowseForFolderTest, StartsAtAnExistingFolderOnly)
{
    QTemporaryDir dir;
    QString result;
    const QString existing = dir.path();
    const QString missing = dir.path() + QStringLiteral("/gone");
    // 301 characters long; like the missing folder, it reaches the picker as an empty start.
    const QString tooLong = QStringLiteral("/") + QString(300, QLatin1Char('a'));
    BrowseForFolder(nullptr, &existing, &result, nullptr, false);
    EXPECT_EQ(m_script.seenStart, existing);
    EXPECT_FALSE(m_script.seenNewFolder);
    BrowseForFolder(nullptr, &missing, &result, nullptr, true);
    EXPECT_TRUE(m_script.seenStart.isEmpty());
    EXPECT_TRUE(m_script.seenNewFolder);
    BrowseForFolder(nullptr, &tooLong, &result, nullptr, true);
    EXPECT_TRUE(m_script.seenStart.isEmpty());
    // The picker runs every time, even when the start folder is dropped.
    EXPECT_EQ(m_script.calls, 3);
}

} // namespace
