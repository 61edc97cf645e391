// The full-text search page against the test vault: the catalog status and
// the enabling rule, the folders in the server's form, the save, and the
// catalog operations with their lock, worker and wait, traced through the
// server's connection records.

#include "app/kestContactingServerDialog.h"
#include "app/kestRequestWait.h"
#include "app/kestStatusDialog.h"
#include "explorer/BrowseForFolder.h"
#include "pages/projects/kestCatalogRun.h"
#include "pages/projects/kestSearchPP.h"
#include "pages_server/PagesFixture.h"
#include "platform/ShellLook.h"
#include "platform/Socket.h"
#include "platform/ui/WidgetMessageBox.h"
#include "protocol/kestServerPathMap.h"
#include "support/FolderBrowserScript.h"
#include "testvault/TestVaultGate.h"
#include "testvault/TestVaultSeed.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace search_page {

enum : int
{
    kEnabled = 1573,
    kPdmiFolder = 1578,
    kBrowsePdmi = 1579,
    kCatalogFolder = 1314,
    kBrowseCatalog = 1315,
    kSave = 1575,
    kStatus = 1581,
    kRebuild = 1582,
    kReset = 1583,
    kServiceText = 1437,
    kNoCatalogText = 1438,
    kCatalogText = 1439,
    kIndexed = 1440,
    kWaiting = 1442,
};

using Port = TestVaultServer::Port;

class SearchPage : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        settings([](TestVaultGlobalSettings& s) {
            s.EnableMSSearch = 1;
            s.PdmiFolder = "D:\\Search\\MSSearch";
            s.CatalogFolder = "D:\\Catalog";
        });
        status(1, 1, 1, 1, 5, 0);
    }
    void TearDown() override
    {
        SetFolderPicker({});
        m_server.State().Catalog().SetLockAnswersHeld(false);
        // A wait a failed test left running out of sight ends here.
        app.m_backgroundWork.EndAll();
        m_server.State().Catalog().SetStalled(false);
        m_page.reset();
        PagesTest::TearDown();
    }

    void settings(const std::function<void(TestVaultGlobalSettings&)>& change)
    {
        TestVaultGlobalSettings s = m_server.State().GlobalSettings();
        change(s);
        m_server.State().SetGlobalSettings(s);
    }
    void status(qint32 service, qint32 canBuild, qint32 exists, qint32 upToDate, quint32 indexed,
                quint32 waiting)
    {
        TestVaultCatalogStatus s;
        s.Value1 = service;
        s.Value2 = canBuild;
        s.Value3 = exists;
        s.Value4 = upToDate;
        s.Count1 = indexed;
        s.Count2 = waiting;
        s.Text1 = "D:\\Catalog";
        s.Text2 = "D:\\Search\\MSSearch";
        m_server.State().Catalog().SetStatus(s);
    }
    void serverComputer(const QString& name)
    {
        TestVaultState::ServerInfo info = m_server.State().Info();
        info.ServerComputerName = name;
        m_server.State().SetInfo(info);
    }

    kestSearchPP& open()
    {
        m_page = std::make_unique<kestSearchPP>();
        EXPECT_TRUE(m_page->Create());
        m_page->OnSetActive();
        m_page->SetWaitStepMs(20);
        return *m_page;
    }
    bool checked(int id) const { return m_page->GetDlgItemAs<QAbstractButton>(id)->isChecked(); }
    bool enabled(int id) const { return m_page->GetDlgItem(id)->isEnabled(); }
    bool shown(int id) const { return !m_page->GetDlgItem(id)->isHidden(); }
    QString text(int id) const { return m_page->GetDlgItemText(id); }
    void click(int id) { m_page->GetDlgItemAs<QAbstractButton>(id)->click(); }

    // The admin requests the page sent since the mark, in the order it sent them.
    void mark()
    {
        m_server.WaitForConnections(Port::Admin, m_server.Accepted(Port::Admin) - m_marked);
        m_server.ClearConnections();
        m_marked = m_server.Accepted(Port::Admin);
        asked.clear();
    }
    QList<int> requests()
    {
        EXPECT_TRUE(m_server.WaitForConnections(Port::Admin, m_server.Accepted(Port::Admin) - m_marked));
        QList<TestVaultRecord> records = m_server.Connections(Port::Admin);
        std::sort(records.begin(), records.end(),
                  [](const TestVaultRecord& a, const TestVaultRecord& b) { return a.Sequence < b.Sequence; });
        QList<int> codes;
        for (const TestVaultRecord& record : records)
            codes.append(record.Header.Request);
        return codes;
    }

    // Rebuild, Yes, and the progress window's Cancel once cancelNow holds.
    void rebuildCancelledWhen(const std::function<bool()>& cancelNow)
    {
        kestStatusDialog* progress = app.GetStatusDialog();
        ASSERT_NE(progress, nullptr);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!cancelNow())
                return;
            poll.stop();
            progress->GetDlgItemAs<QAbstractButton>(1350)->click();
        });
        poll.start(5);
        answers = {IDYES};
        click(kRebuild);
        poll.stop();
    }

    // A rebuild cancelled while the vault holds the catalog's answer back:
    // the application keeps its run, which holds the lock, the catalog
    // still stalled.
    void rebuildLeftToTheApplication()
    {
        TestVaultCatalogControl& catalog = m_server.State().Catalog();
        open();
        mark();
        catalog.SetStalled(true);
        rebuildCancelledWhen([&] { return catalog.Waiting() >= 1; });
        ASSERT_EQ(app.m_backgroundWork.Count(), 1);
    }

    std::unique_ptr<kestSearchPP> m_page;
    int m_marked = 0;
};

