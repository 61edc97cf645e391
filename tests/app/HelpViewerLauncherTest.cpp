/*
 * Tests helpViewerLauncher_c, which starts the external help viewer or hands a running one a fixed
 * 2132-byte request record, along with the application's handling of the viewer's replies.
 * TestLauncher replaces the window handle and the delivery step, so a test can see each record and
 * simulate a viewer it cannot reach. RecordingLauncher, set up in the fixture, records process
 * starts and opened addresses and says which process ids run under which name. Values under
 * WebHelpKey() choose the viewer path, the stored process id, the web address and the Use Web Help
 * switch. The last test sends records over real copy-data sockets.
 */
#include "AppFixture.h"
#include "RecordingLauncher.h"

#include "app/LanguageFolder.h"
#include "app/helpViewerLauncher_c.h"
#include "app/kestHelpOpener.h"
#include "platform/CopyData.h"

#include <QCoreApplication>
#include <QUrlQuery>
#include <QtEndian>

namespace {

class TestLauncher : public helpViewerLauncher_c
{
public:
    struct Delivery
    {
        qint64 processId;
        quint32 window;
        QByteArray record;
    };
    QList<Delivery> delivered;
    bool deliveryWorks = true;

protected:
    // A fixed handle, 0x1a2b, which appears as H=1a2b on the command line and as the window of
    // each delivery.
    quint32 MainWindowHandle() const override { return 0x1a2b; }
    // Records every attempt; returning false through deliveryWorks makes Show treat the running
    // viewer as out of reach.
    bool DeliverRequest(qint64 processId, quint32 window, const QByteArray& record) override
    {
        delivered.append({processId, window, record});
        return deliveryWorks;
    }
};

// Reads a zero-terminated UTF-16LE text from a field of fieldBytes bytes at offset; the bound i +
// 1 < fieldBytes keeps each two-byte read inside the field. A field filled with no terminator
// yields a marker text that no expected value matches, so an overfull field fails the test.
QString textAt(const QByteArray& record, qsizetype offset, qsizetype fieldBytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < fieldBytes; i += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(record.constData() + offset + i);
        if (unit == 0)
            return text;
        text.append(QChar(unit));
    }
    return QStringLiteral("<no terminator>");
}

} // namespace

class HelpViewerLauncherTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // An empty file with the owner's execute bit is enough for the configured path to be
        // accepted; a path to a missing file is refused later in this file.
        viewerPath = m_dir.filePath(QStringLiteral("qvHelpViewer"));
        QFile viewer(viewerPath);
        ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
        viewer.setPermissions(viewer.permissions() | QFileDevice::ExeOwner);
        viewer.close();
        // Every start reports pid 4242, and 4242 is listed as running under the viewer's name, so
        // a viewer just started is found alive.
        launcher.startedPid = 4242;
        launcher.running.insert(4242, QStringLiteral("qvHelpViewer"));
    }
    void configureViewer() { putText(WebHelpKey(), QStringLiteral("Viewer Path"), viewerPath); }
    void putDword(const QString& name, quint32 value)
    {
        ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, WebHelpKey()), ERROR_SUCCESS);
        ASSERT_EQ(RegistryStore::SetValue(RegHive::CurrentUser, WebHelpKey(), name, RegValue::Dword(value)),
                  ERROR_SUCCESS);
    }

    QString viewerPath;
    RecordingLauncher launcher;
    TestLauncher viewer;
    const QString helpFile = QStringLiteral("/opt/kest/lang/english/Morvane.chm");
};

TEST_F(HelpViewerLauncherTest, RequestRecordLayout)
{
    // Record layout: UTF-16 text fields of 64, 256, 512 and 256 bytes at offsets 0, 64, 320 and
    // 832, then two little-endian 32-bit integers at 1088 and 1092, then 1036 zero bytes from
    // 1096. That gives 832 + 256 = 1088 and 1096 + 1036 = 2132 bytes in all.
    const QByteArray record = helpViewerLauncher_c::BuildRequest("/lang/english", "", "morvane", 0x10000 + 714);
    ASSERT_EQ(record.size(), 2132);
    EXPECT_EQ(textAt(record, 0, 64), "2012");
    EXPECT_EQ(textAt(record, 64, 256), "/lang/english");
    EXPECT_EQ(textAt(record, 320, 512), "");
    EXPECT_EQ(textAt(record, 832, 256), "morvane");
    EXPECT_EQ(qFromLittleEndian<qint32>(record.constData() + 1088), 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(record.constData() + 1092), 0x10000 + 714);
    EXPECT_EQ(record.mid(1096), QByteArray(1036, '\0'));

    // Texts longer than their fields are cut and keep their terminator; nothing spills over.
    const QString longText(600, QLatin1Char('w'));
    const QByteArray cut = helpViewerLauncher_c::BuildRequest(longText, longText, longText, 1);
    ASSERT_EQ(cut.size(), 2132);
    EXPECT_EQ(textAt(cut, 64, 256), longText.left(127));
    EXPECT_EQ(textAt(cut, 320, 512), longText.left(255));
    EXPECT_EQ(textAt(cut, 832, 256), longText.left(127));
    // The integer after the texts is still 1, so the cut texts did not overrun it.
    EXPECT_EQ(qFromLittleEndian<qint32>(cut.constData() + 1088), 1);
}

