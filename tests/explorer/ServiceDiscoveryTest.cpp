// The local network's computers as the service discovery daemon announces
// them, asked of a stand-in daemon on a private bus.
#include "app/AppFixture.h"
#include "app/Screenshot.h"
#include "explorer/CNetDlg.h"
#include "explorer/kestHostName.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <future>

namespace {

constexpr char kDaemonName[] = "org.freedesktop.Avahi";
constexpr char kBrowserInterface[] = "org.freedesktop.Avahi.ServiceBrowser";
constexpr unsigned int kNoDiscoveryNote = 505;

// What a browser of one service type announces: its names, then the signals
// that end its first round (none: it never says it is done). At once, before
// the answer that tells the caller the browser's path, as the real daemon may;
// or that long after it.
struct Announcement
{
    QStringList names;
    QStringList endings = {QStringLiteral("AllForNow")};
    int afterMs = -1;
};

// The daemon's server object, as much of it as browsing needs. It answers on
// the test's thread, which the level's worker leaves free.
class FakeAvahiServer : public QDBusVirtualObject
{
public:
    QMap<QString, Announcement> announcements;
    // "type domain interface protocol flags" of each browser asked for.
    QStringList asked;
    // Run once a browser is made, before its path is answered.
    std::function<void()> beforeAnswer;

    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.path() != QLatin1String("/") || message.member() != QLatin1String("ServiceBrowserNew"))
            return false;
        // The real method takes exactly these; anything else is refused.
        if (message.interface() != QLatin1String("org.freedesktop.Avahi.Server") ||
            message.signature() != QLatin1String("iissu")) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, message.signature()));
            return true;
        }
        const QList<QVariant> args = message.arguments();
        const QString type = args.at(2).toString();
        asked << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(type, args.at(3).toString())
                     .arg(args.at(0).toInt())
                     .arg(args.at(1).toInt())
                     .arg(args.at(4).toUInt());
        const QString path = QStringLiteral("/Client1/ServiceBrowser%1").arg(asked.size());
        const Announcement announcement = announcements.value(type);
        const auto announce = [bus = connection, type, path, announcement] {
            const auto say = [&bus](const QString& from, const QString& member, const QVariantList& values) {
                QDBusMessage signal =
                    QDBusMessage::createSignal(from, QLatin1String(kBrowserInterface), member);
                signal.setArguments(values);
                bus.send(signal);
            };
            const auto itemNew = [&say, &type](const QString& from, const QString& name) {
                say(from, QStringLiteral("ItemNew"),
                    {2, 0, name, type, QStringLiteral("local"), QVariant::fromValue(0u)});
            };
            // Another client's browser: everyone subscribed on every path hears it.
            itemNew(QStringLiteral("/Client9/ServiceBrowser1"), QStringLiteral("stranger"));
            for (const QString& name : announcement.names)
                itemNew(path, name);
            for (const QString& ending : announcement.endings)
                say(path, ending,
                    ending == QLatin1String("Failure") ? QVariantList{QStringLiteral("Too many objects")}
                                                       : QVariantList());
        };
        if (announcement.afterMs < 0)
            announce();
        if (beforeAnswer)
            beforeAnswer();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        if (announcement.afterMs >= 0)
            QTimer::singleShot(announcement.afterMs, this, announce);
        return true;
    }
};

class ServiceDiscoveryTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
        ResourceSet::SetCurrentRoot(MainResourceRoot());
        const QString why = m_bus.Start();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_enumerator.m_busAddress = QString::fromUtf8(m_bus.Address());
        m_enumerator.m_discoveryMs = 5000;
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-avahi"));
        SetNetworkEnumerator(nullptr);
        AppTest::TearDown();
    }
    // The stand-in daemon on the private bus, with its name.
    void StartDaemon()
    {
        QDBusConnection daemon =
            QDBusConnection::connectToBus(m_enumerator.m_busAddress, QStringLiteral("fake-avahi"));
        ASSERT_TRUE(daemon.isConnected());
        ASSERT_TRUE(daemon.registerVirtualObject(QStringLiteral("/"), &m_server, QDBusConnection::SubPath));
        ASSERT_TRUE(daemon.registerService(QLatin1String(kDaemonName)));
    }
    // The level asked as the dialog asks it: on a worker, while this thread
    // goes on with its events.
    QList<kestNetResource> Discover(QString* note)
    {
        kestNetResource level;
        level.provider = QLatin1String(kestLocalNetworkEnumerator::kServiceDiscoveryProvider);
        std::future<QList<kestNetResource>> found = std::async(
            std::launch::async, [this, &level, note] { return m_enumerator.Enumerate(&level, note); });
        while (found.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return found.get();
    }
    static QStringList Names(const QList<kestNetResource>& level)
    {
        QStringList names;
        for (const kestNetResource& resource : level) {
            EXPECT_EQ(resource.displayType, RESOURCEDISPLAYTYPE_SERVER);
            names << resource.remoteName;
        }
        return names;
    }

    PrivateBus m_bus;
    FakeAvahiServer m_server;
    kestLocalNetworkEnumerator m_enumerator;
};