TEST_F(SearchPage, SubfolderIsAddedOnceInTheServersForm)
{
    const QList<std::pair<QString, QString>> cases = {
        {"D:\\Search", "D:\\Search\\MSSearch"},
        {"D:\\", "D:\\MSSearch"},
        {"\\\\host\\share\\", "\\\\host\\share\\MSSearch"},
        {"D:\\MSSearchData\\x", "D:\\MSSearchData\\x"},
        {"D:\\mssearch", "D:\\mssearch\\MSSearch"},
        {"", ""},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(kestSearchPP::WithSearchSubfolder(folder), expected) << folder.toStdString();
}

TEST_F(SearchPage, EnablingFollowsTheCatalogStatusTheComputerAndTheRebuildFlag)
{
    struct Case
    {
        const char* name;
        qint32 service, canBuild, exists;
        bool local, needsRebuild;
        // 1573 checked and enabled, 1582, 1583, 1581, the folders enabled.
        bool searchOn, searchEnabled, rebuild, reset, statusButton, folders;
    };
    const QList<Case> cases = {
        {"no search service", 0, 0, 0, true, false, false, false, false, false, false, true},
        // The rule lets a vault whose service is off still offer a build.
        {"service off, catalog buildable", 0, 1, 0, true, false, false, false, true, false, false, true},
        {"service cannot build", 1, 0, 0, true, false, true, false, false, false, false, true},
        {"no catalog yet, remote", 1, 1, 0, false, false, false, false, true, false, false, false},
        {"catalog", 1, 1, 1, true, false, true, true, true, true, true, false},
        {"catalog that needs a rebuild", 1, 1, 1, false, true, false, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status(c.service, c.canBuild, c.exists, 1, 5, 0);
        settings([&](TestVaultGlobalSettings& s) { s.IndexNeedsRebuild = c.needsRebuild ? 1 : 0; });
        serverComputer(c.local ? kestServerPathMap::LocalComputerName().toUpper()
                               : QStringLiteral("FARAWAY"));
        kestSearchPP& page = open();
        EXPECT_EQ(page.IsServerLocal(), c.local);
        EXPECT_EQ(checked(kEnabled), c.searchOn);
        EXPECT_EQ(enabled(kEnabled), c.searchEnabled);
        EXPECT_EQ(enabled(kRebuild), c.rebuild);
        EXPECT_EQ(enabled(kReset), c.reset);
        EXPECT_EQ(enabled(kStatus), c.statusButton);
        for (int id : {kPdmiFolder, kCatalogFolder, kBrowsePdmi, kBrowseCatalog})
            EXPECT_EQ(enabled(id), c.folders) << id;
        EXPECT_FALSE(page.IsPageModified());
    }
}

TEST_F(SearchPage, StatusTextsFollowTheCatalog)
{
    struct Case
    {
        const char* name;
        qint32 service, canBuild, exists, upToDate;
        quint32 waiting;
        bool needsRebuild;
        QString serviceText;      // empty: hidden
        unsigned int catalogText; // 0: no catalog
    };
    const QString ownText = QStringLiteral("The search service is not available.");
    const QList<Case> cases = {
        {"no service", 0, 0, 0, 0, 0, false, ownText, 0}, {"cannot build", 1, 0, 0, 0, 0, false, str(740), 0},
        {"up to date", 1, 1, 1, 1, 3, false, {}, 734},    {"nothing waiting", 1, 1, 1, 0, 0, false, {}, 734},
        {"building", 1, 1, 1, 0, 3, false, {}, 735},      {"needs rebuild", 1, 1, 1, 1, 3, true, {}, 736},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status(c.service, c.canBuild, c.exists, c.upToDate, 12, c.waiting);
        settings([&](TestVaultGlobalSettings& s) { s.IndexNeedsRebuild = c.needsRebuild ? 1 : 0; });
        kestSearchPP& page = open();
        EXPECT_EQ(shown(kServiceText), !c.serviceText.isEmpty());
        if (!c.serviceText.isEmpty()) {
            EXPECT_EQ(text(kServiceText), c.serviceText);
        }
        EXPECT_EQ(shown(kCatalogText), c.catalogText != 0);
        EXPECT_EQ(shown(kNoCatalogText), c.catalogText == 0);
        if (c.catalogText) {
            EXPECT_EQ(text(kCatalogText), str(c.catalogText));
            EXPECT_EQ(text(kIndexed), "12");
            EXPECT_EQ(text(kWaiting), QString::number(c.waiting));
            EXPECT_EQ(text(kCatalogFolder), "D:\\Catalog");
        } else {
            EXPECT_EQ(text(kIndexed), "");
        }
        EXPECT_EQ(page.IndexNeedsRebuild(), c.needsRebuild);
    }
    SaveScreenshot(m_page.get(), "page_173_search_catalog");
}

TEST_F(SearchPage, FailedReadsAreReportedAndKeepWhatIsShown)
{
    kestSearchPP& page = open();
    mark();
    m_server.State().InjectError(1073, 13, 1);
    click(kStatus);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(733));
    EXPECT_EQ(text(kCatalogText), str(734));
    // The catalog's operations wait for a status that was read.
    EXPECT_FALSE(page.IsOffline());
    EXPECT_FALSE(enabled(kReset));
    EXPECT_TRUE(enabled(kStatus));

    asked.clear();
    m_server.State().InjectError(1035, 13, 1);
    page.OnSetActive();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, serverError(13, str(185)));
    // Folders that were not read are never saved over the vault's.
    EXPECT_TRUE(page.IsOffline());
    const int requestsBefore = int(requests().size());
    click(kEnabled);
    EXPECT_FALSE(page.Save());
    EXPECT_EQ(requests().size(), requestsBefore);

    // Without the server's description the folders stay closed and the
    // rest of the page goes on; the program does not end, and the next
    // load asks again.
    asked.clear();
    status(1, 1, 0, 1, 0, 0);
    serverComputer(QSysInfo::machineHostName());
    m_server.State().InjectError(1001, 13, 1);
    open();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(9432));
    EXPECT_FALSE(m_page->IsOffline());
    EXPECT_FALSE(m_page->IsServerLocal());
    EXPECT_FALSE(enabled(kBrowsePdmi));
    EXPECT_TRUE(enabled(kRebuild));
    SaveScreenshot(m_page.get(), "search_page_folders_unavailable");
    m_page->OnCmdMsg(kestAdminPageBase::kReadAgainButtonId);
    EXPECT_TRUE(m_page->IsServerLocal());
    EXPECT_TRUE(enabled(kBrowsePdmi));

    // A lost server takes the page offline, saying so once.
    asked.clear();
    m_server.State().InjectError(1001, 41, 1);
    open();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].type, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
    EXPECT_TRUE(m_page->IsOffline());
    app.ClearServerGone();
}