TEST_F(HelpViewerLauncherTest, CommandLineAndBaseName)
{
    // The command line begins with a space and joins key=value pairs with '?'. The context is
    // written in decimal and the window handle in lower-case hex without a prefix, so 0x1A2B gives
    // 1a2b.
    EXPECT_EQ(helpViewerLauncher_c::BuildCommandLine("/lang/english", 66250, "morvane", "", 0x1A2B),
              " L=/lang/english?V=2012?I=66250?P=1?C=morvane?F=?H=1a2b");

    struct Case
    {
        const char* path;
        const char* base;
    } cases[] = {
        {"", ""},
        {"C:\\Help\\Morvane.CHM", "morvane"},
        {"/opt/help.d/Morvane", ""}, // a dot in the folder is no extension
        {"/opt/help/Archive.Tar.chm", "archive.tar"},
        {"Morvane.chm", "morvane"},
    };
    // GetHelpBaseName lowercases the file name and drops only its last extension; a name whose
    // last component has no extension gives an empty result.
    for (const Case& c : cases)
        EXPECT_EQ(GetHelpBaseName(QString::fromUtf8(c.path)), QString::fromUtf8(c.base)) << c.path;
}

TEST_F(HelpViewerLauncherTest, StartsTheViewerThenHandsTheRunningOneTheRecord)
{
    configureViewer();
    // Context 0x10000 + 714 = 66250. No running viewer is known yet, so Show starts the configured
    // program and keeps the pid the launcher reports.
    ASSERT_TRUE(viewer.Show(HELP_CONTEXT, 0x10000 + 714, helpFile, 0, QString()));
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started[0].program, viewerPath);
    // The whole command line is one argument: no shell ever reads it.
    EXPECT_EQ(launcher.started[0].arguments,
              QStringList{helpViewerLauncher_c::BuildCommandLine(GetLanguageFolder(), 66250, "morvane", "", 0x1a2b)});
    EXPECT_EQ(viewer.m_nViewerProcessId, 4242);

    // The second request finds pid 4242 still running under the viewer's name, so the record goes
    // to it together with the main window handle, and nothing new starts.
    ASSERT_TRUE(viewer.Show(HELP_CONTEXT, 0x10000 + 722, helpFile, 0, QString()));
    EXPECT_EQ(launcher.started.size(), 1);
    ASSERT_EQ(viewer.delivered.size(), 1);
    EXPECT_EQ(viewer.delivered[0].processId, 4242);
    EXPECT_EQ(viewer.delivered[0].window, 0x1a2bu);
    EXPECT_EQ(viewer.delivered[0].record,
              helpViewerLauncher_c::BuildRequest(GetLanguageFolder(), QString(), "morvane", 0x10000 + 722));

    // The viewer can no longer be reached: a new one is started.
    viewer.deliveryWorks = false;
    // A failed delivery makes Show start another viewer instead, and it still reports success.
    ASSERT_TRUE(viewer.Show(HELP_CONTEXT, 0x10000 + 722, helpFile, 0, QString()));
    EXPECT_EQ(launcher.started.size(), 2);
}

TEST_F(HelpViewerLauncherTest, WhenTheViewerIsNotTried)
{
    configureViewer();
    struct Case
    {
        const char* name;
        int useWebHelp; // -2: not stored
        const char* file;
        unsigned int command;
        bool shown;
        int starts;
    } cases[] = {
        {"quit needs nothing", -2, "/h/Morvane.chm", HELP_QUIT, true, 0},
        {"switch missing: tried", -2, "/h/Morvane.chm", HELP_CONTEXT, true, 1},
        {"switched off", 0, "/h/Morvane.chm", HELP_CONTEXT, false, 0},
        {"help file without extension", 1, "/h/Morvane", HELP_CONTEXT, false, 0},
    };
    for (const Case& c : cases) {
        launcher.started.clear();
        // A fresh launcher for each case keeps a pid from an earlier case out of the decision. The
        // switch is deleted first, so -2 leaves it absent.
        TestLauncher fresh;
        RegistryStore::DeleteValue(RegHive::CurrentUser, WebHelpKey(), QStringLiteral("Use Web Help"));
        if (c.useWebHelp != -2)
            SetUseWebHelp(c.useWebHelp);
        // A missing switch counts as on, and 0 refuses before any start. HELP_QUIT succeeds
        // without starting anything. A help file with no extension has no base name and is
        // refused.
        EXPECT_EQ(fresh.Show(c.command, 66250, QString::fromUtf8(c.file), 0, QString()), c.shown) << c.name;
        EXPECT_EQ(launcher.started.size(), c.starts) << c.name;
    }
}

