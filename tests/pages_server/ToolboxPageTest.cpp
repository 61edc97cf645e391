#include "ServerPagesFixture.h"

#include "app/controls/kestCListCtrl.h"
#include "explorer/BrowseForFolder.h"
#include "pages/server/kestAddFolderDialog.h"
#include "pages/server/kestChgFolderDialog.h"
#include "pages/server/kestToolboxSettingsPP.h"
#include "protocol/kestServerPathMap.h"
#include "support/ActOnShow.h"
#include "support/CancelOnShow.h"
#include "support/EventLoopGap.h"
#include "support/StuckFolder.h"

#include <QLineEdit>

class ToolboxPageTest : public ServerPagesTest
{
protected:
    void setFolders(const QStringList& folders, const QStringList& projects)
    {
        TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
        settings.ToolboxFolders = folders;
        settings.ToolboxProjects = projects;
        m_server.State().SetGlobalSettings(settings);
    }
    // Adds a folder through dialog 701 as the user would type it.
    // With `reopened`, the entry is expected to be refused: the dialog that
    // comes back is read into it and cancelled.
    void add(kestToolboxSettingsPP& page, const QString& description, const QString& folder,
             QStringList* reopened = nullptr)
    {
        whenModal([=, this](QWidget* dialog) {
            static_cast<QLineEdit*>(FindDlgItem(dialog, 1437))->setText(description);
            static_cast<QLineEdit*>(FindDlgItem(dialog, 1102))->setText(folder);
            if (reopened)
                readBackAndCancel(reopened, {1437, 1102});
            static_cast<CDialog*>(dialog)->OnCmdMsg(IDOK);
        });
        click(page, 1094);
    }
    void readBackAndCancel(QStringList* texts, QList<int> ids)
    {
        whenModal([=](QWidget* dialog) {
            for (int id : ids)
                *texts << static_cast<QLineEdit*>(FindDlgItem(dialog, id))->text();
            static_cast<CDialog*>(dialog)->OnCmdMsg(IDCANCEL);
        });
    }
    // One folder, D:\Lib1, whose project the vault holds under Library Components.
    void savedLibraryFolder()
    {
        m_server.State().AddProject("Library Components");
        setFolders({"D:\\Lib1"}, {"Standard Library References-1"});
        TestVaultProjectInfo info;
        info.Parent = "Library Components";
        ASSERT_EQ(m_server.State().CreateProject("Standard Library References-1", info), 0);
    }
    void select(kestToolboxSettingsPP& page, int row)
    {
        page.FolderList()->setCurrentIndex(page.FolderList()->model()->index(row, 0));
    }
};

TEST_F(ToolboxPageTest, ProjectNamesFillTheFirstGap)
{
    setFolders({"D:\\Lib1", "D:\\Lib3"}, {"Standard Library References-1", "Standard Library References-3"});
    auto page = open<kestToolboxSettingsPP>();
    EXPECT_EQ(page->MakeProjectName(false), QStringLiteral("Standard Library References-2"));
    EXPECT_EQ(page->MakeProjectName(true), QStringLiteral("Toolbox References"));
    SaveScreenshot(page.get(), QStringLiteral("toolbox_page"));
}

TEST_F(ToolboxPageTest, FolderWithoutAProjectNameGetsAFreshOne)
{
    setFolders({"D:\\Lib1", "D:\\Lib2"}, {"Standard Library References-1"});
    auto page = open<kestToolboxSettingsPP>();
    ASSERT_EQ(page->FolderList()->GetItemCount(), 2);
    EXPECT_EQ(page->EntryAt(1)->m_ProjectName, QStringLiteral("Standard Library References-2"));
}

TEST_F(ToolboxPageTest, AddChecksDescriptionFolderAndToolboxData)
{
    ASSERT_TRUE(kestServerPathMap::SetMapping("L:", m_dir.path()));
    MakeToolboxDataFolder(m_dir.filePath("tb"));
    const QString toolbox = "L:\\tb\\Toolbox";
    setFolders({toolbox}, {"Toolbox References"});
    m_server.State().Documents().SetRefusedDirectories({"D:\\Bolts"});
    auto page = open<kestToolboxSettingsPP>();
    ASSERT_TRUE(page->HoldsToolboxData());

    // A folder the server cannot use is only a warning: the entry comes.
    add(*page, "Bolts", "D:\\Bolts");
    EXPECT_TRUE(wasAsked(599));
    ASSERT_EQ(page->FolderList()->GetItemCount(), 2);
    EXPECT_EQ(page->EntryAt(1)->m_ProjectName, QStringLiteral("Standard Library References-1"));
    EXPECT_TRUE(page->IsModified());

    struct Case
    {
        const char* name;
        QString description;
        QString folder;
        unsigned int refused;
    };
    const Case cases[] = {
        {"second toolbox data folder", "Other", toolbox, 600},
        {"same description in other case", "BOLTS", "D:\\Other", 676},
        {"same folder in other case", "Other", "d:\\bolts", 158},
    };
    for (const Case& c : cases) {
        asked.clear();
        // The refused entry comes back with both fields as typed.
        QStringList reopened;
        add(*page, c.description, c.folder, &reopened);
        EXPECT_TRUE(wasAsked(c.refused)) << c.name;
        EXPECT_EQ(reopened, QStringList({c.description, c.folder})) << c.name;
        EXPECT_EQ(page->FolderList()->GetItemCount(), 2) << c.name;
    }
}