// A refused server description is told once for the page, however often
// the page reads the vault again; Read again asks anew.
TEST_F(SearchPage, ARefusedServerDescriptionIsToldOncePerPage)
{
    status(1, 1, 0, 1, 0, 0);
    serverComputer(QSysInfo::machineHostName());
    m_server.State().InjectError(1001, 13);
    const struct
    {
        const char* name;
        std::function<void()> act;
        int asks;
    } loads[] = {
        {"the first load", [&] { open(); }, 1},
        {"a return to the page", [&] { m_page->OnSetActive(); }, 0},
        {"Save",
         [&] {
             m_page->SetPageModified(true);
             m_page->OnCmdMsg(kSave);
         },
         0},
        {"Read again", [&] { m_page->OnCmdMsg(kestAdminPageBase::kReadAgainButtonId); }, 1},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        mark();
        load.act();
        EXPECT_EQ(requests().count(1001), load.asks);
        EXPECT_EQ(askedTexts(), QStringList(load.asks, str(9432)));
        EXPECT_FALSE(m_page->IsOffline());
        EXPECT_FALSE(m_page->IsServerLocal());
        EXPECT_FALSE(enabled(kBrowsePdmi));
        auto* banner = m_page->findChild<QLabel*>(QString::number(kestAdminPageBase::kOfflineBannerId));
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->isVisibleTo(m_page.get()));
        EXPECT_EQ(banner->text(), str(9432));
    }
}

// The server's description and the catalog's status both missing: the
// banner says why the folders cannot be changed as well as what the greyed
// catalog buttons mean.
TEST_F(SearchPage, TheBannerKeepsTheReasonOfEachMissingRead)
{
    serverComputer(QSysInfo::machineHostName());
    m_server.State().InjectError(1001, 13);
    m_server.State().InjectError(1073, 13);
    kestSearchPP& page = open();
    EXPECT_EQ(askedTexts(), (QStringList{str(9432), str(733)}));
    EXPECT_FALSE(page.IsOffline());
    EXPECT_FALSE(enabled(kBrowsePdmi));
    EXPECT_FALSE(enabled(kRebuild));
    auto* banner = page.findChild<QLabel*>(QString::number(kestAdminPageBase::kOfflineBannerId));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(&page));
    EXPECT_EQ(banner->text(), str(9432) + "\n" + str(9430));
    page.show();
    SaveScreenshot(&page, "search_page_two_reads_missing");
}

TEST_F(SearchPage, BrowseKeepsTheServersFormAndTypedFoldersAreChanges)
{
    QTemporaryDir local;
    ASSERT_TRUE(QDir(local.path()).mkpath("Search"));
    ASSERT_TRUE(QDir(local.path()).mkpath("Data"));
    ASSERT_TRUE(kestServerPathMap::SetMapping("D:", local.path()));
    status(1, 1, 0, 1, 0, 0);
    kestSearchPP& page = open();
    ASSERT_TRUE(enabled(kBrowsePdmi));

    QStringList starts;
    QString choice;
    SetFolderPicker([&](QWidget*, const QString& start, const QString&, bool) {
        starts.append(start);
        return kestFolderChoice{!choice.isNull(), choice};
    });
    page.SetDlgItemText(kPdmiFolder, "D:\\Search");
    choice = local.path() + "/Data";
    click(kBrowsePdmi);
    EXPECT_EQ(text(kPdmiFolder), "D:\\Data\\MSSearch");
    EXPECT_TRUE(page.IsPageModified());

    choice = local.path();
    click(kBrowseCatalog);
    EXPECT_EQ(text(kCatalogFolder), "D:\\");
    // A folder no mapping covers has no form the server knows: the choice
    // is refused in words, and the field keeps the server's folder.
    choice = QDir::tempPath();
    asked.clear();
    click(kBrowseCatalog);
    EXPECT_EQ(text(kCatalogFolder), "D:\\");
    EXPECT_EQ(askedTexts(), QStringList{str(9252).arg(choice)});
    // One whose name holds a backslash would reach the server as other
    // folders: refused with that reason.
    choice = local.path() + "/Data\\..\\..\\x";
    asked.clear();
    click(kBrowseCatalog);
    EXPECT_EQ(text(kCatalogFolder), "D:\\");
    EXPECT_EQ(askedTexts(), QStringList{str(9741).arg(choice)});
    // Reached through a plain name that links there, the refusal names the
    // folder that holds the backslash, not the link.
    ASSERT_TRUE(QDir(local.path()).mkpath("Odd\\name/inner"));
    ASSERT_TRUE(QFile::link(local.path() + "/Odd\\name/inner", local.path() + "/plainlink"));
    choice = local.path() + "/plainlink";
    asked.clear();
    click(kBrowseCatalog);
    EXPECT_EQ(text(kCatalogFolder), "D:\\");
    EXPECT_EQ(askedTexts(), QStringList{str(9741).arg(QFileInfo(local.path()).canonicalFilePath() + "/Odd\\name")});
    ASSERT_EQ(starts.size(), 5);
    EXPECT_EQ(QDir::cleanPath(starts[0]), QDir::cleanPath(local.path() + "/Search"));
    // The catalog folder did not exist here: the picker starts where it likes.
    EXPECT_EQ(QDir::cleanPath(starts[1]), "");

    page.OnSetActive();
    EXPECT_FALSE(page.IsPageModified());
    QTest::keyClicks(page.GetDlgItem(kCatalogFolder), "X");
    EXPECT_TRUE(page.IsPageModified());
    click(kSave);
    EXPECT_EQ(m_server.State().GlobalSettings().CatalogFolder, "D:\\CatalogX");
}

TEST_F(SearchPage, SaveAddsTheSubfolderAndWritesTheSwitch)
{
    status(1, 1, 0, 1, 0, 0);
    kestSearchPP& page = open();
    page.SetDlgItemText(kPdmiFolder, "E:\\Index\\");
    page.GetDlgItemAs<QAbstractButton>(kEnabled)->setChecked(false);
    ASSERT_TRUE(page.SaveSettings());
    const TestVaultGlobalSettings stored = m_server.State().GlobalSettings();
    EXPECT_EQ(stored.PdmiFolder, "E:\\Index\\MSSearch");
    EXPECT_EQ(stored.EnableMSSearch, 0);

    m_server.State().InjectError(1036, 13, 1);
    page.SetPageModified(true);
    EXPECT_FALSE(page.SaveSettings());
    EXPECT_EQ(asked.back().text, serverError(13, str(189)));
    EXPECT_TRUE(page.IsPageModified());
}

