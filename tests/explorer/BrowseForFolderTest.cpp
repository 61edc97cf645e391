#include "explorer/BrowseForFolder.h"

#include "platform/ShellNamespace.h"

#include <QFileDialog>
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
        SetFolderPicker([this](QWidget*, const QString& start, const QString&, bool newFolder) {
            ++m_script.calls;
            m_script.seenStart = start;
            m_script.seenNewFolder = newFolder;
            return m_script.answer;
        });
    }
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
        EXPECT_EQ(BrowseForFolder(nullptr, nullptr, c.giveResult ? &result : nullptr, nullptr, true), c.expected)
            << c.name;
        EXPECT_EQ(result, c.resultAfter) << c.name;
    }
}

TEST_F(BrowseForFolderTest, StartsAtAnExistingFolderOnly)
{
    QTemporaryDir dir;
    QString result;
    const QString existing = dir.path();
    const QString missing = dir.path() + QStringLiteral("/gone");
    const QString tooLong = QStringLiteral("/") + QString(300, QLatin1Char('a'));
    BrowseForFolder(nullptr, &existing, &result, nullptr, false);
    EXPECT_EQ(m_script.seenStart, existing);
    EXPECT_FALSE(m_script.seenNewFolder);
    BrowseForFolder(nullptr, &missing, &result, nullptr, true);
    EXPECT_TRUE(m_script.seenStart.isEmpty());
    EXPECT_TRUE(m_script.seenNewFolder);
    BrowseForFolder(nullptr, &tooLong, &result, nullptr, true);
    EXPECT_TRUE(m_script.seenStart.isEmpty());
    EXPECT_EQ(m_script.calls, 3);
}

TEST_F(BrowseForFolderTest, AFolderParsesIntoTheListThatLeadsBackToIt)
{
    QTemporaryDir dir;
    Pidl pidl;
    ASSERT_EQ(ParseFolderPath(nullptr, dir.path(), &pidl), S_OK);
    EXPECT_EQ(ShellNamespace::PathFromIDList(pidl), dir.path());
    EXPECT_EQ(ParseFolderPath(nullptr, dir.path() + QStringLiteral("/gone"), &pidl), E_FAIL);
    EXPECT_TRUE(pidl.isNull());
    EXPECT_EQ(ParseFolderPath(nullptr, dir.path(), nullptr), E_FAIL);
}

TEST_F(BrowseForFolderTest, TheSetUpHookSelectsTheStartFolderOnceTheDialogIsBuilt)
{
    QTemporaryDir start;
    QTemporaryDir elsewhere;
    Pidl pidl;
    ASSERT_EQ(ParseFolderPath(nullptr, start.path(), &pidl), S_OK);
    QFileDialog dialog;
    dialog.setDirectory(elsewhere.path());
    EXPECT_EQ(InitialFolderCallback(&dialog, kBrowseInitialized + 1, pidl), 0);
    EXPECT_EQ(dialog.directory().absolutePath(), elsewhere.path());
    EXPECT_EQ(InitialFolderCallback(&dialog, kBrowseInitialized, pidl), 0);
    EXPECT_EQ(dialog.directory().absolutePath(), start.path());
    EXPECT_EQ(InitialFolderCallback(nullptr, kBrowseInitialized, pidl), 0);
}

} // namespace