TEST_F(ServiceDiscoveryTest, AnnouncedComputersAreListedOnceByTheirNames)
{
    m_server.announcements[QStringLiteral("_smb._tcp")] = {
        {"Alpha", "plans-server", "alpha", "Büro & Lager", "Files/Plans", "back\\slash"},
        // One that fails after saying it is done still counts once, and
        // before the other has announced anything.
        {"AllForNow", "Failure"}};
    m_server.announcements[QStringLiteral("_workstation._tcp")] = {
        {"alpha [00:11:22:33:44:55]", "zeta [00:11:22:33:44:66]", "ZETA [00:11:22:33:44:66]",
         " [00:11:22:33:44:77]", "odd[1]"},
        {"AllForNow"},
        50};
    StartDaemon();
    // Far beyond what the listening takes when every browser says it is done.
    m_enumerator.m_discoveryMs = 60000;
    QString note;
    QElapsedTimer clock;
    clock.start();
    const QList<kestNetResource> found = Discover(&note);
    EXPECT_LT(clock.elapsed(), 30000) << "every browser said it was done";
    EXPECT_EQ(Names(found), QStringList({"//Alpha", "//plans-server", "//zeta"}));
    EXPECT_EQ(found.value(0).provider, QLatin1String(kestLocalNetworkEnumerator::kServiceDiscoveryProvider));
    // "Büro & Lager", the two paths, the workstation without a name and "odd[1]".
    EXPECT_EQ(note, CKestServerAdminApp::LoadString(9407).arg(5));
    EXPECT_EQ(m_server.asked, QStringList({"_smb._tcp local -1 -1 0", "_workstation._tcp local -1 -1 0"}));
}

// Anyone on the local network may announce any text. A name is listed
// exactly when the name check takes it, so what the user picks is never
// refused: a name that would show the user another name than the one chosen
// (a line break, a mark turning the text around, a character not shown as
// itself), or that cannot reach a computer, is left out and counted; the
// computers beside it are listed.
TEST_F(ServiceDiscoveryTest, OnlyNamesTheCheckTakesAreListedAndTheOthersCounted)
{
    const QString longest = QString(kestHostName::kMaxLabel, QLatin1Char('n'));
    const QString umlauts(32, QChar(0x00FC));
    m_server.announcements[QStringLiteral("_smb._tcp")] = {
        {QStringLiteral("two\nlines"), QString::fromUtf16(u"invoice\u202Efdp.exe"),
         QString::fromUtf16(u"zero\u200Bwidth"), longest + QLatin1Char('n'), umlauts,
         QStringLiteral("plans-server"), longest, QString::fromUtf16(u"B\u00FCro & Lager"),
         QStringLiteral("Bob's Laptop"), QString(100000, QLatin1Char('x'))},
        {"AllForNow"}};
    m_server.announcements[QStringLiteral("_workstation._tcp")] = {
        {QStringLiteral("desk") + QChar(7) + QStringLiteral(" [00:11:22:33:44:55]"), QStringLiteral("mid [00:11:22:33:44:66]")},
        {"AllForNow"}};
    StartDaemon();
    m_enumerator.m_discoveryMs = 60000;
    QString note;
    const QStringList listed = Names(Discover(&note));
    EXPECT_EQ(listed, QStringList({"//" + umlauts, "//plans-server", "//" + longest, "//mid"}));
    for (const QString& name : listed)
        EXPECT_TRUE(kestHostName::IsValid(name.mid(2))) << name.toStdString();
    EXPECT_EQ(note, CKestServerAdminApp::LoadString(9407).arg(8));
}

