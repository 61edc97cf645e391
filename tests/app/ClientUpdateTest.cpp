/*
 * Drives the client's update path against a test vault server: the about dialog's version queries
 * and offer, the download of the updater into a temp folder, the message box that shows the saved
 * updater, and the failures and cancel that must leave no file behind. Before each test the
 * fixture points the app's connection at the server and its updater path into a fresh temp folder.
 * answerNext and whenUp script the modal dialogs the app opens, and dataCommands reads back which
 * data-port commands were sent. DrippingUpdater takes the server's place on the data port when a
 * test needs a slow download it can cancel.
 */
#include "AppFixture.h"
#include "Screenshot.h"

#include "app/kestAboutDialog.h"
#include "app/kestContactingServerDialog.h"
#include "app/kestRequestWait.h"
#include "platform/Socket.h"
#include "protocol/ClientVersion.h"
#include "support/LoopbackPeer.h"
#include "testvault/TestVaultServer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Port = TestVaultServer::Port;

// Once the about dialog runs: presses Update when it is offered, else closes it.
void acceptUpdateWhenOffered(ModalDialogs& modal)
{
    // Registers a handler for the next about dialog only. If the button with id 1068 is disabled
    // no update is offered, so the dialog is rejected and the run goes on without a download.
    modal.answerNext<kestAboutDialog>([](kestAboutDialog* about) {
        auto* update = about->GetDlgItemAs<QPushButton>(1068);
        if (update->isEnabled())
            update->click();
        else
            about->reject();
    });
}

void closeAbout(ModalDialogs& modal)
{
    // Rejects the next about dialog without pressing anything, so nothing is downloaded whatever
    // was offered.
    modal.answerNext<kestAboutDialog>([](kestAboutDialog* about) { about->reject(); }, true);
}

quint32 newerThanClient()
{
    // The server version the cases treat as newer than the client's own. It is built from a build
    // text so the expected labels can be derived from the same code.
    return VersionCodeFromBuildText(QStringLiteral("20.4.0.0002"));
}

QString releaseText(quint32 code, const QString& servicePack)
{
    QString release;
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's fatal assertions cannot be used in a
    // function that returns a value; a failed lookup still fails the test.
    EXPECT_TRUE(GetReleaseName(code, release));
    // Release name and service pack joined by one space, the form the dialog's version labels are
    // compared against.
    return release + QLatin1Char(' ') + servicePack;
}

QString ownServicePack(quint32 code)
{
    QString text;
    EXPECT_TRUE(GetServicePackText(code, text));
    return text;
}

QString buildText(quint32 code)
{
    QString text;
    // The return value of GetBuildNumberText is not checked here, unlike the two helpers above.
    GetBuildNumberText(code, text);
    return text;
}

// A data port that serves the updater as a server on a slow line does: a
// segment every few milliseconds, never pausing for as long as the window's
// slice, until the client leaves or the whole file is sent.
struct DrippingUpdater
{
    // 1460 bytes × 3000 pieces gives a file of 4,380,000 bytes, announced in the header before any
    // piece is sent.
    static constexpr int kPiece = 1460;
    static constexpr int kPieces = 3000;
    // Written on the peer's thread and read by the test after WaitHandled, hence atomic.
    std::atomic<int> sent{0};
    // Set when the poll sees the client hang up, so the test can tell a cancelled download from
    // one that ran out of pieces.
    std::atomic<bool> clientLeft{false};

