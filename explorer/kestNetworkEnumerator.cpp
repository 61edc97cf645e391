/*
 * Fills the browse dialog's levels. The top level holds two containers, one for each provider.
 * Below the mounts container, hosts are read from the mount table; below the discovery container,
 * they are gathered from the Avahi daemon over D-Bus. Every server record carries the provider of
 * its level, and whatever a level left out is told in one note, its parts joined by spaces. The
 * enumerator in use is made on first use and can be replaced under a mutex; discovery opens a
 * named bus connection for each call and drops it at the end.
 */
#include "explorer/kestNetworkEnumerator.h"

#include "app/ResourceLibrary.h"
#include "explorer/kestHostName.h"
#include "explorer/kestMountTable.h"
#include "platform/ResourceSet.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <initializer_list>
#include <mutex>

namespace {

// Resource string ids: the labels of the two top containers, and the notes that tell why a level
// is empty or what it left out.
enum : unsigned int
{
    kMountsLabel = 503,
    kDiscoveryLabel = 504,
    kNoDiscoveryNote = 505,
    kRefusedHostsNote = 9405,
    kMountTableCutNote = 9406,
    kUnusableNamesNote = 9407,
    kAnnouncementsCutNote = 9408,
    kLeftOutHostsNote = 9600,
};

constexpr char kAvahiService[] = "org.freedesktop.Avahi";
constexpr char kAvahiBrowser[] = "org.freedesktop.Avahi.ServiceBrowser";

// Guards the installed pointer. That pointer lives in a function-local static, so it exists on
// first use whatever order the statics start in.
std::mutex g_enumeratorMutex;
std::shared_ptr<kestNetworkEnumerator>& installed()
{
    static std::shared_ptr<kestNetworkEnumerator> enumerator;
    return enumerator;
}

// A note on what a level left out: the string with its numbers in turn.
QString noteText(unsigned int id, std::initializer_list<qint64> numbers)
{
    // Each QString::arg fills the lowest-numbered placeholder still left, so the numbers go in the
    // order given; {leftOut, hosts.size()} tells the count left out before the count shown.
    QString text = ResourceSet::LoadString(MainResourceRoot(), id);
    for (const qint64 number : numbers)
        text = text.arg(number);
    return text;
}

void setNote(QString* note, const QStringList& notes)
{
    // A null note, or no notes at all, leaves the caller's note as it was.
    if (note && !notes.isEmpty())
        *note = notes.join(QLatin1Char(' '));
}

kestNetResource server(const QString& host, const QString& provider)
{
    kestNetResource resource;
    resource.displayType = RESOURCEDISPLAYTYPE_SERVER;
    // A host "nas" becomes the remote name "//nas".
    resource.remoteName = QStringLiteral("//") + host;
    resource.provider = provider;
    return resource;
}

// Collects the names the Avahi browsers announce until each has said all is
// told or has failed.
class AvahiListener : public QObject
{
    Q_OBJECT
public:
    // The longest name a computer can have, with room for a workstation's
    // address after it. A longer announcement is kept cut to one character
    // more: still too long to be taken, and no larger than that.
    static constexpr qsizetype kMaxNameLength = 4 * kestHostName::kMaxLength + 32;