TEST_F(SearchPage, RebuildLocksSavesAndReleasesAroundTheWorker)
{
    // The catalog is gone: the search shows off until the rebuild switches it on.
    status(1, 1, 0, 1, 0, 0);
    kestSearchPP& page = open();
    EXPECT_FALSE(checked(kEnabled));
    status(1, 1, 1, 1, 5, 0);
    mark();
    answers = {IDYES};
    click(kRebuild);
    EXPECT_EQ(requests(), QList<int>({1035, 1036, 1031, 1021, 1075, 1074, 1022, 1035, 1073, 1035, 1036}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(732));
    EXPECT_FALSE(m_server.State().IsVaultLocked());
    EXPECT_TRUE(checked(kEnabled));
    EXPECT_EQ(m_server.State().GlobalSettings().EnableMSSearch, 1);
    EXPECT_FALSE(page.IsPageModified());
    EXPECT_FALSE(page.HasWorker());
    EXPECT_FALSE(page.IsBusy());
    EXPECT_TRUE(page.isEnabled());

    // A vault the administrator had locked stays locked, and the page takes no lock.
    ASSERT_EQ(m_server.State().LockVault("ann"), 0);
    mark();
    answers = {IDYES};
    click(kRebuild);
    EXPECT_EQ(requests(), QList<int>({1035, 1036, 1031, 1075, 1074, 1035, 1073, 1035, 1036}));
    EXPECT_TRUE(m_server.State().IsVaultLocked());

    // Anything but Yes sends nothing.
    mark();
    answers = {IDNO};
    click(kRebuild);
    EXPECT_EQ(requests(), QList<int>());
}

TEST_F(SearchPage, RebuildThenSaveWritesEachFolderBackAsItWas)
{
    // The vault reports its own folders, catalog folder first.
    m_server.State().Catalog().ClearStatus();
    kestSearchPP& page = open();
    answers = {IDYES};
    click(kRebuild);
    ASSERT_TRUE(shown(kCatalogText));
    EXPECT_EQ(text(kCatalogFolder), "D:\\Catalog");
    EXPECT_EQ(text(kPdmiFolder), "D:\\Search\\MSSearch");
    page.SetPageModified(true);
    click(kSave);
    const TestVaultGlobalSettings stored = m_server.State().GlobalSettings();
    EXPECT_EQ(stored.CatalogFolder, "D:\\Catalog");
    EXPECT_EQ(stored.PdmiFolder, "D:\\Search\\MSSearch");
    EXPECT_EQ(asked.size(), 1);
}

// Each refusal names the step it stopped, after the server's code.
TEST_F(SearchPage, RebuildFailuresNameTheirStepAndTheLockTakenIsReleased)
{
    struct Case
    {
        const char* name;
        int request;
        QList<int> sent;
        unsigned int step;
    };
    const QList<Case> cases = {
        {"first save", 1036, {1035, 1036}, 189},
        {"lock query", 1031, {1035, 1036, 1031}, 9782},
        {"lock", 1021, {1035, 1036, 1031, 1021}, 9783},
        {"reset", 1075, {1035, 1036, 1031, 1021, 1075, 1022, 1035, 1073}, 9785},
        {"rebuild", 1074, {1035, 1036, 1031, 1021, 1075, 1074, 1022, 1035, 1073}, 9786},
        {"unlock", 1022, {1035, 1036, 1031, 1021, 1075, 1074, 1022, 1035, 1073, 1035, 1036}, 9784},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        mark();
        answers = {IDYES};
        m_server.State().InjectError(c.request, 13, 1);
        click(kRebuild);
        EXPECT_EQ(requests(), c.sent);
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[1].text, serverError(13, str(c.step)));
        // Only a refused release leaves the lock the page took.
        EXPECT_EQ(m_server.State().IsVaultLocked(), c.request == 1022);
        m_server.State().ClearInjectedErrors();
        if (m_server.State().IsVaultLocked()) {
            ASSERT_EQ(m_server.State().UnlockVault("ann"), 0);
        }
    }
}

TEST_F(SearchPage, ARefusedRebuildDoesNotSwitchTheSearchOn)
{
    // The server builds no catalog without a catalog folder.
    kestSearchPP& page = open();
    page.GetDlgItemAs<QAbstractButton>(kEnabled)->setChecked(false);
    page.SetDlgItemText(kCatalogFolder, QString());
    mark();
    answers = {IDYES};
    click(kRebuild);
    EXPECT_EQ(requests(), QList<int>({1035, 1036, 1031, 1021, 1075, 1022, 1035, 1073}));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].text, serverError(TestVaultState::kSearchDisabled, str(9785)));
    EXPECT_FALSE(checked(kEnabled));
    EXPECT_EQ(m_server.State().GlobalSettings().EnableMSSearch, 0);
    EXPECT_FALSE(m_server.State().IsVaultLocked());
}

TEST_F(SearchPage, ResetNeitherSavesFirstNorLocks)
{
    kestSearchPP& page = open();
    mark();
    answers = {IDYES};
    click(kReset);
    EXPECT_EQ(requests(), QList<int>({1075, 1035, 1073, 1035, 1036}));
    EXPECT_EQ(asked[0].text, str(731));
    EXPECT_FALSE(page.IsPageModified());

    mark();
    answers = {IDYES};
    m_server.State().InjectError(1075, 13, 1);
    click(kReset);
    EXPECT_EQ(requests(), QList<int>({1075, 1035, 1073}));
    EXPECT_EQ(asked.back().text, serverError(13, str(9785)));

    // The settings read after the reset fails: the page goes offline and
    // writes nothing it could not read.
    mark();
    answers = {IDYES};
    m_server.State().InjectError(1035, 13, 1);
    click(kReset);
    EXPECT_EQ(requests(), QList<int>({1075, 1035}));
}

