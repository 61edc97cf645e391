/*
 * Checks how the admin application turns a help id into help: the topic table from GetHelpTopic,
 * the context number 0x10000 + id, and the choice between the web viewer callback and the
 * recording local opener. It also covers replies from the help viewer and the program's own help
 * window with its placement. The HelpTest fixture sends local opens to a RecordingHelpOpener and
 * web requests to a lambda whose answer each test sets, so a test can count what reached each
 * path. HelpWindowTest deletes the one current help window after each test, because later tests
 * expect Current() to start empty.
 */
#include "AppFixture.h"

#include "RecordingHelpOpener.h"
#include "Screenshot.h"

#include "app/ResourceLibrary.h"
#include "app/kestHelpOpener.h"
#include "app/kestHelpWindow.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QtEndian>

#include <algorithm>

class HelpTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        app.SetHelpOpener(&opener);
        app.m_strHelpFilePath = QStringLiteral("/opt/kest/lang/english/Morvane.chm");
        // The lambda stands in for the web help viewer: it logs the command and context number it
        // was given and returns viewerAnswer, so false lets ShowHelp go on to the local opener and
        // true ends the request there.
        app.SetWebHelpViewer([this](unsigned int command, int context, const QString& file, int, const QString&) {
            viewerAsked.append({command, context});
            Q_UNUSED(file);
            return viewerAnswer;
        });
    }

    RecordingHelpOpener opener;
    QList<QPair<unsigned int, int>> viewerAsked;
    // Starts false, so unless a test says otherwise the web viewer declines and local help runs.
    bool viewerAnswer = false;
};

TEST_F(HelpTest, TopicsAndContextNumbers)
{
    QString topic;
    EXPECT_TRUE(CKestServerAdminApp::GetHelpTopic(716, topic));
    EXPECT_EQ(topic, "::/LegacyHelp/Morvane_Workgroup/Brenlow/HIDD_PP_PROJECT.htm");
    QString untouched = QStringLiteral("kept");
    // For an id with no topic, GetHelpTopic returns false and leaves the caller's string as it
    // was.
    EXPECT_FALSE(CKestServerAdminApp::GetHelpTopic(715, untouched));
    EXPECT_EQ(untouched, "kept");

    // 716 shares 171's page but keeps its own context number.
    app.m_bUseWebHelp = 0;
    app.ShowHelp(716);
    app.ShowHelp(171);
    ASSERT_EQ(opener.run.size(), 2);
    // The local page lives in a help folder beside the help file and is named after the topic's
    // page: /opt/kest/lang/english/Morvane.chm gives
    // /opt/kest/lang/english/help/HIDD_PP_PROJECT.htm.
    EXPECT_EQ(opener.run[0].url, QUrl::fromLocalFile("/opt/kest/lang/english/help/HIDD_PP_PROJECT.htm"));
    // The recorded command equals CommandFor with context 65536 + 716 = 66252, not 171's context,
    // even though both ids show the same page.
    EXPECT_EQ(opener.run[0], kestHelpOpener::CommandFor(app.m_strHelpFilePath, 0x10000 + 716));
    EXPECT_EQ(opener.run[1], kestHelpOpener::CommandFor(app.m_strHelpFilePath, 0x10000 + 171));
}

TEST_F(HelpTest, IdsWithoutTopicShowNothingAnywhere)
{
    // The sheet itself and the windows that need no page.
    for (int id : {715, 101, 142, 146, 158, 159, 169, 170, 0})
        app.ShowHelp(id);
    // None of these ids, 0 included, reached either the opener or the web viewer.
    EXPECT_TRUE(opener.run.isEmpty());
    EXPECT_TRUE(viewerAsked.isEmpty());
}

TEST_F(HelpTest, WebViewerFirstUnlessLocalOnlyOrItDeclines)
{
    viewerAnswer = true;
    app.ShowHelp(714);
    // With the viewer accepting, one request reaches it with context 0x10000 + 714 = 66250, and
    // local help is not opened.
    EXPECT_EQ(viewerAsked.size(), 1);
    EXPECT_EQ(viewerAsked[0].second, 0x10000 + 714);
    EXPECT_TRUE(opener.run.isEmpty());

    // The third argument keeps the request local: the viewer count stays at 1 and the opener gets
    // the call.
    app.ShowHelp(714, HELP_CONTEXT, true);
    EXPECT_EQ(viewerAsked.size(), 1);
    EXPECT_EQ(opener.run.size(), 1);

    viewerAnswer = false;
    // A declining viewer is still asked first, and the opener then runs as well, so both counts
    // rise to 2.
    app.ShowHelp(714);
    EXPECT_EQ(viewerAsked.size(), 2);
    EXPECT_EQ(opener.run.size(), 2);
}