    void operator()(int fd, int)
    {
        // Consumes the client's request, a 4-byte field and then a block, without checking either.
        peer::Receive(fd, 4);
        peer::ReceiveBlock(fd);
        char size[4];
        // The header is four zero bytes followed by the total size in little-endian order.
        qToLittleEndian(qint32(kPiece * kPieces), size);
        peer::Send(fd, QByteArray::fromHex("00000000") + QByteArray(size, 4));
        const QByteArray piece(kPiece, 'u');
        for (int i = 0; i < kPieces; ++i) {
            // A zero timeout makes the poll only look. With no hang-up pending, the loop goes
            // straight on to the next piece.
            pollfd p{fd, POLLRDHUP, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
                clientLeft = true;
                return;
            }
            peer::Send(fd, piece);
            ++sent;
            // At 5 ms per piece the whole file takes at least 15 s, so the client is still
            // downloading when the cancel arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

} // namespace

// Each test starts with the app's connection on m_server's request and data ports and the updater
// path inside a temp folder that SetUp creates. Tests that need another data port call Init again.
class ClientUpdateTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        // Both ports come from the test server, so the version queries and the download reach it.
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2,
                                          0));
        // The folder must exist before any download. The failure cases redirect the path
        // themselves when they need it missing.
        ASSERT_TRUE(QDir().mkpath(tempFolder()));
        app.m_strUpdaterPath = tempFolder() + QStringLiteral("/kestUpdater.exe");
        app.m_strServer = QStringLiteral("127.0.0.1");
    }
    void TearDown() override
    {
        // Runs any events still queued, such as deferred tidy-ups, while the app is still set up,
        // before the base fixture tears it down.
        QCoreApplication::processEvents();
        VaultAppTest::TearDown();
    }

    QString tempFolder() const { return m_dir.filePath(QStringLiteral("temp")); }
    // Hidden files are listed too, so hidden leftovers also fail the empty-folder checks.
    QStringList tempFiles() const { return QDir(tempFolder()).entryList(QDir::Files | QDir::Hidden); }

    void setServerVersion(quint32 code, const QString& text1, const QString& text2)
    {
        TestVaultState::ServerVersion version;
        version.Code = qint32(code);
        version.Text1 = text1;
        version.Text2 = text2;
        // This is the version the server state reports to every version query; the tests then read
        // back how the about dialog shows it.
        m_server.State().SetVersion(version);
    }

    // The data-port commands the server saw since the last call, newest command first.
    QList<int> dataCommands()
    {
        // Waits for the data connections accepted since the previous call, so queries still in
        // flight are not missed. m_dataSeen holds the count already consumed.
        m_server.WaitForConnections(Port::Data, m_server.Accepted(Port::Data) - m_dataSeen);
        QList<int> commands;
        for (const TestVaultRecord& record : m_server.Connections(Port::Data))
            commands.append(record.Command);
        // Sorting by command number, largest first, makes the result independent of arrival order:
        // queries sent as 3002, 3005, 3004 compare equal to {3005, 3004, 3002}.
        std::sort(commands.begin(), commands.end(), std::greater<int>());
        m_dataSeen = m_server.Accepted(Port::Data);
        // Clearing the records means the next call returns only commands sent after this one.
        m_server.ClearConnections();
        return commands;
    }
    int m_dataSeen = 0;

    // Reads the Name value under the product key's Servers\Temp section. RunClientUpdate writes it
    // when given a server name.
    QString tempServerName() { return text(CKestServerAdminApp::ProductKey() + "\\Servers\\Temp", "Name"); }

    static QByteArray updaterBytes()
    {
        QByteArray bytes;
        for (int i = 0; i < 70000; ++i)
            bytes.append(char(i * 7 + i / 256));
        return bytes;
    }
};

TEST_F(ClientUpdateTest, AboutDialogOffersAnUpdateByModeAndServerVersion)
{
    // The client's own version, used as the server version in the case that must count as equal
    // and offer nothing.
    const quint32 client = GetClientVersion();
    struct Case
    {
        const char* name;
        int mode;
        quint32 server;
        unsigned int status;
        bool offered;
        int kind;
    } cases[] = {
        {"up to date, older server", 0, 12000, 485, false, -1},
        {"same version as the server", 0, client, 485, false, -1},
        {"newer server offers the minor update", 0, newerThanClient(), 730, true, 0},
        {"required update is major whatever the server", 1, 12000, 482, true, 1},
        {"update that cannot be offered", 2, newerThanClient(), 484, false, -1},
    };
    // Each case builds a fresh dialog after setting the server version and the mode, so Create
    // decides the offer from both. For example, mode 1 with the old server 12000 still offers a
    // kind-1 update, while mode 2 with a newer server offers nothing.
    for (const Case& c : cases) {
        setServerVersion(c.server, "Vault", "1.0");
        app.m_nUpdateMode = c.mode;
        kestAboutDialog about(nullptr);
        ASSERT_TRUE(about.Create()) << c.name;
        EXPECT_EQ(about.GetDlgItemText(1425), CKestServerAdminApp::LoadString(c.status)) << c.name;
        EXPECT_EQ(about.GetDlgItemAs<QPushButton>(1068)->isEnabled(), c.offered) << c.name;
        // The control with id 1424 is shown exactly when an update is offered.
        EXPECT_EQ(about.GetDlgItem(1424)->isHidden(), !c.offered) << c.name;
        EXPECT_EQ(about.m_nUpdateKind, c.kind) << c.name;
        // Not opened for update, the dialog must not carry the title string 483 that the next test
        // expects once m_bOpenForUpdate is set.
        EXPECT_EQ(about.windowTitle() == CKestServerAdminApp::LoadString(483), false) << c.name;
    }
}