TEST(AnnouncedNamesTest, ANameIsListedOnceExactlyWhenTheCheckTakesItUpToTheLimit)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QString deseret = QString::fromUcs4(U"\U00010428\U00010429");
    const struct
    {
        const char* what;
        QStringList announced;
        QStringList listed;
        int refused;
    } cases[] = {
        {"a workstation's address", {"desk [00:11:22:33:44:55]", " [00:11:22:33:44:66]"}, {"desk"}, 1},
        {"each once in any case", {"Nas", "NAS", "nas [00:11:22:33:44:55]"}, {"Nas"}, 0},
        {"a path's separators", {"Files/Plans", "back\\slash", "plain"}, {"plain"}, 2},
        {"a NUL", {QStringLiteral("nul") + QChar(0) + QStringLiteral("byte")}, {}, 1},
        {"a tab inside", {"tab\tinside"}, {}, 1},
        {"spaces around", {"  padded  "}, {"padded"}, 0},
        {"a personal name", {"Bob's Laptop", "Bob's Laptop", "bobs-laptop"}, {"bobs-laptop"}, 1},
        {"an ideographic space", {QString::fromUtf16(u"desk\u3000two")}, {}, 1},
        {"a slash drawn over a letter", {QString::fromUtf16(u"plans\u0338server")}, {}, 1},
        {"an international name", {QString::fromUtf16(u"b\u00FCro")}, {QString::fromUtf16(u"b\u00FCro")}, 0},
        {"letters beyond the first plane", {"desk" + deseret}, {"desk" + deseret}, 0},
        {"half of a pair", {QStringLiteral("half") + high, QStringLiteral("half") + low + high}, {}, 2},
        {"a private character", {QString::fromUtf16(u"priv\uE000ate")}, {}, 1},
        {"a label too long", {QString(64, QLatin1Char('x'))}, {}, 1},
        {"a huge name, twice",
         {QString(1 << 20, QLatin1Char('x')), QString(1 << 20, QLatin1Char('x'))},
         {},
         1},
    };
    for (const auto& c : cases) {
        int refused = -1;
        int leftOut = -1;
        EXPECT_EQ(kestHostName::FromAnnouncements(c.announced, 10, &refused, &leftOut), c.listed) << c.what;
        EXPECT_EQ(refused, c.refused) << c.what;
        EXPECT_EQ(leftOut, 0) << c.what;
    }
    int refused = -1;
    int leftOut = -1;
    EXPECT_EQ(kestHostName::FromAnnouncements({"a", "A", "b", "no name", "c", "d"}, 2, &refused, &leftOut),
              QStringList({"a", "b"}));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(leftOut, 2);
}

// A flood lists at most the limit and says what it left out: the computers
// past the limit by their number, and that names were not heard at all once
// more were announced than are kept.
TEST_F(ServiceDiscoveryTest, AFloodOfAnnouncedNamesListsAtMostTheLimitAndSaysSo)
{
    const int limit = kestLocalNetworkEnumerator::kMaxDiscoveredHosts;
    const int kept = kestLocalNetworkEnumerator::kMaxAnnouncedNames;
    struct Case
    {
        const char* what;
        int computers;
        bool twice;
        QString note;
    };
    const Case cases[] = {
        // Each computer twice, once in capitals.
        {"past the limit", limit + 100, true, CKestServerAdminApp::LoadString(9600).arg(100).arg(limit)},
        {"past what is heard", kept + 50, false,
         CKestServerAdminApp::LoadString(9600).arg(kept - limit).arg(limit) + " " +
             CKestServerAdminApp::LoadString(9408).arg(kept)},
    };
    // The flood takes a busy machine long to carry: the listening ends when
    // both browsers have said they are done, long before this limit.
    m_enumerator.m_discoveryMs = 60000;
    StartDaemon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList names;
        for (int i = 0; i < c.computers; ++i) {
            names << QStringLiteral("host%1").arg(i);
            if (c.twice)
                names << QStringLiteral("HOST%1").arg(i);
        }
        m_server.announcements[QStringLiteral("_smb._tcp")] = {names};
        m_server.announcements[QStringLiteral("_workstation._tcp")] = {{}};
        QString note;
        const QStringList found = Names(Discover(&note));
        ASSERT_EQ(found.size(), limit);
        EXPECT_EQ(found.first(), QStringLiteral("//host0"));
        EXPECT_EQ(found.last(), QStringLiteral("//host%1").arg(limit - 1));
        EXPECT_EQ(note, c.note);
    }
}