TEST_F(SearchPage, TheWaitRepaintsAndKeepsThePageDisabledWhileTheWorkerIsStalled)
{
    kestSearchPP& page = open();
    std::atomic<int> paints{0};
    struct PaintCounter : QObject
    {
        std::atomic<int>* count;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &paints;
    page.installEventFilter(&counter);
    page.show();

    // While the page waits, a timer asks for repaints and looks at the page;
    // once the request is held, the page has painted and its wait has gone
    // into a second step, it lets the request go.
    bool sawDisabled = false;
    bool sawProgress = false;
    bool stalled = false;
    int paintsBefore = 0;
    int paintsWhileStalled = -1;
    TestVaultCatalogControl& catalog = m_server.State().Catalog();
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        page.update();
        sawDisabled = sawDisabled || !page.isEnabled();
        sawProgress = sawProgress || app.m_nProgressShown != 0;
        if (!stalled && catalog.Waiting() >= 1) {
            stalled = true;
            paintsBefore = paints.load();
        }
        if (stalled && paintsWhileStalled < 0 && paints.load() > paintsBefore && page.LastWaitSteps() > 1) {
            paintsWhileStalled = paints.load() - paintsBefore;
            catalog.SetStalled(false);
        }
    });
    poke.start(10);

    catalog.SetStalled(true);
    answers = {IDYES};
    click(kRebuild);
    poke.stop();

    EXPECT_TRUE(stalled);
    EXPECT_GT(paintsWhileStalled, 0);
    EXPECT_GT(page.LastWaitSteps(), 1);
    EXPECT_TRUE(sawDisabled);
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(page.isEnabled());
    EXPECT_EQ(app.m_nProgressShown, 0);
    EXPECT_FALSE(page.HasWorker());
}

// The catalog operations wait for the server's answer for as long as the
// connection lives, with the progress window's Cancel in reach, and hold
// the vault's lock until the server has answered. A Cancel, or a connection
// lost with the request on its way, says the server may still be at work
// and what became of the lock, and no failure is reported that did not
// happen. After a Cancel the window sends nothing more. The test vault holds
// the request until the test acts, once the request has arrived.
TEST_F(SearchPage, ACatalogOperationWaitsForItsAnswerUntilCancelledOrLost)
{
    enum class End
    {
        Answered,
        Cancelled,
        Cut
    };
    const struct
    {
        const char* name;
        int button;
        End end;
        QStringList shown;
        bool switchedOn;
        // Held by the rebuild's lock once the page has ended its wait.
        bool lockedAfter;
        // Everything sent, the answer to a cancelled wait included.
        QList<int> sent;
    } cases[] = {
        {"rebuild answered past the exchange deadline",
         kRebuild,
         End::Answered,
         {str(732)},
         true,
         false,
         {1035, 1036, 1031, 1021, 1075, 1074, 1022, 1035, 1073, 1035, 1036}},
        // The rebuild asked for follows the reset out of sight.
        {"rebuild cancelled",
         kRebuild,
         End::Cancelled,
         {str(732), str(9440)},
         false,
         true,
         {1035, 1036, 1031, 1021, 1075, 1074, 1022}},
        {"rebuild's connection lost",
         kRebuild,
         End::Cut,
         {str(732), str(9441)},
         false,
         true,
         {1035, 1036, 1031, 1021, 1075, 1035, 1073}},
        {"reset answered past the exchange deadline",
         kReset,
         End::Answered,
         {str(731)},
         false,
         false,
         {1075, 1035, 1073, 1035, 1036}},
        {"reset cancelled", kReset, End::Cancelled, {str(731), str(9442)}, false, false, {1075}},
        {"reset's connection lost",
         kReset,
         End::Cut,
         {str(731), str(9443)},
         false,
         false,
         {1075, 1035, 1073}},
    };
    const int exchangeTimeout = Socket::ExchangeTimeout();
    TestVaultCatalogControl& catalog = m_server.State().Catalog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings([](TestVaultGlobalSettings& s) { s.EnableMSSearch = 0; });
        open();
        mark();
        catalog.SetStalled(true);
        kestStatusDialog* progress = app.GetStatusDialog();
        ASSERT_NE(progress, nullptr);

        // From the progress window on, an exchange held to the deadline has
        // none left: only an open-ended wait sees the answer.
        struct ShowWatch : QObject
        {
            std::function<void()> shown;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Show && shown)
                    shown();
                return false;
            }
        } watch;
        watch.shown = [&] {
            if (c.end == End::Answered)
                Socket::SetExchangeTimeout(0);
        };
        progress->installEventFilter(&watch);

        bool held = false;
        bool lockedWhileHeld = false;
        bool cancelInReach = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (held || catalog.Waiting() < 1)
                return;
            held = true;
            Socket::SetExchangeTimeout(exchangeTimeout);
            lockedWhileHeld = m_server.State().IsVaultLocked();
            auto* cancel = progress->GetDlgItemAs<QAbstractButton>(1350);
            cancelInReach = progress->isVisible() && cancel && cancel->isVisible() && cancel->isEnabled();
            if (c.end == End::Cancelled) {
                SaveScreenshot(progress, "search_page_catalog_waiting");
                cancel->click();
            } else if (c.end == End::Cut) {
                catalog.Cut();
            } else {
                catalog.SetStalled(false);
            }
        });
        poll.start(5);
        answers = {IDYES};
        click(c.button);
        poll.stop();
        progress->removeEventFilter(&watch);
        Socket::SetExchangeTimeout(exchangeTimeout);

        EXPECT_TRUE(held);
        EXPECT_TRUE(cancelInReach);
        EXPECT_EQ(lockedWhileHeld, c.button == kRebuild);
        EXPECT_EQ(askedTexts(), c.shown);
        // A Cancel leaves the server at its work: the request is still held.
        EXPECT_EQ(catalog.Waiting(), c.end == End::Cancelled ? 1 : 0);
        EXPECT_EQ(m_server.State().IsVaultLocked(), c.lockedAfter);
        EXPECT_EQ(checked(kEnabled), c.switchedOn);
        EXPECT_EQ(m_server.State().GlobalSettings().EnableMSSearch, c.switchedOn ? 1 : 0);
        EXPECT_TRUE(m_page->isEnabled());
        EXPECT_FALSE(m_page->IsOffline());
        EXPECT_FALSE(m_page->HasWorker());
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(progress->windowModality(), Qt::NonModal);
        if (c.end == End::Cut && c.button == kRebuild) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked.back()));
            box->show();
            QCoreApplication::processEvents();
            SaveScreenshot(box.get(), "search_page_catalog_answer_lost");
        }
        // The answer to a cancelled rebuild releases its lock out of sight.
        catalog.SetStalled(false);
        app.m_backgroundWork.JoinAll();
        EXPECT_EQ(requests(), c.sent);
        EXPECT_EQ(m_server.State().IsVaultLocked(), c.end == End::Cut && c.button == kRebuild);
        if (m_server.State().IsVaultLocked()) {
            ASSERT_EQ(m_server.State().UnlockVault("ann"), 0);
        }
    }
}