TEST_F(ClientUpdateTest, AboutDialogShowsBothVersionsAndTheUpdateCaption)
{
    setServerVersion(newerThanClient(), "Vault 20.4", "20.4.0.0002");
    kestAboutDialog about(nullptr);
    // Opening for update is what switches the title to string 483.
    about.m_bOpenForUpdate = 1;
    ASSERT_TRUE(about.Create());
    EXPECT_EQ(about.windowTitle(), CKestServerAdminApp::LoadString(483));
    // The client's service-pack label is fixed, whatever its code says.
    EXPECT_EQ(about.GetDlgItemText(1012), releaseText(GetClientVersion(), "SP3.0"));
    EXPECT_EQ(about.GetDlgItemText(1013), buildText(GetClientVersion()));
    EXPECT_EQ(about.GetDlgItemText(1396), "Vault 20.4");
    EXPECT_EQ(about.GetDlgItemText(1397), "20.4.0.0002");
    // Only the newest query is sent when it answers with a build text. The fallback test below
    // covers the other queries.
    EXPECT_EQ(dataCommands(), QList<int>{3005});

    EXPECT_FALSE(SaveScreenshot(&about, "about").isEmpty());
    // The picture's white is left unpainted, its door is drawn.
    const QImage shot = about.grab().toImage();
    // Measured from the picture's corner at (25, 10): the point (31, 20) must have exactly this
    // colour, while the corner itself shows the window background.
    EXPECT_EQ(shot.pixelColor(25 + 6, 10 + 10), QColor(60, 110, 180));
    EXPECT_EQ(shot.pixelColor(25, 10), about.palette().color(QPalette::Window));
}

TEST_F(ClientUpdateTest, ServerVersionTextsFollowTheFallbackChain)
{
    const quint32 server = newerThanClient();
    struct Case
    {
        const char* name;
        QString text1; // the newest query's name, the middle one's service pack
        QList<int> failing;
        QList<int> asked;
        QString version;
    } cases[] = {
        // No build text from the newest query: the texts come from the code.
        {"newest query without build text", "SP7.1", {}, {3005}, releaseText(server, ownServicePack(server))},
        {"service pack of the middle query", "SP7.1", {3005}, {3005, 3004}, releaseText(server, "SP7.1")},
        {"oldest query alone", "", {3005, 3004}, {3005, 3004, 3002}, releaseText(server, ownServicePack(server))},
    };
    // Case two traced: 3005 fails, so 3004 is asked and its service pack "SP7.1" is shown. In case
    // three text1 is empty and both 3005 and 3004 fail, so only 3002 answers and both texts come
    // from the code.
    for (const Case& c : cases) {
        setServerVersion(server, c.text1, QString());
        // Errors injected for one case are cleared so they cannot make a later case's queries
        // fail.
        m_server.State().ClearInjectedErrors();
        for (int command : c.failing)
            m_server.State().InjectError(command, 77);
        // Called only to discard the previous case's records, so the later check sees just this
        // dialog's queries.
        dataCommands();
        app.m_nUpdateMode = 0;
        kestAboutDialog about(nullptr);
        ASSERT_TRUE(about.Create()) << c.name;
        EXPECT_EQ(about.GetDlgItemText(1396), c.version) << c.name;
        EXPECT_EQ(about.GetDlgItemText(1397), buildText(server)) << c.name;
        EXPECT_EQ(dataCommands(), c.asked) << c.name;
        // Whichever query answered, the newer server is offered.
        EXPECT_EQ(about.m_nUpdateKind, 0) << c.name;
    }
}

