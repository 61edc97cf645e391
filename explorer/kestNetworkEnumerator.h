#pragma once
// What the network browse dialog lists, level by level: the ways of finding
// computers at the top, the computers (servers) below each. Here the
// computers come from the network file systems mounted on this machine and
// from the local network's service discovery (DNS-SD through the Avahi
// daemon on the system bus).

#include <QList>
#include <QString>

#include <memory>

// Kinds of a resource, as its display type.
enum : int
{
    RESOURCEDISPLAYTYPE_GENERIC = 0,
    RESOURCEDISPLAYTYPE_DOMAIN = 1,
    RESOURCEDISPLAYTYPE_SERVER = 2,
    RESOURCEDISPLAYTYPE_GROUP = 5,
    RESOURCEDISPLAYTYPE_NETWORK = 6,
    RESOURCEUSAGE_CONTAINER = 2,
};

// One resource of a level; a tree item owns a copy as its record.
struct kestNetResource
{
    int scope = 0;
    int type = 0;
    int displayType = RESOURCEDISPLAYTYPE_GENERIC;
    int usage = 0;
    QString localName;
    QString remoteName;
    QString comment;
    QString provider;
};

class kestNetworkEnumerator
{
public:
    virtual ~kestNetworkEnumerator() = default;
    // The resources below parent (the top level for none). Runs on a worker
    // thread: it touches no widget. A note says why a level is empty.
    virtual QList<kestNetResource> Enumerate(const kestNetResource* parent, QString* note) = 0;
    // Whether the level below parent is found on this machine alone, so
    // quickly and without a wait on the network: it is then filled at once
    // instead of on a worker.
    virtual bool IsLocalLevel(const kestNetResource*) const { return false; }
};

// The machine's own enumerator: mounted network file systems and DNS-SD.
class kestLocalNetworkEnumerator : public kestNetworkEnumerator
{
public:
    static constexpr const char* kMountsProvider = "mounts";
    static constexpr const char* kServiceDiscoveryProvider = "dns-sd";

    QList<kestNetResource> Enumerate(const kestNetResource* parent, QString* note) override;
    // The ways of finding computers and the mount table are this machine's own.
    bool IsLocalLevel(const kestNetResource* parent) const override;

    // The hosts of the network file systems in a mount table's text; see
    // kestMountTable::Hosts.
    static QStringList MountedHosts(const QByteArray& mountTable, int* refused = nullptr,
                                    int* leftOut = nullptr);
    // The table read; /proc/self/mounts unless a test names another file.
    QString m_mountTablePath = QStringLiteral("/proc/self/mounts");
    // How long service discovery listens for answers.
    int m_discoveryMs = 1500;
    // The most computers service discovery lists: whoever is on the local
    // network may announce names without end.
    static constexpr int kMaxDiscoveredHosts = 2048;
    // The most names heard before they are sorted out: room for the names a
    // workstation's address suffix makes twice. Further names are not kept,
    // and the level says so.
    static constexpr int kMaxAnnouncedNames = 2 * kMaxDiscoveredHosts;
    // The bus the discovery daemon is asked on; the system bus unless a test
    // names another by its address.
    QString m_busAddress;

private:
    QList<kestNetResource> discoveredHosts(QString* note) const;
};

// The enumerator the dialogs use; a test installs its own, an empty pointer
// restores the machine's.
std::shared_ptr<kestNetworkEnumerator> GetNetworkEnumerator();
void SetNetworkEnumerator(std::shared_ptr<kestNetworkEnumerator> enumerator);