TEST_F(HelpTest, HelpFileKindChoosesTheEngine)
{
    app.m_bUseWebHelp = 0;
    struct Case
    {
        const char* file;
        unsigned int command;
        bool opened;
    } cases[] = {
        {"/h/Morvane.CHM", HELP_CONTEXT, true}, // capitals still the html kind
        {"/h/Morvane.chm", HELP_QUIT, false},   // nothing to close
        {"/h/Morvane.hlp", HELP_CONTEXT, true},
        {"/h/Morvane.hlp", HELP_QUIT, false},
    };
    // Each case starts from an empty run list, so the expected 0 or 1 belongs to that case alone.
    // HELP_QUIT opens nothing for either file kind, and an upper-case .CHM is handled like .chm.
    for (const Case& c : cases) {
        opener.run.clear();
        app.m_strHelpFilePath = QString::fromLatin1(c.file);
        app.ShowHelp(722, c.command);
        EXPECT_EQ(opener.run.size(), c.opened ? 1 : 0) << c.file << " " << c.command;
    }
}

TEST_F(HelpTest, ConfiguredViewerGetsFileAndContextAsArguments)
{
    // The HelpViewer value under the product key's Defaults section names the program that
    // CommandFor puts in the command.
    putText(CKestServerAdminApp::ProductKey() + QStringLiteral("\\Defaults"), QStringLiteral("HelpViewer"),
            QStringLiteral("/usr/bin/helpviewer"));
    const kestHelpCommand command = kestHelpOpener::CommandFor(QStringLiteral("/h/a b;rm x.chm"), 65536 + 714);
    EXPECT_EQ(command.program, "/usr/bin/helpviewer");
    // The arguments are the page path and the decimal context, 65536 + 714 = 66250. The page is
    // built from the help file's folder /h, so the space and semicolon of the file name never
    // appear, and each argument stays one list entry.
    EXPECT_EQ(command.arguments, (QStringList{"/h/help/HIDD_ADMIN_LOGIN.htm", "66250"}));
}

TEST_F(HelpTest, HelpViewerRepliesCountOnlyFromTheirOwnWindow)
{
    // Builds a 2132-byte reply record holding the help id, the sending window and the status as
    // little-endian 32-bit fields at offsets 1092, 1096 and 1100.
    const auto reply = [](qint32 helpId, quint32 window, qint32 status) {
        QByteArray record(2132, '\0');
        qToLittleEndian(helpId, record.data() + 1092);
        qToLittleEndian(window, record.data() + 1096);
        qToLittleEndian(status, record.data() + 1100);
        return record;
    };
    // Another window's reply, a reply cut short and none at all change nothing.
    EXPECT_FALSE(app.OnCopyData(0x1234, reply(716, 0x9999, 1)));
    // 1100 bytes end before the status field at bytes 1100..1103, so the record counts as cut
    // short.
    EXPECT_FALSE(app.OnCopyData(0x1234, reply(716, 0x1234, 1).left(1100)));
    EXPECT_FALSE(app.OnCopyData(0x1234, QByteArray()));
    // After three refusals, web help is still on and nothing has been opened.
    EXPECT_EQ(app.m_bUseWebHelp, 1);
    EXPECT_TRUE(opener.run.isEmpty());

    // The viewer's own reply with a failure: web help goes off and the topic opens locally.
    EXPECT_TRUE(app.OnCopyData(0x1234, reply(716, 0x1234, 1)));
    EXPECT_EQ(app.m_bUseWebHelp, 0);
    ASSERT_EQ(opener.run.size(), 1);
    EXPECT_EQ(opener.run[0], kestHelpOpener::CommandFor(app.m_strHelpFilePath, 0x10000 + 716));
    EXPECT_TRUE(viewerAsked.isEmpty());
    // Status 0, with a window of 0 on both sides, is accepted and turns web help back on.
    EXPECT_TRUE(app.OnCopyData(0, reply(716, 0, 0)));
    EXPECT_EQ(app.m_bUseWebHelp, 1);
}

// Every help id with a topic leads to a page the build ships, and the page
// opens in the program's own help window.
TEST(HelpPages, EveryTopicHasAShippedPage)
{
    const QString helpFile = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    int topics = 0;
    // Ids 1 to 9999 are scanned. Each id with a topic must map through PageFor to an existing
    // file, and at least 35 such ids must be found.
    for (int id = 1; id < 10000; ++id) {
        QString topic;
        if (!CKestServerAdminApp::GetHelpTopic(id, topic))
            continue;
        ++topics;
        const QString page = kestHelpOpener::PageFor(helpFile, 0x10000 + id);
        EXPECT_TRUE(QFileInfo(page).isFile()) << id << " " << page.toStdString();
    }
    EXPECT_GE(topics, 35);
    // The page folder also needs an index.htm, and an id without a topic gets an empty page path.
    EXPECT_TRUE(QFileInfo(kestHelpOpener::PageFolderFor(helpFile) + "/index.htm").isFile());
    EXPECT_TRUE(kestHelpOpener::PageFor(helpFile, 0x10000 + 715).isEmpty());
}

