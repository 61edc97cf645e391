#include "explorer/kestMountTable.h"

#include "explorer/kestHostName.h"
#include "platform/MountTable.h"

#include <QByteArrayView>
#include <QSet>

namespace {

// The host a network file system's source names: "//host/share" (or with
// backslashes), "host:/path", "user@host:/path" or "[address]:/path".
QString hostOfSource(const QString& source)
{
    QStringView host;
    if (source.startsWith(QLatin1String("//")) || source.startsWith(QLatin1String("\\\\"))) {
        const QStringView rest = QStringView(source).sliced(2);
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != u'/' && rest[end] != u'\\')
            ++end;
        host = rest.first(end);
    } else if (source.startsWith(u'[')) {
        const qsizetype close = source.indexOf(u']');
        if (close < 0)
            return QString();
        host = QStringView(source).sliced(1, close - 1);
    } else {
        const qsizetype colon = source.indexOf(u':');
        if (colon < 0)
            return QString();
        host = QStringView(source).first(colon);
        const qsizetype at = host.lastIndexOf(u'@');
        if (at >= 0)
            host = host.sliced(at + 1);
    }
    // An address in brackets stands for itself.
    if (host.startsWith(u'[') && host.endsWith(u']') && host.size() >= 2)
        host = host.sliced(1, host.size() - 2);
    return host.trimmed().toString();
}

} // namespace

QStringList kestMountTable::Hosts(const QByteArray& mountTable, int* refused, int* leftOut)
{
    QStringList hosts;
    QSet<QString> listed; // case folded
    int refusedHosts = 0;
    int leftOutHosts = 0;
    MountTable::ForEachMount(mountTable, [&](QByteArrayView source, QByteArrayView, QByteArrayView type) {
        if (source.isEmpty() || !MountTable::IsNetworkType(type))
            return;
        const QString host = hostOfSource(QString::fromUtf8(MountTable::Unescaped(source)));
        if (host.isEmpty())
            return;
        // A name no computer can have reaches no one, and a huge one
        // would only burden the dialog.
        if (!kestHostName::IsValid(host)) {
            ++refusedHosts;
            return;
        }
        // Every distinct host is remembered, listed or not, so that the ones
        // left out are counted once each; the table's bound bounds the set.
        QString folded = host.toCaseFolded();
        if (listed.contains(folded))
            return;
        listed.insert(std::move(folded));
        if (hosts.size() < kMaxHosts)
            hosts << host;
        else
            ++leftOutHosts;
    });
    if (refused)
        *refused = refusedHosts;
    if (leftOut)
        *leftOut = leftOutHosts;
    return hosts;
}

QByteArray kestMountTable::Read(const QString& path, bool* cut)
{
    return MountTable::Read(path, cut);
}
