// Opening a file whose type has no program: the desktop portal's chooser
// where a portal runs (a stand-in on a private bus here), else a plain word.
#include "LocalTreeFixture.h"

#include "platform/ui/DesktopOpener.h"
#include "support/DesktopAssociations.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QMimeDatabase>
#include <QThread>

#include <mutex>

namespace {

// The portal's OpenURI object, as much as opening a file needs. It answers
// on a thread of its own: the caller blocks while it waits for the answer.
class FakePortal : public QDBusVirtualObject
{
public:
    struct Asked
    {
        QString signature;
        QString file; // what the handed descriptor is open on
        QVariant ask;
    };
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(DesktopOpener::kOpenUriInterface) ||
            message.member() != QLatin1String("OpenFile"))
            return false;
        Asked asked;
        asked.signature = message.signature();
        const QList<QVariant> args = message.arguments();
        if (args.size() == 3) {
            const auto fd = args.at(1).value<QDBusUnixFileDescriptor>();
            asked.file = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd.fileDescriptor())).symLinkTarget();
            asked.ask = qdbus_cast<QVariantMap>(args.at(2)).value(QStringLiteral("ask"));
        }
        {
            std::lock_guard guard(lock);
            calls << asked;
        }
        connection.send(message.createReply(
            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t")))));
        return true;
    }
    QList<Asked> Calls()
    {
        std::lock_guard guard(lock);
        return calls;
    }

private:
    std::mutex lock;
    QList<Asked> calls;
};

class OpenWithChooserTest : public LocalTreeFixture
{
protected:
    void SetUp() override
    {
        LocalTreeFixture::SetUp();
        m_oldLauncher = DesktopOpener::SetLauncher([this](const QString& path) {
            m_launched << path;
            return true;
        });
        m_desktop.SetViewer({QStringLiteral("text/plain")});
        const QString why = m_bus.Start();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        DesktopOpener::SetSessionBusAddress(QString::fromUtf8(m_bus.Address()));
    }
    void TearDown() override
    {
        DesktopOpener::SetSessionBusAddress(QString());
        DesktopOpener::SetLauncher(m_oldLauncher);
        if (m_portalThread.isRunning()) {
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
            m_portalThread.quit();
            m_portalThread.wait();
        }
        LocalTreeFixture::TearDown();
    }
    void StartPortal()
    {
        m_portalThread.start();
        m_portal.moveToThread(&m_portalThread);
        QDBusConnection portal =
            QDBusConnection::connectToBus(QString::fromUtf8(m_bus.Address()), QStringLiteral("fake-portal"));
        ASSERT_TRUE(portal.isConnected());
        ASSERT_TRUE(portal.registerVirtualObject(QLatin1String(DesktopOpener::kPortalPath), &m_portal));
        ASSERT_TRUE(portal.registerService(QLatin1String(DesktopOpener::kPortalService)));
    }

    DesktopAssociations m_desktop;
    PrivateBus m_bus;
    FakePortal m_portal;
    QThread m_portalThread;
    DesktopOpener::Launcher m_oldLauncher;
    QStringList m_launched;
};

TEST_F(OpenWithChooserTest, ATypeWithoutAProgramSaysSoWhereNoPortalRuns)
{
    MakeFile("default/notes.txt", "notes");
    MakeFile("default/bracket.tvrprt", QByteArray("\0\x01part", 6));
    // A type with a program goes to it; one without is refused with a word.
    EXPECT_TRUE(Cmds()->OpenFile(Path("default/notes.txt"), 0));
    EXPECT_EQ(m_launched, QStringList({Path("default/notes.txt")}));
    EXPECT_FALSE(Cmds()->OpenFile(Path("default/bracket.tvrprt"), 0));
    const QString part = Path("default/bracket.tvrprt");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(part);
    EXPECT_EQ(Asked(), QStringList({Str(9404).arg(part, type.comment().isEmpty() ? type.name() : type.comment())}));
    EXPECT_EQ(m_launched.size(), 1);
}

TEST_F(OpenWithChooserTest, ATypeWithoutAProgramOffersThePortalsChooser)
{
    StartPortal();
    MakeFile("default/bracket.tvrprt", QByteArray("\0\x01part", 6));
    MakeFile("default/setup.sh", "#!/bin/sh\n");
    EXPECT_TRUE(Cmds()->OpenFile(Path("default/bracket.tvrprt"), 0));
    EXPECT_TRUE(Asked().isEmpty());
    const QList<FakePortal::Asked> calls = m_portal.Calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().signature, QStringLiteral("sha{sv}"));
    EXPECT_EQ(calls.first().file, Path("default/bracket.tvrprt"));
    EXPECT_EQ(calls.first().ask, QVariant(true));
    EXPECT_TRUE(m_launched.isEmpty());

    // A script is refused before anyone is asked to choose a program for it.
    EXPECT_FALSE(Cmds()->OpenFile(Path("default/setup.sh"), 0));
    EXPECT_EQ(Asked(), QStringList({Str(374).arg(Path("default/setup.sh"))}));
    EXPECT_EQ(m_portal.Calls().size(), 1);
}

TEST_F(OpenWithChooserTest, ProgramsInstallersAndShortcutsAreRefusedByNameContentAndExecuteBits)
{
    // Every one would reach a program set for its name's or its content's type.
    const QByteArray elf = QByteArray("\x7f"
                                      "ELF\x02\x01\x01",
                                      7) +
                           QByteArray(64, '\0');
    const struct
    {
        const char* name;
        QByteArray content;
        bool executable;
    } cases[] = {
        {"readme.txt", elf, false},                    // a program by its content
        {"notes2.txt", "#!/bin/sh\necho hi\n", false}, // a script by its content
        {"plain.txt", "echo hi\n", true},              // run by its execute bits
        {"setup.msi", QByteArray(16, '\0'), false},    // installers and shortcuts
        {"Update.MSP", QByteArray(16, '\0'), false},
        {"app.msix", QByteArray(16, '\0'), false},
        {"tool.lnk", QByteArray(16, '\0'), false},
        {"site.url", "[InternetShortcut]\nURL=file:///bin/sh\n", false},
        {"package.deb", "!<arch>\n", false},
    };
    for (const auto& c : cases) {
        const QString path = Path(QStringLiteral("default/") + QLatin1String(c.name));
        MakeFile(QStringLiteral("default/") + QLatin1String(c.name), c.content);
        if (c.executable) {
            ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeUser));
        }
        asked.clear();
        EXPECT_FALSE(Cmds()->OpenFile(path, 0)) << c.name;
        EXPECT_EQ(Asked(), QStringList({Str(374).arg(path)})) << c.name;
    }
    EXPECT_TRUE(m_launched.isEmpty());

    // A document of the same type, not executable, still opens.
    MakeFile("default/notes.txt", "notes");
    EXPECT_TRUE(Cmds()->OpenFile(Path("default/notes.txt"), 0));
    EXPECT_EQ(m_launched, QStringList({Path("default/notes.txt")}));
}

} // namespace