TEST_F(ToolboxPageTest, ChangeAndRenameRefuseClashes)
{
    setFolders({"D:\\LibA", "D:\\LibB"}, {"Standard Library References-1", "Standard Library References-2"});
    auto page = open<kestToolboxSettingsPP>();
    page->EntryAt(0)->m_Description = "Bolts";
    page->EntryAt(1)->m_Description = "Nuts";

    select(*page, 0);
    const QString otherEntry = "nuts";
    EXPECT_EQ(page->OnEndLabelEdit(&otherEntry), 0);
    EXPECT_TRUE(wasAsked(676));
    const QString sameInOtherCase = "BOLTS";
    EXPECT_EQ(page->OnEndLabelEdit(&sameInOtherCase), 1);
    EXPECT_EQ(page->EntryAt(0)->m_Description, sameInOtherCase);

    QStringList reopened;
    whenModal([&reopened, this](QWidget* dialog) {
        SaveScreenshot(dialog, QStringLiteral("change_folder_dialog"));
        static_cast<QLineEdit*>(FindDlgItem(dialog, 1104))->setText("d:\\libb");
        readBackAndCancel(&reopened, {1104});
        static_cast<CDialog*>(dialog)->OnCmdMsg(IDOK);
    });
    click(*page, 1095);
    EXPECT_TRUE(wasAsked(262));
    EXPECT_EQ(reopened, QStringList({"d:\\libb"}));
    EXPECT_EQ(page->FolderList()->GetItemText(0, 1), QStringLiteral("D:\\LibA"));
}

TEST_F(ToolboxPageTest, SaveOrderCreatesLibraryComponentsOnceThenEachProject)
{
    auto page = open<kestToolboxSettingsPP>();
    // An empty list asks for no projects.
    int from = adminCount();
    page->SetPageModified(true);
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(adminRequests(from), (QList<int>{1035, 1036}));

    add(*page, "Fasteners", "D:\\Fasteners");
    add(*page, "Bearings", "D:\\Bearings");
    from = adminCount();
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(adminRequests(from), (QList<int>{1035, 1034, 1024, 1024, 1024, 1036}));
    const TestVaultGlobalSettings saved = m_server.State().GlobalSettings();
    EXPECT_EQ(saved.ToolboxFolders, (QStringList{"D:\\Fasteners", "D:\\Bearings"}));
    EXPECT_EQ(saved.ToolboxProjects,
              (QStringList{"Standard Library References-1", "Standard Library References-2"}));

    // The projects exist now: the next save updates them.
    page->LoadSettings();
    page->SetPageModified(true);
    from = adminCount();
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(adminRequests(from), (QList<int>{1035, 1034, 1018, 1018, 1036}));
}

// A folder longer than a name reaches the vault whole.
TEST_F(ToolboxPageTest, ALongFolderIsSavedWhole)
{
    const QString folder = "D:\\Library\\" + QString(300, QLatin1Char('f'));
    auto page = open<kestToolboxSettingsPP>();
    add(*page, "Long", folder);
    ASSERT_TRUE(page->SaveSettings());
    EXPECT_EQ(m_server.State().GlobalSettings().ToolboxFolders, QStringList({folder}));
}

TEST_F(ToolboxPageTest, LibraryComponentsOfAnotherKindStopsTheSave)
{
    m_server.State().AddProject("Library Components");
    m_server.State().SetProjectKind("Library Components", 1);
    auto page = open<kestToolboxSettingsPP>();
    add(*page, "Fasteners", "D:\\Fasteners");
    const int from = adminCount();
    EXPECT_FALSE(page->SaveSettings());
    EXPECT_TRUE(wasAsked(597));
    EXPECT_FALSE(adminRequests(from).contains(1036));
    EXPECT_TRUE(page->IsModified());
}