TEST_F(HelpViewerLauncherTest, AStoredProcessOfAnotherProgramIsIgnored)
{
    configureViewer();
    // Pid 777 is stored under the key but runs as bash, so it is not taken for the viewer and a
    // new one starts.
    launcher.running.insert(777, QStringLiteral("bash"));
    putDword(QStringLiteral("pid"), 777);
    ASSERT_TRUE(viewer.Show(HELP_CONTEXT, 66250, helpFile, 0, QString()));
    EXPECT_TRUE(viewer.delivered.isEmpty());
    EXPECT_EQ(launcher.started.size(), 1);

    // The viewer's own process, named by the viewer, gets the record.
    launcher.running.insert(778, QStringLiteral("QVHELPVIEWER"));
    putDword(QStringLiteral("pid"), 778);
    ASSERT_TRUE(viewer.Show(HELP_CONTEXT, 66250, helpFile, 0, QString()));
    ASSERT_EQ(viewer.delivered.size(), 1);
    EXPECT_EQ(viewer.delivered[0].processId, 778);
}

TEST_F(HelpViewerLauncherTest, AViewerThatEndsAtOnceOrIsMissingTakesNothing)
{
    configureViewer();
    // With no process listed as running, the started pid is found gone at once: Show fails and the
    // stored pid goes back to -1.
    launcher.running.clear();
    EXPECT_FALSE(viewer.Show(HELP_CONTEXT, 66250, helpFile, 0, QString()));
    EXPECT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(viewer.m_nViewerProcessId, -1);

    TestLauncher missing;
    putText(WebHelpKey(), QStringLiteral("Viewer Path"), m_dir.filePath(QStringLiteral("none")));
    // A configured path to a file that does not exist leaves GetViewerPath empty, so Show neither
    // starts a process nor opens an address.
    EXPECT_TRUE(missing.GetViewerPath().isEmpty());
    EXPECT_FALSE(missing.Show(HELP_CONTEXT, 66250, helpFile, 0, QString()));
    EXPECT_EQ(launcher.started.size(), 1);
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(HelpViewerLauncherTest, WithoutAViewerAConfiguredAddressOpensInTheBrowser)
{
    putText(WebHelpKey(), QStringLiteral("Viewer Path"), m_dir.filePath(QStringLiteral("none")));
    putText(WebHelpKey(), QStringLiteral("Web Help Address"), QStringLiteral("https://help.example/viewer?x=1"));
    // With no viewer, the configured web address is opened with the request added as query items,
    // and the address's own x=1 survives.
    ASSERT_TRUE(viewer.Show(HELP_CONTEXT, 66250, QStringLiteral("/h/M&rvane#x.chm"), 0, QString()));
    ASSERT_EQ(launcher.opened.size(), 1);
    const QUrl url = launcher.opened[0];
    EXPECT_EQ(url.host(), "help.example");
    EXPECT_EQ(url.path(), "/viewer");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("x"), "1");
    EXPECT_EQ(query.queryItemValue("I"), "66250");
    // The base name m&rvane#x is percent-encoded in the query and decodes back unchanged.
    EXPECT_EQ(query.queryItemValue("C", QUrl::FullyDecoded), "m&rvane#x");

    // Only web addresses: a local file or program never opens this way.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "not an address"}) {
        putText(WebHelpKey(), QStringLiteral("Web Help Address"), QString::fromUtf8(address));
        // Each of these non-web addresses makes Show fail, and the opened list keeps only its one
        // earlier entry.
        EXPECT_FALSE(viewer.Show(HELP_CONTEXT, 66250, helpFile, 0, QString())) << address;
    }
    EXPECT_EQ(launcher.opened.size(), 1);
}