// After a Cancel the lock the rebuild took stays until the server answers,
// and the application releases it then, whatever became of the page. A
// program that ends first, a lost answer, or a lock released and taken anew
// meanwhile (the Server page's) leave the lock as it is. The window sends
// nothing after the Cancel, and the run nothing but the rebuild that
// follows the reset already sent, and the release.
TEST_F(SearchPage, TheLockOfACancelledRebuildGoesOnlyWithTheServersAnswer)
{
    enum class Then
    {
        Answer,
        ClosePageThenAnswer,
        EndProgram,
        LoseAnswer,
        LockAnewThenAnswer,
        RebuildAgain,
    };
    const struct
    {
        const char* name;
        Then then;
        bool locked;
        QList<int> sent;
    } cases[] = {
        {"answered", Then::Answer, false, {1035, 1036, 1031, 1021, 1075, 1074, 1022}},
        {"answered after the page closed",
         Then::ClosePageThenAnswer,
         false,
         {1035, 1036, 1031, 1021, 1075, 1074, 1022}},
        {"the program ends first", Then::EndProgram, true, {1035, 1036, 1031, 1021, 1075}},
        {"the answer is lost", Then::LoseAnswer, true, {1035, 1036, 1031, 1021, 1075}},
        {"the lock taken anew first",
         Then::LockAnewThenAnswer,
         true,
         {1035, 1036, 1031, 1021, 1075, 1022, 1021, 1074}},
        // The second rebuild holds the first one's lock on, and releases it.
        {"a second rebuild",
         Then::RebuildAgain,
         false,
         {1035, 1036, 1031, 1021, 1075, 1035, 1036, 1075, 1074, 1074, 1022, 1035, 1073, 1035, 1036}},
    };
    TestVaultCatalogControl& catalog = m_server.State().Catalog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        mark();
        catalog.SetStalled(true);
        rebuildCancelledWhen([&] { return catalog.Waiting() >= 1; });

        EXPECT_EQ(askedTexts(), (QStringList{str(732), str(9440)}));
        if (c.then == Then::Answer) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked.back()));
            box->show();
            QCoreApplication::processEvents();
            SaveScreenshot(box.get(), "search_page_catalog_cancelled_lock_kept");
        }
        EXPECT_TRUE(m_server.State().IsVaultLocked());
        EXPECT_FALSE(m_page->HasWorker());
        EXPECT_TRUE(m_page->isEnabled());
        EXPECT_EQ(app.m_backgroundWork.Count(), 1);
        switch (c.then) {
        case Then::Answer:
            catalog.SetStalled(false);
            app.m_backgroundWork.JoinAll();
            break;
        case Then::ClosePageThenAnswer:
            m_page.reset();
            catalog.SetStalled(false);
            app.m_backgroundWork.JoinAll();
            break;
        case Then::EndProgram:
            app.m_backgroundWork.EndAll();
            catalog.SetStalled(false);
            break;
        case Then::LoseAnswer:
            catalog.Cut();
            app.m_backgroundWork.JoinAll();
            break;
        case Then::RebuildAgain: {
            // Once both resets are held the first is answered, and then the
            // first one's rebuild; the lock stays until the second rebuild
            // is answered too.
            bool firstResetLetGo = false;
            bool firstRebuildLetGo = false;
            bool firstAnswered = false;
            bool lockedAfterFirst = false;
            const int firstReset = catalog.Arrived() - 1;
            QTimer second;
            QObject::connect(&second, &QTimer::timeout, [&] {
                if (!firstResetLetGo && catalog.Waiting() >= 2) {
                    firstResetLetGo = true;
                    catalog.ReleaseArrival(firstReset);
                }
                // The second reset came second, the first one's rebuild third.
                if (firstResetLetGo && !firstRebuildLetGo && catalog.Arrived() >= firstReset + 3) {
                    firstRebuildLetGo = true;
                    catalog.ReleaseArrival(firstReset + 2);
                }
                if (firstRebuildLetGo && !firstAnswered && app.m_backgroundWork.Kept().front()->HasEnded()) {
                    firstAnswered = true;
                    lockedAfterFirst = m_server.State().IsVaultLocked();
                    catalog.SetStalled(false);
                }
            });
            second.start(5);
            answers = {IDYES};
            click(kRebuild);
            second.stop();
            EXPECT_TRUE(firstAnswered);
            EXPECT_TRUE(lockedAfterFirst);
            app.m_backgroundWork.JoinAll();
            break;
        }
        case Then::LockAnewThenAnswer:
            EXPECT_EQ(app.m_adminConnection.UnlockVault(), 0);
            EXPECT_EQ(app.m_adminConnection.LockVault(), 0);
            catalog.SetStalled(false);
            app.m_backgroundWork.JoinAll();
            break;
        }
        EXPECT_EQ(app.m_backgroundWork.Count(), 0);
        EXPECT_EQ(requests(), c.sent);
        EXPECT_EQ(m_server.State().IsVaultLocked(), c.locked);
        if (m_server.State().IsVaultLocked()) {
            ASSERT_EQ(app.m_adminConnection.UnlockVault(), 0);
        }
    }
}

// After a Cancel the rebuild's lock is released on the run's own
// connection. While the vault holds that answer back the window's requests
// go on, and a second rebuild waits for the answer before it settles the
// lock, behind the contacting window with its Cancel.
TEST_F(SearchPage, TheWindowNeverWaitsUnseenOnACancelledRebuildsRelease)
{
    TestVaultCatalogControl& catalog = m_server.State().Catalog();
    ASSERT_NO_FATAL_FAILURE(rebuildLeftToTheApplication());

    catalog.SetLockAnswersHeld(true);
    catalog.SetStalled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalog.LockAnswersWaiting() >= 1; }, 60000));
    asked.clear();
    click(kStatus);
    EXPECT_EQ(catalog.LockAnswersWaiting(), 1);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(m_page->IsOffline());

    bool windowShown = false;
    bool cancelInReach = false;
    bool heldWhileShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        kestContactingServerDialog* window = app.GetRequestWait()->Window();
        if (windowShown || !window || !window->isVisible())
            return;
        windowShown = true;
        heldWhileShown = catalog.LockAnswersWaiting() == 1;
        auto* cancel = window->GetDlgItemAs<QAbstractButton>(2);
        cancelInReach = cancel && cancel->isVisible() && cancel->isEnabled();
        SaveScreenshot(window, "search_page_rebuild_waits_for_release");
        catalog.SetLockAnswersHeld(false);
    });
    watch.start(5);
    answers = {IDYES};
    click(kRebuild);
    watch.stop();
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(heldWhileShown);
    EXPECT_TRUE(cancelInReach);
    EXPECT_EQ(askedTexts(), QStringList{str(732)});

    app.m_backgroundWork.JoinAll();
    // The first rebuild's release came first; the second took the lock anew.
    EXPECT_EQ(requests(), QList<int>({1035, 1036, 1031, 1021, 1075, 1074, 1022, 1035, 1073, 1035,
                                      1036, 1031, 1021, 1075, 1074, 1022, 1035, 1073, 1035, 1036}));
    EXPECT_FALSE(m_server.State().IsVaultLocked());
    EXPECT_EQ(app.m_adminConnection.GetMode(), 1);
}