// A folder added and not yet saved has no project on the server: deleting
// it sends nothing and the row goes. A project the server no longer knows
// is gone as well; only documents that keep the project keep the row.
TEST_F(ToolboxPageTest, DeletingAFolderWhoseProjectIsNotOnTheServerRemovesTheRow)
{
    ASSERT_NO_FATAL_FAILURE(savedLibraryFolder());
    auto page = open<kestToolboxSettingsPP>();
    add(*page, "Fasteners", "D:\\Fasteners");
    ASSERT_EQ(page->FolderList()->GetItemCount(), 2);

    int from = adminCount();
    select(*page, 1);
    answers = {IDOK};
    asked.clear();
    click(*page, 1096);
    EXPECT_EQ(page->FolderList()->GetItemCount(), 1);
    EXPECT_FALSE(adminRequests(from).contains(1025));
    EXPECT_EQ(asked.size(), 1) << "only the question";

    // Deleted behind the page's back: the server does not know it any more.
    QList<QStringList> blockers;
    ASSERT_EQ(m_server.State().DeleteProject("Standard Library References-1", &blockers), 0);
    from = adminCount();
    select(*page, 0);
    answers = {IDOK};
    asked.clear();
    click(*page, 1096);
    EXPECT_TRUE(adminRequests(from).contains(1025));
    EXPECT_EQ(page->FolderList()->GetItemCount(), 0);
    EXPECT_EQ(asked.size(), 1) << "only the question";
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(m_server.State().Projects(), QStringList({"Library Components"}));
}

// Save sends the whole folder list: settings or projects that did not
// arrive leave the page offline and the vault's list as it was.
TEST_F(ToolboxPageTest, AnUnreadFolderListIsNeverSaved)
{
    setFolders({"D:\\Lib1"}, {"Standard Library References-1"});
    for (const int failing : {1035, 1034}) {
        SCOPED_TRACE(failing);
        m_server.State().InjectError(failing, 13, 1);
        auto page = open<kestToolboxSettingsPP>();
        ASSERT_TRUE(page->IsOffline());
        EXPECT_FALSE(enabled(*page, 1094));
        const int from = adminCount();
        for (unsigned int command : {1094u, 1453u, 1454u})
            page->OnCmdMsg(command);
        EXPECT_FALSE(page->Save());
        EXPECT_EQ(adminCount(), from);
        EXPECT_EQ(m_server.State().GlobalSettings().ToolboxFolders, QStringList{"D:\\Lib1"});
    }
}

TEST_F(ToolboxPageTest, RefusedDeletionKeepsTheRow)
{
    ASSERT_NO_FATAL_FAILURE(savedLibraryFolder());
    ASSERT_EQ(m_server.State().AddDocument("Standard Library References-1", {"washer.tvrprt", "A", "ann"}),
              0);

    auto page = open<kestToolboxSettingsPP>();
    select(*page, 0);
    answers = {IDOK};
    click(*page, 1096);
    EXPECT_EQ(page->FolderList()->GetItemCount(), 1);
    EXPECT_TRUE(askedTexts().join("|").contains("washer.tvrprt"));
    EXPECT_FALSE(page->IsModified());
}

TEST_F(ToolboxPageTest, CleanUpIsOfferedOnlyWhereTheVaultAllowsIt)
{
    auto page = open<kestToolboxSettingsPP>();
    for (int id : {1582, 1588, 1589})
        EXPECT_TRUE(page->GetDlgItem(id)->isHidden()) << id;

    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.EnableAllowDeleteUnusedNonRevisionManaged = 1;
    m_server.State().SetGlobalSettings(settings);
    page->LoadSettings();
    for (int id : {1582, 1588, 1589})
        EXPECT_FALSE(page->GetDlgItem(id)->isHidden()) << id;
    // The clean-up asks the vault for its unused documents; this vault has none.
    clearRequests();
    click(*page, 1582);
    EXPECT_EQ(requests(), QList<int>{1501});
    EXPECT_TRUE(wasAsked(745));
}