TEST_F(HelpViewerLauncherTest, TheApplicationAsksTheViewerFirstAndRepairsTheSwitch)
{
    // -1 is not a valid switch value; constructing the application rewrites it to 1.
    SetUseWebHelp(-1);
    CKestServerAdminApp fresh;
    EXPECT_EQ(GetUseWebHelp(), 1);

    configureViewer();
    // Replaces the shared launcher with a new one, so no pid from earlier use carries over; it is
    // reset again once the start is checked.
    GetHelpViewerLauncher() = helpViewerLauncher_c();
    fresh.m_strHelpFilePath = helpFile;
    fresh.ShowHelp(714);
    ASSERT_EQ(launcher.started.size(), 1);
    // The started viewer's single argument carries I=66250, the context of 714.
    EXPECT_TRUE(launcher.started[0].arguments.value(0).contains(QLatin1String("?I=66250?")));
    EXPECT_TRUE(launcher.opened.isEmpty()); // no local help besides
    GetHelpViewerLauncher() = helpViewerLauncher_c();

    // The viewer's failure reply turns web help off and shows the topic locally.
    QByteArray reply = helpViewerLauncher_c::BuildRequest(GetLanguageFolder(), QString(), "morvane", 714);
    qToLittleEndian<quint32>(0x55, reply.data() + 1096);
    qToLittleEndian<qint32>(1, reply.data() + 1100);
    // The status field ends at byte 1104, so 1103 bytes are refused and 1104 are enough.
    EXPECT_FALSE(fresh.OnCopyData(0x55, reply.left(1103)));
    EXPECT_TRUE(fresh.OnCopyData(0x55, reply.left(1104)));
    EXPECT_EQ(fresh.m_bUseWebHelp, 0);
    EXPECT_EQ(launcher.started.size(), 1);
    // Local help looks for the topic's page beside the help file (none is installed here).
    ASSERT_FALSE(asked.isEmpty());
    // With web help off, topic 714 goes to local help, which reports the missing page in the help
    // folder beside /opt/kest/lang/english/Morvane.chm.
    EXPECT_TRUE(asked.last().text.contains("/opt/kest/lang/english/help/HIDD_ADMIN_LOGIN.htm"));
}

TEST_F(HelpViewerLauncherTest, RequestsAndAnswersTravelAsCopyDataBlocks)
{
    // A pid from 900000 to 989999, derived from the test's own pid and listed as running under the
    // viewer's name, so the launcher takes it for the live viewer.
    const qint64 viewerPid = 900000 + QCoreApplication::applicationPid() % 90000;
    launcher.running.insert(viewerPid, QStringLiteral("qvHelpViewer"));
    QList<CopyDataMessage> viewerGot;
    CopyDataListener viewerSide(helpViewerLauncher_c::kRecordSize,
                                [&](const CopyDataMessage& message) { viewerGot.append(message); });
    // The viewer side listens on the socket path built from the viewer's name and that pid, taking
    // blocks of up to kRecordSize bytes.
    ASSERT_TRUE(viewerSide.Listen(CopyDataSocketPath(QStringLiteral("qvHelpViewer"), viewerPid)));

    helpViewerLauncher_c real;
    // Setting the pid directly skips the start step, so launcher.started stays empty.
    real.m_nViewerProcessId = viewerPid;
    ASSERT_TRUE(real.Show(HELP_CONTEXT, 66250, helpFile, 0, QString()));
    viewerSide.AcceptOne();
    ASSERT_EQ(viewerGot.size(), 1);
    // The block carries kind 1111, the application's pid as its window, and the same record that
    // BuildRequest makes for context 66250.
    EXPECT_EQ(viewerGot[0].kind, 1111u);
    EXPECT_EQ(viewerGot[0].window, quint32(QCoreApplication::applicationPid()));
    EXPECT_EQ(viewerGot[0].data, helpViewerLauncher_c::BuildRequest(GetLanguageFolder(), QString(), "morvane", 66250));
    EXPECT_TRUE(launcher.started.isEmpty());

    // The answer reaches the application's reply socket, the way the start-up listens.
    CopyDataListener replies(helpViewerLauncher_c::kRecordSize,
                             [this](const CopyDataMessage& message) { app.OnCopyData(message.window, message.data); });
    ASSERT_TRUE(replies.Listen(helpViewerLauncher_c::ReplySocketPath()));
    app.m_strHelpFilePath = helpFile;
    QByteArray reply = helpViewerLauncher_c::BuildRequest(GetLanguageFolder(), QString(), "morvane", 714);
    qToLittleEndian<quint32>(0x77, reply.data() + 1096);
    qToLittleEndian<qint32>(1, reply.data() + 1100);
    // A block larger than a record is refused unread.
    ASSERT_TRUE(SendCopyData(helpViewerLauncher_c::ReplySocketPath(), {1111, 0x77, reply + QByteArray(10, 'x')}));
    replies.AcceptOne();
    // The oversized block never reached OnCopyData, so web help is still on.
    EXPECT_EQ(app.m_bUseWebHelp, 1);
    ASSERT_TRUE(SendCopyData(helpViewerLauncher_c::ReplySocketPath(), {1111, 0x77, reply}));
    replies.AcceptOne();
    // The reply of exact size with status 1 turns web help off and shows topic 714 locally, which
    // reports the missing page.
    EXPECT_EQ(app.m_bUseWebHelp, 0);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.last().text.contains("/opt/kest/lang/english/help/HIDD_ADMIN_LOGIN.htm"));
}