    // The paths of the browsers this call made. Signals from any other browser on the connection
    // are dropped.
    QSet<QString> paths;
    // Each name once, in the order it was first heard.
    QStringList hosts;
    // Names came after the list was full.
    bool full = false;
    // Ends when every browser has reported, or when the discovery timer fires.
    QEventLoop loop;

public Q_SLOTS:
    void itemNew(const QDBusMessage& message)
    {
        if (!paths.contains(message.path()))
            return;
        const QList<QVariant> args = message.arguments();
        // interface, protocol, name, type, domain, flags
        if (args.size() < 3)
            return;
        // The name is cut before it is kept, so an endless announcement costs no more than
        // kMaxNameLength + 1 characters. The case-folded key makes "NAS" and "nas" one name.
        const QString name = args.at(2).toString().left(kMaxNameLength + 1);
        // Every service is announced once per link and protocol.
        if (m_seen.contains(name.toCaseFolded()))
            return;
        // This comes after the duplicate check, so repeats of a name already kept never set full.
        if (hosts.size() >= kestLocalNetworkEnumerator::kMaxAnnouncedNames) {
            full = true;
            return;
        }
        m_seen.insert(name.toCaseFolded());
        hosts << name;
    }
    // A browser that fails after saying all is told counts once.
    void finished(const QDBusMessage& message)
    {
        if (paths.contains(message.path()))
            m_finished << message.path();
        // QSet::contains with a set asks for all of its members: the loop ends only once every
        // browser path has reported. While there are no paths yet, nothing ends it.
        if (!paths.isEmpty() && m_finished.contains(paths))
            loop.quit();
    }

private:
    QSet<QString> m_finished;
    QSet<QString> m_seen; // the names listed, case folded
};

} // namespace

// Made under the lock, and made again after an empty pointer was installed. The caller's copy
// keeps the enumerator alive even if another is installed meanwhile.
std::shared_ptr<kestNetworkEnumerator> GetNetworkEnumerator()
{
    std::lock_guard lock(g_enumeratorMutex);
    if (!installed())
        installed() = std::make_shared<kestLocalNetworkEnumerator>();
    return installed();
}

void SetNetworkEnumerator(std::shared_ptr<kestNetworkEnumerator> enumerator)
{
    std::lock_guard lock(g_enumeratorMutex);
    installed() = std::move(enumerator);
}

QStringList kestLocalNetworkEnumerator::MountedHosts(const QByteArray& mountTable, int* refused, int* leftOut)
{
    return kestMountTable::Hosts(mountTable, refused, leftOut);
}

// The top level and the mounts level need no network. Only the discovery level goes to a worker.
bool kestLocalNetworkEnumerator::IsLocalLevel(const kestNetResource* parent) const
{
    return !parent || parent->provider == QLatin1String(kMountsProvider);
}

QList<kestNetResource> kestLocalNetworkEnumerator::Enumerate(const kestNetResource* parent, QString* note)
{
    QList<kestNetResource> level;
    if (!parent) {
        for (const auto& [label, provider] : {std::pair{kMountsLabel, kMountsProvider},
                                              std::pair{kDiscoveryLabel, kServiceDiscoveryProvider}}) {
            kestNetResource network;
            network.displayType = RESOURCEDISPLAYTYPE_NETWORK;
            network.usage = RESOURCEUSAGE_CONTAINER;
            network.remoteName = ResourceSet::LoadString(UiUtilResourceRoot(), label);
            network.provider = QLatin1String(provider);
            level << network;
        }
        return level;
    }
    if (parent->provider == QLatin1String(kMountsProvider)) {
        bool cut = false;
        int refused = 0;
        int leftOut = 0;
        const QStringList hosts =
            MountedHosts(kestMountTable::Read(m_mountTablePath, &cut), &refused, &leftOut);
        level.reserve(hosts.size());
        for (const QString& host : hosts)
            level << server(host, parent->provider);
        QStringList notes;
        if (refused > 0)
            notes << noteText(kRefusedHostsNote, {refused});
        if (leftOut > 0)
            notes << noteText(kLeftOutHostsNote, {leftOut, hosts.size()});
        if (cut)
            notes << noteText(kMountTableCutNote, {kestMountTable::kMaxBytes >> 20});
        setNote(note, notes);
        return level;
    }
    if (parent->provider == QLatin1String(kServiceDiscoveryProvider))
        return discoveredHosts(note);
    // Any other provider gets an empty level and no note.
    return level;
}