class HelpWindowTest : public AppTest
{
protected:
    void TearDown() override
    {
        // Current() is the single help window that ShowHelp reuses; deleting it here keeps the
        // next test from finding this test's window.
        delete kestHelpWindow::Current();
        AppTest::TearDown();
    }
};

TEST_F(HelpWindowTest, F1OpensThePageOfTheWindowInTheHelpWindow)
{
    app.m_bUseWebHelp = 0;
    app.m_strHelpFilePath = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    // With web help off and the shipped help file, id 723 opens the program's help window on
    // HIDD_PP_WORKFLOW.htm and asks the user nothing.
    app.ShowHelp(723);
    kestHelpWindow* window = kestHelpWindow::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->CurrentPage().toLocalFile().endsWith("/help/HIDD_PP_WORKFLOW.htm"));
    EXPECT_TRUE(window->Browser()->toPlainText().contains("Workflow"));
    EXPECT_TRUE(asked.isEmpty());
    SaveScreenshot(window, QStringLiteral("help_workflow"));

    // A second request reuses the window.
    app.ShowHelp(722);
    // ShowHelp keeps the existing window and changes only its page.
    EXPECT_EQ(kestHelpWindow::Current(), window);
    EXPECT_TRUE(window->CurrentPage().toLocalFile().endsWith("/help/HIDD_PP_USERS_GROUPS.htm"));
}

TEST_F(HelpWindowTest, EscapeClosesTheWindowWhereverTheFocusIs)
{
    app.m_bUseWebHelp = 0;
    app.m_strHelpFilePath = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    for (const char* focus : {"page", "find", "contents"}) {
        SCOPED_TRACE(focus);
        app.ShowHelp(723);
        // QPointer becomes null if Escape deletes the window, so the check below accepts a window
        // that is either deleted or hidden.
        QPointer<kestHelpWindow> window = kestHelpWindow::Current();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        // The page means the text browser; the find box and the contents button are looked up by
        // object name.
        QWidget* target = QLatin1String(focus) == QLatin1String("page")
                              ? static_cast<QWidget*>(window->Browser())
                              : window->findChild<QWidget*>(QLatin1String(focus));
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        // Delivers any pending deferred deletion, so Current() is checked after the window is
        // really gone and before the next focus case opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(kestHelpWindow::Current(), nullptr);
    }
}

// The network browse makes the UI-utility set current for its template; the
// help window it opens is labelled from the program's own texts all the same.
TEST_F(HelpWindowTest, AWindowOpenedWhileTheUiUtilitySetIsCurrentIsLabelledAsAnyOther)
{
    app.m_bUseWebHelp = 0;
    app.m_strHelpFilePath = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    {
        // On leaving the block, the scope restores the previous resource module, after ShowHelp
        // has run with the UI-utility set current.
        const ResourceModuleScope restore;
        ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
        app.ShowHelp(9602);
    }
    kestHelpWindow* window = kestHelpWindow::Current();
    ASSERT_NE(window, nullptr);
    // The title and the button labels must come from the main resource root, not from the set that
    // was current when the window opened; the literal checks pin the English texts.
    EXPECT_EQ(window->windowTitle(), ResourceSet::LoadString(MainResourceRoot(), kestHelpWindow::kTitleText));
    EXPECT_EQ(window->windowTitle(), "kestBrenlow Help");
    const struct
    {
        const char* name;
        unsigned int text;
    } buttons[] = {{"back", kestHelpWindow::kBackText},
                   {"forward", kestHelpWindow::kForwardText},
                   {"contents", kestHelpWindow::kContentsText}};
    for (const auto& button : buttons) {
        auto* shown = window->findChild<QPushButton*>(QLatin1String(button.name));
        ASSERT_NE(shown, nullptr) << button.name;
        EXPECT_EQ(shown->text(), ResourceSet::LoadString(MainResourceRoot(), button.text)) << button.name;
        EXPECT_FALSE(shown->text().isEmpty()) << button.name;
    }
    auto* find = window->findChild<QLineEdit*>(QStringLiteral("find"));
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->placeholderText(), "Find on this page");
    SaveScreenshot(window, QStringLiteral("help_network_browse"));
}