TEST_F(ClientUpdateTest, AServerThatCannotSayItsVersionIsNotOfferedAsTheSource)
{
    struct Case
    {
        const char* name;
        bool unreachable;
    } cases[] = {{"every query refused", false}, {"no server on the data port", true}};
    for (const Case& c : cases) {
        if (c.unreachable) {
            // Starting and then stopping a server yields a data port where nothing listens any
            // more.
            TestVaultServer gone;
            ASSERT_TRUE(gone.Start());
            const quint16 port = gone.DataPort();
            gone.Stop();
            app.m_connection.Init("127.0.0.1", m_server.RequestPort(), port, "ann", "pw", 2, 0);
        } else {
            // Every version query the dialog may try is made to fail with error 77.
            for (int command : {3005, 3004, 3002})
                m_server.State().InjectError(command, 77);
        }
        // Mode 1 offers an update even against an old server, so a disabled button here shows that
        // the failed queries block the offer.
        app.m_nUpdateMode = 1;
        kestAboutDialog about(nullptr);
        ASSERT_TRUE(about.Create()) << c.name;
        EXPECT_FALSE(about.GetDlgItemAs<QPushButton>(1068)->isEnabled()) << c.name;
        EXPECT_EQ(about.m_nUpdateKind, -1) << c.name;
        if (c.unreachable) {
            EXPECT_TRUE(about.GetDlgItemText(1396).isEmpty());
            EXPECT_TRUE(about.GetDlgItemText(1397).isEmpty());
        }
        // Without an update pending, an unanswered question is no "up to date".
        app.m_nUpdateMode = 0;
        kestAboutDialog plain(nullptr);
        ASSERT_TRUE(plain.Create()) << c.name;
        // Mode 0 with no answer shows string 792, not the 485 that the up-to-date cases of the
        // first test show.
        EXPECT_EQ(plain.GetDlgItemText(1425), CKestServerAdminApp::LoadString(792)) << c.name;
    }
}

TEST_F(ClientUpdateTest, TheUpdaterIsSavedAndShownNeverStarted)
{
    const QByteArray bytes = updaterBytes();
    m_server.State().Files().SetUpdater(bytes);
    struct Case
    {
        const char* name;
        int mode;
        quint32 server;
        QString serverName;
        const char* kindWord;
    } cases[] = {
        {"required update", 1, 12000, "127.0.0.1", "major"},
        {"newer server", 0, newerThanClient(), "127.0.0.1", "minor"},
        {"no server name leaves the settings alone", 1, 12000, QString(), "major"},
    };
    for (const Case& c : cases) {
        // asked collects the message boxes the app shows. It is cleared so each case counts only
        // its own.
        asked.clear();
        // Removing the previous case's file means the byte comparison below proves that this run
        // wrote it.
        QFile::remove(app.m_strUpdaterPath);
        // Seeds the Name value so the case without a server name can show that it was left
        // unchanged.
        putText(CKestServerAdminApp::ProductKey() + "\\Servers\\Temp", "Name", "before");
        setServerVersion(c.server, "Vault", "1.0");
        acceptUpdateWhenOffered(m_modal);
        // 0 here in every success case, against 1 in the tests below where nothing is downloaded
        // or the download fails.
        EXPECT_EQ(app.RunClientUpdate(0, c.serverName, c.mode), 0) << c.name;

        QFile saved(app.m_strUpdaterPath);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(saved.readAll(), bytes) << c.name;
        // The saved updater must have no execute bit for owner, group or others.
        EXPECT_FALSE(saved.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        // Only the updater remains in the temp folder, so no partial or extra file is left behind.
        EXPECT_EQ(tempFiles(), QStringList{"kestUpdater.exe"}) << c.name;
        EXPECT_EQ(tempServerName(), c.serverName.isEmpty() ? "before" : c.serverName) << c.name;

        ASSERT_EQ(asked.size(), 1) << c.name;
        const QString checksum =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // For the newer-server case this is the updater path followed by " zk minor Tavrin 2012";
        // the required-update cases use "major".
        const QString commandLine = app.m_strUpdaterPath + " zk " + c.kindWord + " Tavrin 2012";
        // The box text is string 790 filled with the path, the byte count 70000, the SHA-256 of
        // the bytes in lower-case hex, and the command line.
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(790).arg(
                                     app.m_strUpdaterPath, QString::number(bytes.size()), checksum, commandLine))
            << c.name;
    }
}