// The release of a cancelled rebuild's lock is decided, and taken by the
// window's connection, in one step. A Server-page unlock and relock landing
// after that step, before the release has left, wait for its answer and
// then take the lock anew: the window's connection holds the mode the vault
// holds. (One landing before the step keeps the lock, as shown above.)
TEST_F(SearchPage, AnUnlockAndRelockAfterTheReleaseIsDecidedLeaveTheWindowsModeAsTheVaults)
{
    TestVaultCatalogControl& catalog = m_server.State().Catalog();
    ASSERT_NO_FATAL_FAILURE(rebuildLeftToTheApplication());

    kestAdminConnection& admin = app.m_adminConnection;
    std::thread serverPage;
    std::atomic<bool> serverPageDone{false};
    int unlocked = -1;
    int relocked = -1;
    const auto noHook = qScopeGuard([] { kestCatalogRun::SetReleaseDecidedHook({}); });
    kestCatalogRun::SetReleaseDecidedHook([&] {
        // The Server page's requests run off the window's thread, as behind
        // its waiting window; the release goes once they have landed: done,
        // or waiting for it.
        serverPage = std::thread([&] {
            unlocked = admin.UnlockVault();
            relocked = admin.LockVault();
            serverPageDone = true;
        });
        while (!serverPageDone && admin.ModeRequestsWaiting() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    catalog.SetStalled(false);
    app.m_backgroundWork.JoinAll();
    ASSERT_TRUE(serverPage.joinable());
    serverPage.join();

    EXPECT_EQ(relocked, 0);
    EXPECT_TRUE(m_server.State().IsVaultLocked());
    EXPECT_EQ(admin.GetMode(), m_server.State().IsVaultLocked() ? 0 : 1);
    if (m_server.State().IsVaultLocked()) {
        ASSERT_EQ(admin.UnlockVault(), 0);
    }
}

// A Cancel while the vault has not answered the lock: no catalog request
// leaves, the page says so, and a lock the vault grants afterwards is
// released once its answer comes, unless the program ended first.
TEST_F(SearchPage, ALockGrantedAfterTheCancelIsReleasedWhenSeen)
{
    const struct
    {
        const char* name;
        bool refused;
        bool endProgram;
        bool locked;
        QList<int> sent;
    } cases[] = {
        {"granted", false, false, false, {1035, 1036, 1031, 1021, 1022}},
        {"refused", true, false, false, {1035, 1036, 1031, 1021}},
        {"the program ends first", false, true, true, {1035, 1036, 1031, 1021}},
    };
    TestVaultCatalogControl& catalog = m_server.State().Catalog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        mark();
        const int catalogRequests = catalog.Arrived();
        if (c.refused)
            m_server.State().InjectError(1021, 13, 1);
        catalog.SetLockAnswersHeld(true);
        rebuildCancelledWhen([&] { return catalog.LockAnswersWaiting() >= 1; });
        EXPECT_EQ(askedTexts(), (QStringList{str(732), str(9870)}));
        if (&c == &cases[0]) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked.back()));
            box->show();
            QCoreApplication::processEvents();
            SaveScreenshot(box.get(), "search_page_lock_unanswered");
        }
        EXPECT_EQ(app.m_backgroundWork.Count(), 1);
        EXPECT_TRUE(m_page->isEnabled());
        if (c.endProgram)
            app.m_backgroundWork.EndAll();
        catalog.SetLockAnswersHeld(false);
        app.m_backgroundWork.JoinAll();

        EXPECT_EQ(catalog.Arrived(), catalogRequests);
        EXPECT_EQ(requests(), c.sent);
        EXPECT_EQ(m_server.State().IsVaultLocked(), c.locked);
        EXPECT_EQ(app.m_adminConnection.GetMode(), 1);
        if (m_server.State().IsVaultLocked()) {
            ASSERT_EQ(app.m_adminConnection.UnlockVault(), 0);
        }
        m_server.State().ClearInjectedErrors();
    }
}

// A vault that stops answering before the lock is asked for: the contacting
// window's Cancel ends the rebuild there, and the page says what was not
// done, with advice the page lets the user follow: Status is greyed while no
// catalog exists, and Rebuild saves the settings before it starts again.
TEST_F(SearchPage, ACancelBeforeTheLockSaysTheRebuildDidNotStart)
{
    struct Case
    {
        const char* name;
        qint32 exists;
        unsigned int said;
        int followedBy; // the control the advice names
    };
    const QList<Case> cases = {
        {"a catalog", 1, 9872, kStatus},
        {"no catalog yet", 0, 9873, kRebuild},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status(1, 1, c.exists, 1, 5, 0);
        open();
        mark();
        auto gate = std::make_shared<TestVaultGate>();
        TestVaultFault hold = TestVaultFault::hold(gate);
        hold.connections = 1;
        m_server.SetFault(Port::Admin, hold);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            kestContactingServerDialog* window = app.GetRequestWait()->Window();
            if (!window || !window->isVisible() || !gate->Holding())
                return;
            watch.stop();
            window->GetDlgItemAs<QAbstractButton>(2)->click();
        });
        watch.start(5);
        answers = {IDYES};
        click(kRebuild);
        watch.stop();
        gate->Open();
        m_server.ClearFaults();
        EXPECT_EQ(askedTexts(), (QStringList{str(732), str(c.said)}));
        EXPECT_TRUE(enabled(c.followedBy));
        if (c.exists == 0 && asked.size() == 2) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked.back()));
            box->show();
            QCoreApplication::processEvents();
            SaveScreenshot(box.get(), "search_page_rebuild_not_started_no_catalog");
            SaveScreenshot(m_page.get(), "search_page_after_rebuild_not_started_no_catalog");
        }
        EXPECT_EQ(requests(), QList<int>({1035}));
        EXPECT_FALSE(m_server.State().IsVaultLocked());
        EXPECT_EQ(app.m_backgroundWork.Count(), 0);
        app.ClearServerGone();
    }
}