QList<kestNetResource> kestLocalNetworkEnumerator::discoveredHosts(QString* note) const
{
    QList<kestNetResource> level;
    // A connection of this call's own: the worker has no other, and a worker
    // left behind by a dialog's time limit may still be using an earlier one.
    static std::atomic<unsigned int> calls{0};
    // Each call gets a name of its own, such as kest-netbrowse-3. The counter is atomic because
    // workers may call at the same time.
    const QString name = QStringLiteral("kest-netbrowse-%1").arg(++calls);
    {
        // An empty address means the system bus.
        QDBusConnection bus = m_busAddress.isEmpty()
                                  ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                  : QDBusConnection::connectToBus(m_busAddress, name);
        const bool daemon = bus.isConnected() && bus.interface() &&
                            bus.interface()->isServiceRegistered(QLatin1String(kAvahiService)).value();
        if (!daemon) {
            if (note)
                *note = ResourceSet::LoadString(UiUtilResourceRoot(), kNoDiscoveryNote);
        } else {
            AvahiListener listener;
            // Subscribed on every path before the browsers exist: the daemon
            // starts announcing before it answers with a browser's path.
            const auto subscribe = [&bus, &listener](const char* signal, const char* slot) {
                bus.connect(QLatin1String(kAvahiService), QString(), QLatin1String(kAvahiBrowser),
                            QLatin1String(signal), &listener, slot);
            };
            subscribe("ItemNew", SLOT(itemNew(QDBusMessage)));
            subscribe("AllForNow", SLOT(finished(QDBusMessage)));
            subscribe("Failure", SLOT(finished(QDBusMessage)));
            // One browser is made for each service type. A call that fails or times out just
            // leaves that type unbrowsed.
            for (const char* type : {"_smb._tcp", "_workstation._tcp"}) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    QLatin1String(kAvahiService), QStringLiteral("/"),
                    QStringLiteral("org.freedesktop.Avahi.Server"), QStringLiteral("ServiceBrowserNew"));
                // Any interface, any protocol, the link-local domain, no flags.
                call << -1 << -1 << QString::fromLatin1(type) << QStringLiteral("local") << 0u;
                // Each call waits at most m_discoveryMs.
                const QDBusReply<QDBusObjectPath> reply = bus.call(call, QDBus::Block, m_discoveryMs);
                if (reply.isValid())
                    listener.paths << reply.value().path();
            }
            if (!listener.paths.isEmpty()) {
                // The timer bounds the wait even if a browser never reports. With the loop as its
                // context, the timer does not outlive it.
                QTimer::singleShot(m_discoveryMs, &listener.loop, &QEventLoop::quit);
                listener.loop.exec();
            }
            // The browsers are released on the daemon without waiting for its replies.
            for (const QString& path : std::as_const(listener.paths))
                bus.call(QDBusMessage::createMethodCall(QLatin1String(kAvahiService), path,
                                                        QLatin1String(kAvahiBrowser), QStringLiteral("Free")),
                         QDBus::NoBlock);
            int refused = 0;
            int leftOut = 0;
            const QStringList hosts =
                kestHostName::FromAnnouncements(listener.hosts, kMaxDiscoveredHosts, &refused, &leftOut);
            for (const QString& host : hosts)
                level << server(host, QLatin1String(kServiceDiscoveryProvider));
            QStringList notes;
            if (refused > 0)
                notes << noteText(kUnusableNamesNote, {refused});
            if (leftOut > 0)
                notes << noteText(kLeftOutHostsNote, {leftOut, hosts.size()});
            // Set once names past kMaxAnnouncedNames (2 × 2048 = 4096) were dropped, and the note
            // gives that limit.
            if (listener.full)
                notes << noteText(kAnnouncementsCutNote, {kMaxAnnouncedNames});
            setNote(note, notes);
        }
    }
    // By now the block's connection object and listener are gone. The named connection is dropped
    // whether or not the daemon was found.
    QDBusConnection::disconnectFromBus(name);
    return level;
}

#include "kestNetworkEnumerator.moc"
