#include "explorer/kestMountTable.h"

#include "explorer/kestHostName.h"

#include <QByteArrayView>
#include <QFile>
#include <QSet>

namespace {

bool isNetworkType(QByteArrayView type)
{
    for (const char* network : {"cifs", "smb3", "smbfs", "nfs", "nfs4", "fuse.sshfs", "9p"})
        if (type == QByteArrayView(network))
            return true;
    return false;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The next field of a line from `at`, blanks before it skipped.
QByteArrayView nextField(QByteArrayView line, qsizetype& at)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const qsizetype start = at;
    while (at < line.size() && !isBlank(line[at]))
        ++at;
    return line.sliced(start, at - start);
}

// The table writes blanks, tabs, line ends and backslashes in a field as
// three octal digits behind a backslash.
QByteArray unescaped(QByteArrayView field)
{
    if (!field.contains('\\'))
        return field.toByteArray();
    const auto octal = [&field](qsizetype at) { return field[at] >= '0' && field[at] <= '7'; };
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            text += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        text += field[i];
    }
    return text;
}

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

QStringList kestMountTable::Hosts(const QByteArray& mountTable, int* refused)
{
    QStringList hosts;
    QSet<QString> listed; // case folded
    int refusedHosts = 0;
    const QByteArrayView table(mountTable);
    for (qsizetype start = 0; start < table.size();) {
        qsizetype end = table.indexOf('\n', start);
        if (end < 0)
            end = table.size();
        const QByteArrayView line = table.sliced(start, end - start);
        start = end + 1;
        qsizetype at = 0;
        const QByteArrayView source = nextField(line, at);
        nextField(line, at); // where it is mounted
        if (source.isEmpty() || !isNetworkType(nextField(line, at)))
            continue;
        const QString host = hostOfSource(QString::fromUtf8(unescaped(source)));
        if (host.isEmpty())
            continue;
        // A name no computer can have reaches no one, and a huge one
        // would only burden the dialog.
        if (!kestHostName::IsValid(host)) {
            ++refusedHosts;
            continue;
        }
        if (hosts.size() < kMaxHosts) {
            QString folded = host.toCaseFolded();
            if (!listed.contains(folded)) {
                listed.insert(std::move(folded));
                hosts << host;
            }
        }
    }
    if (refused)
        *refused = refusedHosts;
    return hosts;
}

QByteArray kestMountTable::Read(const QString& path, bool* cut)
{
    QByteArray table;
    if (cut)
        *cut = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    // The kernel reports no size for its tables: read to the end, in steps.
    constexpr qint64 kStep = 1 << 16;
    while (table.size() <= kMaxBytes) {
        const qsizetype had = table.size();
        table.resize(had + kStep);
        const qint64 got = file.read(table.data() + had, kStep);
        table.resize(had + qMax<qint64>(got, 0));
        if (got <= 0)
            return table;
    }
    // Past the bound only whole lines are kept.
    if (cut)
        *cut = true;
    const qsizetype lastLine = table.lastIndexOf('\n', kMaxBytes - 1);
    table.truncate(lastLine < 0 ? 0 : lastLine + 1);
    return table;
}

