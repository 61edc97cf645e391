// Small services of the application object: the default folder, the
// restart after a repair and the toolbox folders of the settings.
#include "AppFixture.h"

#include "protocol/kestServerPathMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The save-in folder is taken as it is set; the working folder stands for
// the default folder only once a look found it a folder, else the root does.
TEST_F(AppTest, DefaultFolderPrefersTheSaveInFolderThenTheCurrentOne)
{
    app.m_strSaveInFolder = m_dir.path() + QStringLiteral("/gone");
    CKestServerAdminApp::DefaultFolder found = app.GetDefaultFolder();
    EXPECT_EQ(found.folder, m_dir.path() + QStringLiteral("/gone"));
    EXPECT_FALSE(found.toCheck);
    EXPECT_EQ(CKestServerAdminApp::CheckedDefaultFolder(found), m_dir.path() + QStringLiteral("/gone"));

    app.m_strSaveInFolder.clear();
    found = app.GetDefaultFolder();
    EXPECT_EQ(found.folder, QDir::currentPath());
    EXPECT_TRUE(found.toCheck);
    EXPECT_EQ(CKestServerAdminApp::CheckedDefaultFolder(found), QDir::currentPath());
    EXPECT_EQ(CKestServerAdminApp::CheckedDefaultFolder({m_dir.path() + QStringLiteral("/gone"), true}),
              QDir::rootPath());
    EXPECT_EQ(CKestServerAdminApp::CheckedDefaultFolder({QString(), true}), QDir::rootPath());

    app.SetLastUserPath("/somewhere/else");
    EXPECT_EQ(text(CKestServerAdminApp::ProductKey() + "\\Defaults", "LastUserPath"), "/somewhere/else");
}

namespace {

class RestartApp : public CKestServerAdminApp
{
public:
    QString ProgramFilePath() const override { return program; }
    QString program;
};

} // namespace

TEST_F(AppTest, RestartStartsTheProgramAgainWithoutArguments)
{
    RestartApp restart;
    restart.m_nRestartDelayMs = 0;
    QStringList started;
    restart.SetProcessStarter([&](const QString& program) {
        started.append(program);
        return true;
    });
    restart.program = "/opt/kest/kestBrenlow";
    restart.Restart();
    // A program file that cannot be had starts nothing.
    restart.program.clear();
    restart.Restart();
    EXPECT_EQ(started, QStringList{"/opt/kest/kestBrenlow"});
}

TEST_F(AppTest, ToolboxFoldersAreCollectedOnlyWhenTheListsDisagree)
{
    QTemporaryDir drive;
    ASSERT_TRUE(kestServerPathMap::SetMapping("D:", drive.path()));
    MakeToolboxDataFolder(drive.path());
    ASSERT_TRUE(QDir().mkpath(drive.filePath("Plain")));
    // Toolbox data the map does not reach is never read, even on this disk.
    const QString unmapped = MakeToolboxDataFolder(m_dir.path());
    app.m_globalSettings.m_ToolboxFolders = {"D:\\Toolbox", "D:\\Plain", "D:\\No\\Such", unmapped,
                                             "\\\\other\\Toolbox"};
    app.m_globalSettings.m_ToolboxProjects = {"A", "B", "C", "D", "E"};
    app.CollectToolboxDataFolders();
    EXPECT_TRUE(app.m_toolboxDataFolders.isEmpty());
    // Unequal lists: only mapped folders that exist and hold toolbox data
    // count, by their server text in lower case.
    app.m_globalSettings.m_ToolboxProjects = {"A"};
    app.CollectToolboxDataFolders();
    EXPECT_EQ(app.m_toolboxDataFolders, QStringList{"d:\\toolbox"});
}

TEST_F(AppTest, NamePairLookUpsAndUpdateModeTests)
{
    // No pair is ever listed: forward gives nothing unless the echo bit is
    // set, backward always gives the name back.
    EXPECT_EQ(app.LookUpNamePair("Released"), QString());
    EXPECT_EQ(app.LookUpNamePairBack("Released"), "Released");
    app.m_nFlags = CKestServerAdminApp::kNamePairEchoFlag | 0x1;
    EXPECT_EQ(app.LookUpNamePair("Released"), "Released");
    app.m_nFlags = ~CKestServerAdminApp::kNamePairEchoFlag;
    EXPECT_EQ(app.LookUpNamePair("Released"), QString());

    struct Case
    {
        int mode;
        bool none, one, two;
    };
    for (const Case& c : {Case{0, true, false, false}, Case{1, false, true, false}, Case{2, false, false, true},
                          Case{3, false, false, false}}) {
        app.m_nUpdateMode = c.mode;
        EXPECT_EQ(app.IsUpdateModeNone(), c.none) << c.mode;
        EXPECT_EQ(app.IsUpdateModeOne(), c.one) << c.mode;
        EXPECT_EQ(app.IsUpdateModeTwo(), c.two) << c.mode;
    }
}