TEST_F(ServiceDiscoveryTest, ABrowserThatFailsOrNeverFinishesEndsTheListening)
{
    struct Case
    {
        const char* what;
        QStringList workstationEndings;
        int discoveryMs;
    };
    StartDaemon();
    for (const Case& c : {Case{"fails", {"Failure"}, 60000}, Case{"never finishes", {}, 200}}) {
        SCOPED_TRACE(c.what);
        m_server.announcements[QStringLiteral("_smb._tcp")] = {{"nas"}};
        m_server.announcements[QStringLiteral("_workstation._tcp")] = {{"desk [00:11:22:33:44:55]"},
                                                                       c.workstationEndings};
        // The browsers are asked for under a limit no busy machine reaches;
        // the case's limit holds from the moment both exist, so it is the
        // listening alone that it ends.
        m_enumerator.m_discoveryMs = 60000;
        const qsizetype browsersBefore = m_server.asked.size();
        m_server.beforeAnswer = [&] {
            if (m_server.asked.size() == browsersBefore + 2)
                m_enumerator.m_discoveryMs = c.discoveryMs;
        };
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Names(Discover(nullptr)), QStringList({"//nas", "//desk"}));
        // Ended by the failure or the limit, not the failing case's minute.
        EXPECT_LT(clock.elapsed(), 30000);
        m_server.beforeAnswer = nullptr;
    }
}

TEST_F(ServiceDiscoveryTest, WithoutTheDaemonTheLevelIsEmptyAndSaysWhy)
{
    const QString expected = ResourceSet::LoadString(UiUtilResourceRoot(), kNoDiscoveryNote);
    ASSERT_FALSE(expected.isEmpty());
    // A bus without the daemon, then no bus at all.
    for (const QString& address : {m_enumerator.m_busAddress, QStringLiteral("unix:path=/nonexistent/bus")}) {
        SCOPED_TRACE(address.toStdString());
        m_enumerator.m_busAddress = address;
        QString note;
        EXPECT_TRUE(Discover(&note).isEmpty());
        EXPECT_EQ(note, expected);
    }
}

TEST_F(ServiceDiscoveryTest, TheDialogListsTheLocalNetworkSortedAndAnswersTheChosenComputer)
{
    m_server.announcements[QStringLiteral("_smb._tcp")] = {{"zeta", "plans-server"}};
    m_server.announcements[QStringLiteral("_workstation._tcp")] = {
        {"Alpha [00:11:22:33:44:55]", "mid [00:11:22:33:44:66]", "Bob's Laptop [00:11:22:33:44:77]"}};
    StartDaemon();
    auto enumerator = std::make_shared<kestLocalNetworkEnumerator>();
    enumerator->m_busAddress = m_enumerator.m_busAddress;
    enumerator->m_mountTablePath = m_dir.filePath(QStringLiteral("no-mounts"));
    SetNetworkEnumerator(enumerator);

    struct Case
    {
        bool daemon;
        QStringList labels;
        int chosen;
        QString name;
        const char* screenshot;
    };
    const QString noDiscovery = ResourceSet::LoadString(UiUtilResourceRoot(), kNoDiscoveryNote);
    for (const Case& c :
         // The one name no computer can be reached by is counted below the others.
         {Case{true,
               {"Alpha", "mid", "plans-server", "zeta", CKestServerAdminApp::LoadString(9407).arg(1)},
               2,
               "plans-server",
               "network_dialog_discovered"},
          // The daemon gone, the level says why it is empty.
          Case{false, {noDiscovery}, 0, QString(), "network_dialog_no_discovery"}}) {
        SCOPED_TRACE(c.screenshot);
        if (!c.daemon) {
            ASSERT_TRUE(
                QDBusConnection(QStringLiteral("fake-avahi")).unregisterService(QLatin1String(kDaemonName)));
        }
        CNetDlg dialog;
        ASSERT_TRUE(dialog.Create());
        dialog.show();
        const QList<QTreeWidgetItem*> found = dialog.Tree().GetTree()->findItems(
            ResourceSet::LoadString(UiUtilResourceRoot(), 504), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTreeWidgetItem* network = found.first();
        network->setExpanded(true);
        QStringList labels;
        for (int i = 0; i < network->childCount(); ++i)
            labels << network->child(i)->text(0);
        EXPECT_EQ(labels, c.labels);
        dialog.Tree().GetTree()->setCurrentItem(network->child(c.chosen));
        EXPECT_EQ(dialog.GetChosenName(), c.name);
        SaveScreenshot(&dialog, QLatin1String(c.screenshot));
    }
}

} // namespace