// The lock's answer lost on the way: the vault may be locked, and the page
// says so instead of saying that it could not be locked.
TEST_F(SearchPage, ALostLockAnswerSaysTheVaultMayBeLocked)
{
    open();
    mark();
    // The save's two requests and the lock query pass; the lock's answer is cut.
    TestVaultFault cut = TestVaultFault::truncateReply(0).afterConnections(3);
    cut.connections = 1;
    m_server.SetFault(Port::Admin, cut);
    answers = {IDYES};
    click(kRebuild);
    m_server.ClearFaults();
    EXPECT_EQ(requests(), QList<int>({1035, 1036, 1031, 1021}));
    EXPECT_EQ(askedTexts(), (QStringList{str(732), str(9871)}));
    EXPECT_TRUE(m_server.State().IsVaultLocked());
    EXPECT_FALSE(m_page->IsOffline());
    ASSERT_EQ(m_server.State().UnlockVault(m_server.State().LockHolder()), 0);
}

// While the vault has been silent for a while, the rebuild's progress
// window says so, as every contacting window does.
TEST_F(SearchPage, TheProgressWindowSaysWhenTheVaultHasBeenSilent)
{
    TestVaultCatalogControl& catalog = m_server.State().Catalog();
    open();
    kestStatusDialog* progress = app.GetStatusDialog();
    ASSERT_NE(progress, nullptr);
    bool sawSilence = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (sawSilence || catalog.Waiting() < 1 || progress->GetDlgItemText(1293) != str(9384))
            return;
        sawSilence = true;
        SaveScreenshot(progress, "search_page_catalog_silent");
        catalog.SetStalled(false);
    });
    poll.start(5);
    catalog.SetStalled(true);
    answers = {IDYES};
    click(kRebuild);
    poll.stop();
    EXPECT_TRUE(sawSilence);
    EXPECT_EQ(progress->GetDlgItemText(1293), QString());
    EXPECT_FALSE(m_server.State().IsVaultLocked());
}

// A release that cannot reach the server says, after the box that tells
// the server is gone, that the vault stays locked.
TEST_F(SearchPage, AnUnreachedUnlockSaysTheVaultStaysLocked)
{
    open();
    answers = {IDYES, IDCANCEL};
    m_server.State().InjectError(1022, 41, 1);
    click(kRebuild);
    ASSERT_GE(asked.size(), 3);
    EXPECT_EQ(asked[1].type, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
    EXPECT_EQ(asked[2].text, str(9787));
    EXPECT_TRUE(m_server.State().IsVaultLocked());
    app.ClearServerGone();
}


namespace search_page {

// The demo vault runs the search service without a catalog: the page offers
// to build one, and once built the catalog's own actions are there.
TEST_F(SearchPage, TheDemoVaultOffersItsCatalog)
{
    TestVaultSeed::Demo(m_server.State());
    m_server.State().Catalog().ClearStatus();
    ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "admin", "admin", 3), 1);
    open();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(enabled(kRebuild));
    EXPECT_FALSE(shown(kServiceText));
    answers = {IDYES};
    click(kRebuild);
    EXPECT_TRUE(enabled(kReset));
    EXPECT_TRUE(enabled(kStatus));
    EXPECT_TRUE(enabled(kEnabled));
    EXPECT_TRUE(checked(kEnabled));
    EXPECT_EQ(m_server.State().GlobalSettings().EnableMSSearch, 1);
    // Each folder stays under its own label and goes back as it was; the
    // data folder shows as the vault now holds it, with its subfolder.
    EXPECT_EQ(text(kCatalogFolder), "D:\\Search\\Catalog");
    EXPECT_EQ(text(kPdmiFolder), "D:\\Search\\Data\\MSSearch");
    EXPECT_EQ(m_server.State().GlobalSettings().CatalogFolder, "D:\\Search\\Catalog");
    EXPECT_EQ(m_server.State().GlobalSettings().PdmiFolder, "D:\\Search\\Data\\MSSearch");
}

} // namespace search_page

TEST_F(SearchPage, BrowseBesideAFolderThatNeverAnswersKeepsThePageRunningAndEachWaitEndsWithCancel)
{
    // Both folders' every look never returns: the browser's look at each,
    // its start folder, waits with the page running until Cancel, and the
    // browser then opens at the desktop.
    QTemporaryDir local;
    const TestShellLayout layout(local.path());
    ASSERT_TRUE(QDir(local.path()).mkpath("Stuck"));
    ASSERT_TRUE(kestServerPathMap::SetMapping("D:", local.path()));
    status(1, 1, 0, 1, 0, 0);
    kestSearchPP& page = open();
    ShellLook::HangAt(QFile::encodeName(local.filePath("Stuck")));
    const auto restore = qScopeGuard([] { ShellLook::HangAt(QByteArray()); });
    for (const auto& [edit, browse] : {std::pair{kPdmiFolder, kBrowsePdmi}, std::pair{kCatalogFolder, kBrowseCatalog}}) {
        SCOPED_TRACE(browse);
        page.SetDlgItemText(edit, "D:\\Stuck");
        page.SetPageModified(false);
        const BrowsedCancellingEachWait browsed = BrowseCancellingEachWait(m_modal, str(9420).arg(local.filePath("Stuck")),
                                                                           [this, browse = browse] { click(browse); });
        EXPECT_TRUE(browsed.held);
        EXPECT_EQ(browsed.cancelled, 1);
        EXPECT_EQ(browsed.selected, local.filePath("Desktop"));
        EXPECT_EQ(text(edit), "D:\\Stuck");
        EXPECT_FALSE(page.IsPageModified());
    }
    EXPECT_TRUE(askedTexts().isEmpty());
}

} // namespace search_page