TEST_F(ClientUpdateTest, DecliningOrNothingOfferedDownloadsNothing)
{
    m_server.State().Files().SetUpdater("updater");
    // Mode 1 offers an update that the closed dialog declines, and mode 2 offers none. Both must
    // return 1 and leave the mode as passed.
    for (int mode : {1, 2}) {
        closeAbout(m_modal);
        EXPECT_EQ(app.RunClientUpdate(1, "127.0.0.1", mode), 1) << mode;
        EXPECT_EQ(app.m_nUpdateMode, mode);
    }
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(asked.isEmpty());
    // Command 3000 is the one the refused-download case below makes fail; it must never be sent
    // when nothing is downloaded.
    EXPECT_FALSE(dataCommands().contains(3000));
}

TEST_F(ClientUpdateTest, AFailedDownloadLeavesNoFileBehind)
{
    m_server.State().Files().SetUpdater(updaterBytes());
    const QString notDownloaded = CKestServerAdminApp::LoadString(249);
    struct Case
    {
        const char* name;
        std::function<void()> breakIt;
        QString message; // the start of the box's text
        QString detail;  // its end
    } cases[] = {
        {"cut after a part of the file",
         [this] { m_server.SetFault(Port::Data, TestVaultFault::truncateReply(8 + 30000)); },
         CKestServerAdminApp::LoadString(134).arg(40), notDownloaded},
        {"refused by the server", [this] { m_server.State().InjectError(3000, 77, 1); },
         CKestServerAdminApp::LoadString(134).arg(77), notDownloaded},
        {"temp folder missing",
         [this] { app.m_strUpdaterPath = tempFolder() + "/gone/kestBrenlow-0/kestUpdater.exe"; },
         CKestServerAdminApp::LoadString(248), CKestServerAdminApp::LoadString(248)},
        // Another local user could swap the file under a name held there.
        {"folder others can write",
         [this] {
             // The stale file at the default path is removed, since the download now targets
             // another folder.
             QFile::remove(app.m_strUpdaterPath);
             const QString shared = tempFolder() + "/shared";
             QDir().mkpath(shared);
             // 0x7777 sets every read, write and execute flag of QFileDevice, for owner, user,
             // group and others alike.
             QFile::setPermissions(shared, QFileDevice::Permissions(0x7777));
             app.m_strUpdaterPath = shared + "/kestUpdater.exe";
         },
         CKestServerAdminApp::LoadString(248), CKestServerAdminApp::LoadString(248)},
        {"folder that is a link",
         [this] {
             QFile::remove(app.m_strUpdaterPath);
             // A symbolic link back to the temp folder, so the updater path runs through a linked
             // directory.
             QFile::link(tempFolder(), tempFolder() + "/linked");
             app.m_strUpdaterPath = tempFolder() + "/linked/kestUpdater.exe";
         },
         CKestServerAdminApp::LoadString(248), CKestServerAdminApp::LoadString(248)},
    };
    for (const Case& c : cases) {
        asked.clear();
        // The default path is restored before each case, since several cases redirect it.
        app.m_strUpdaterPath = tempFolder() + QStringLiteral("/kestUpdater.exe");
        // An updater of an earlier run must not pass for this one.
        QFile stale(app.m_strUpdaterPath);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        m_modal.answerNext<kestAboutDialog>([&c](kestAboutDialog* about) {
            // The version queries are done; only the download meets the fault.
            c.breakIt();
            about->GetDlgItemAs<QPushButton>(1068)->click();
        });
        // 1 for every failure. The fault is cleared straight after so the next case talks to a
        // server without it.
        EXPECT_EQ(app.RunClientUpdate(1, "127.0.0.1", 1), 1) << c.name;
        m_server.ClearFaults();
        ASSERT_EQ(asked.size(), 1) << c.name;
        // Checked at both ends of the text. A refused download starts with string 134 filled with
        // the injected code 77 and ends with string 249.
        EXPECT_TRUE(asked[0].text.startsWith(c.message)) << c.name;
        EXPECT_TRUE(asked[0].text.endsWith(c.detail)) << c.name;
        // Skipped when the folder named by the updater path does not exist, as in the
        // missing-folder case.
        if (!QFileInfo(app.m_strUpdaterPath).dir().exists())
            continue;
        // Both the stale file and any partial download must be gone. The listing is printed on
        // failure.
        EXPECT_TRUE(tempFiles().isEmpty()) << c.name << ": " << tempFiles().join(", ").toStdString();
    }
}