TEST(HelpWindowPlacement, OpensWithinTheAvailableAreaOfTheScreen)
{
    const struct
    {
        const char* name;
        QRect available;
        QRect over;
        QMargins frame;
        QRect placed;
    } cases[] = {
        {"RoomyScreenCentresOverTheWindow", {0, 0, 1920, 1040}, {600, 300, 400, 300}, {}, {480, 170, 640, 560}},
        {"NoWindowCentresOnTheArea", {0, 0, 1920, 1080}, {}, {}, {640, 260, 640, 560}},
        {"LowWindowOnA1000PxScreenMovesUp", {0, 0, 1280, 1000}, {100, 700, 800, 300}, {}, {180, 440, 640, 560}},
        {"DecorationsStayOnTheScreen", {0, 0, 1280, 1000}, {1000, 800, 280, 200}, {2, 30, 2, 2}, {638, 438, 640, 560}},
        {"ShortScreenShrinksTheHeight", {0, 0, 1024, 480}, {0, 0, 1024, 480}, {}, {192, 0, 640, 480}},
        {"SmallScreenShrinksBoth", {0, 0, 600, 400}, {}, {}, {0, 0, 600, 400}},
        {"SecondScreenKeepsToItsOwnArea", {1920, 0, 1280, 1000}, {1950, 50, 200, 100}, {}, {1920, 0, 640, 560}},
        {"ScreenAboveTheFirst", {0, -1000, 1280, 960}, {300, -300, 400, 300}, {}, {180, -600, 640, 560}},
    };
    for (const auto& c : cases) {
        // Placement centres a 640x560 window on the centre of over, or on the area when over is
        // empty, then shifts and shrinks it until window plus frame fits the area. LowWindow:
        // over's centre is (500, 850), so y would be 570 with its bottom at 1130; it moves up to
        // 1000 - 560 = 440, and x = 500 - 320 = 180. Decorations: x = 820 would need 820 + 640 + 2
        // > 1280, so x = 1280 - 2 - 640 = 638, and likewise y = 438. SecondScreen: x = 1730 is
        // raised to the area's left edge, 1920.
        const QRect placed = kestHelpWindow::Placement(c.available, c.over, c.frame);
        EXPECT_EQ(placed, c.placed) << c.name;
        // In every case the rectangle widened by the frame must lie inside the available area.
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(c.frame))) << c.name;
    }
}

// The program's main window low on the shortest screen, as a user may leave
// it: the help window opens from it whole on that screen. Run again with a
// short screen beside a wide one (TwoScreens.json).
TEST_F(HelpWindowTest, OpensWithinTheScreenOfTheMainWindow)
{
    app.m_bUseWebHelp = 0;
    app.m_strHelpFilePath = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Picks the screen with the least available height, where a main window low on the screen
    // leaves the least room.
    const QScreen* screen = *std::min_element(screens.begin(), screens.end(), [](QScreen* a, QScreen* b) {
        return a->availableGeometry().height() < b->availableGeometry().height();
    });
    const QRect area = screen->availableGeometry();
    QWidget main;
    // The main window sits 40 px in from the left and 250 px above the bottom of that area and is
    // 240 px high, so its frame stays inside the area.
    main.setGeometry(area.left() + 40, area.top() + area.height() - 250, 480, 240);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ASSERT_TRUE(area.contains(main.frameGeometry()));

    app.ShowHelp(722);
    kestHelpWindow* window = kestHelpWindow::Current();
    ASSERT_NE(window, nullptr);
    // The help window is parented to the active main window and must land on that window's screen.
    ASSERT_EQ(window->parentWidget(), &main);
    EXPECT_EQ(window->screen(), screen);
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << area.width() << "x" << area.height();
    // The inner size is kOpeningSize, cut down to the area less the extra width and height of the
    // frame.
    EXPECT_EQ(window->size(), kestHelpWindow::kOpeningSize.boundedTo(area.size() - (frame.size() - window->size())));
    SaveScreenshot(window, QStringLiteral("help_on_screen"));
}

TEST_F(HelpWindowTest, AMissingPageIsSaidPlainly)
{
    app.m_bUseWebHelp = 0;
    // m_dir holds no help folder, so the page for 723 does not exist.
    app.m_strHelpFilePath = m_dir.filePath(QStringLiteral("Morvane.chm"));
    app.ShowHelp(723);
    // No window opens; instead a single message names the missing page.
    EXPECT_EQ(kestHelpWindow::Current(), nullptr);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains("not installed"));
    EXPECT_TRUE(asked[0].text.contains("HIDD_PP_WORKFLOW.htm"));
}