// Whether a folder holds the toolbox data is a walk of its tree, made off
// the window's thread: beside a folder whose looks never answer, the load
// and an added folder wait with the window running, and Cancel leaves the
// page offline, or adds nothing.
TEST_F(ToolboxPageTest, TheToolboxDataIsLookedForOffTheWindowsThreadAndCancelWritesNothing)
{
    ASSERT_TRUE(kestServerPathMap::SetMapping("L:", m_dir.path()));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("stuck/inner"));
    const QString waitText = CKestServerAdminApp::LoadString(10123).arg("L:\\stuck");
    setFolders({"L:\\stuck"}, {"Standard Library References-1"});
    {
        const StuckFolder stuck(m_dir.filePath("stuck"));
        CancelOnShow canceller(waitText);
        qApp->installEventFilter(&canceller);
        testing::AssertionResult held = testing::AssertionSuccess();
        std::unique_ptr<kestToolboxSettingsPP> page;
        {
            EventLoopGap gap;
            page = open<kestToolboxSettingsPP>();
            held = gap.HeldUnder(kWindowHeldMs);
        }
        qApp->removeEventFilter(&canceller);
        EXPECT_TRUE(held);
        EXPECT_EQ(canceller.shown, 1);
        EXPECT_EQ(StuckFolder::WindowLooks(), 0);
        EXPECT_TRUE(wasAsked(10125));
        EXPECT_TRUE(page->IsOffline());
        const int from = adminCount();
        EXPECT_FALSE(page->Save());
        EXPECT_EQ(adminCount(), from);
    }

    setFolders({}, {});
    auto page = open<kestToolboxSettingsPP>();
    ASSERT_FALSE(page->IsOffline());
    const StuckFolder stuck(m_dir.filePath("stuck"));
    CancelOnShow canceller(waitText);
    qApp->installEventFilter(&canceller);
    testing::AssertionResult held = testing::AssertionSuccess();
    {
        EventLoopGap gap;
        add(*page, "Stuck", "L:\\stuck");
        held = gap.HeldUnder(kWindowHeldMs);
    }
    qApp->removeEventFilter(&canceller);
    EXPECT_TRUE(held);
    EXPECT_EQ(canceller.shown, 1);
    EXPECT_EQ(StuckFolder::WindowLooks(), 0);
    EXPECT_EQ(page->FolderList()->GetItemCount(), 0);
    EXPECT_FALSE(page->IsModified());
}

// A changed folder is looked at for the toolbox data with the window
// running: the list read again meanwhile (in another order, as the vault
// now holds it) no longer holds the entry being changed, and the change
// then ends with the list as read, touching none of its rows.
TEST_F(ToolboxPageTest, AListReadAgainWhileAChangedFolderIsLookedAtIsLeftAsRead)
{
    ASSERT_TRUE(kestServerPathMap::SetMapping("L:", m_dir.path()));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("stuck/inner"));
    setFolders({"D:\\LibA", "D:\\LibB"}, {"Standard Library References-1", "Standard Library References-2"});
    auto page = open<kestToolboxSettingsPP>();
    ASSERT_EQ(page->FolderList()->GetItemCount(), 2);
    select(*page, 0);
    auto stuck = std::make_unique<StuckFolder>(m_dir.filePath("stuck"));
    // Once the look's status window is up the page reads the list again;
    // then the look answers.
    const ActOnShow reload(CKestServerAdminApp::LoadString(10123).arg("L:\\stuck"), [&] {
        setFolders({"D:\\LibB", "D:\\LibA"}, {"Standard Library References-2", "Standard Library References-1"});
        page->LoadSettings();
        stuck.reset();
    });
    whenModal([](QWidget* dialog) {
        static_cast<QLineEdit*>(FindDlgItem(dialog, 1104))->setText("L:\\stuck");
        static_cast<CDialog*>(dialog)->OnCmdMsg(IDOK);
    });
    click(*page, 1095);
    EXPECT_TRUE(reload.acted);
    ASSERT_EQ(page->FolderList()->GetItemCount(), 2);
    EXPECT_EQ(page->FolderList()->GetItemText(0, 1), QStringLiteral("D:\\LibB"));
    EXPECT_EQ(page->FolderList()->GetItemText(1, 1), QStringLiteral("D:\\LibA"));
    EXPECT_EQ(page->EntryAt(0)->m_ProjectName, QStringLiteral("Standard Library References-2"));
    EXPECT_EQ(page->EntryAt(1)->m_ProjectName, QStringLiteral("Standard Library References-1"));
    EXPECT_FALSE(page->IsModified());
}

// A folder typed in the add dialog is followed through its links, for a
// name holding a backslash, off the window's thread: beside a folder whose
// looks never answer, OK waits with the window running, and Cancel leaves
// the dialog as it was, adding nothing.
TEST_F(ToolboxPageTest, ATypedFolderIsFollowedOffTheWindowsThreadAndCancelAddsNothing)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("stuck/inner"));
    const QString typed = m_dir.filePath("stuck/inner");
    auto page = open<kestToolboxSettingsPP>();
    ASSERT_FALSE(page->IsOffline());
    const int rows = page->FolderList()->GetItemCount();
    const StuckFolder stuck(m_dir.filePath("stuck"));
    CancelOnShow canceller(CKestServerAdminApp::LoadString(9420).arg(typed));
    qApp->installEventFilter(&canceller);
    testing::AssertionResult held = testing::AssertionSuccess();
    {
        EventLoopGap gap;
        add(*page, "Stuck", typed);
        held = gap.HeldUnder(kWindowHeldMs);
    }
    qApp->removeEventFilter(&canceller);
    EXPECT_TRUE(held);
    EXPECT_EQ(canceller.shown, 1);
    EXPECT_EQ(StuckFolder::WindowLooks(), 0);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(page->FolderList()->GetItemCount(), rows);
    EXPECT_FALSE(page->IsModified());
}