TEST_F(ClientUpdateTest, AboutBoxEndsTheRunningWindowOnlyWhenAnUpdateWasSaved)
{
    m_server.State().Files().SetUpdater("updater");
    struct Case
    {
        int mode;
        int result;
    } cases[] = {{1, IDCANCEL}, {0, 5}};
    for (const Case& c : cases) {
        app.m_nUpdateMode = c.mode;
        // A modal window standing for the running one. DoModal below blocks until something ends
        // it.
        CDialog running(146);
        // whenUp runs the body once the window is shown, inside its modal loop.
        m_modal.whenUp(running, [&] {
            acceptUpdateWhenOffered(m_modal);
            app.ShowAboutBox();
            // Without an update the window stays until it is closed: ended
            // after whatever the about box left to end it.
            QTimer::singleShot(0, &running, [&running] {
                // The zero-delay timer runs after the events the about box queued. The visibility
                // check keeps it from overriding an end that has already happened.
                if (running.isVisible())
                    running.EndDialog(5);
            });
        });
        EXPECT_EQ(running.DoModal(), c.result) << c.mode;
    }
}

// The updater's bytes keep coming, never a pause as long as a wait's slice:
// the download still runs behind the contacting window, whose Cancel ends it
// at the poll that sees it, with no box and nothing left in the folder.
TEST_F(ClientUpdateTest, TheDownloadRunsBehindTheContactingWindowWhoseCancelEndsIt)
{
    DrippingUpdater script;
    // std::ref makes the peer run this very script object, so its counters can be read afterwards.
    LoopbackPeer peer(std::ref(script));
    // Only the data port goes to the dripping peer; requests still go to m_server.
    ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), peer.Port(), "ann", "pw", 2, 0));
    bool cancelled = false;
    bool cancelOffered = false;
    quint64 transfersAtCancel = 0;
    QTimer watch;
    watch.setInterval(20);
    // Polls every 20 ms for the contacting window. The cancelled flag means Cancel is clicked at
    // most once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        kestContactingServerDialog* window = app.GetRequestWait()->Window();
        if (cancelled || !window || !window->isVisible())
            return;
        auto* cancel = window->GetDlgItemAs<QPushButton>(IDCANCEL);
        cancelOffered = cancel->isVisible() && cancel->isEnabled();
        cancelled = true;
        // The transfer count at the moment of the click, compared after the download returns to
        // show that no byte moved later.
        transfersAtCancel = Socket::ThreadTransfers();
        cancel->click();
    });
    watch.start();
    // Clears any earlier failure so LastExchangeFailure below reports this download.
    Socket::ClearExchangeFailure();
    // Returns 1 once the cancel has ended the download; the watch timer's click happens during
    // this call.
    EXPECT_EQ(app.SaveClientUpdater("127.0.0.1", 1), 1);
    const quint64 transfersAfter = Socket::ThreadTransfers();
    watch.stop();
    ASSERT_TRUE(cancelled) << "the window never came up during the download";
    EXPECT_TRUE(cancelOffered);
    EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::Cancelled);
    // The poll that took the Cancel ended the download: no byte moved after it.
    EXPECT_EQ(transfersAfter, transfersAtCancel);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(", ").toStdString();
    // Waits for the peer to finish its one connection before its counters are read.
    ASSERT_TRUE(peer.WaitHandled(1));
    EXPECT_TRUE(script.clientLeft.load());
    // Fewer than 3000 pieces sent shows that the client hung up before the file was complete.
    EXPECT_LT(script.sent.load(), DrippingUpdater::kPieces);
    // The wait's tidy-up runs from the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.GetRequestWait()->Window(), nullptr);
}
