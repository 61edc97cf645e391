#include "protocol/kestServerPathMap.h"

#include "model/kestPathNames.h"
#include "platform/MountTable.h"
#include "platform/RegistryStore.h"
#include "protocol/RegistrySettings.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace {

QString serverForm(QString text)
{
    return text.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString withoutTrailingSeparators(QString text)
{
    while (text.endsWith(QLatin1Char('\\')) && text.size() > 1)
        text.chop(1);
    return text;
}

// The part of `text` after `prefix`, when the prefix ends at a component
// boundary; nothing otherwise ("D:\Vault2" is not below "D:\Vault").
std::optional<QString> restAfter(const QString& text, const QString& prefix, QChar separator)
{
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    QString rest = text.mid(prefix.size());
    if (!rest.isEmpty() && rest.front() != separator && !prefix.endsWith(separator))
        return std::nullopt;
    while (rest.startsWith(separator))
        rest.remove(0, 1);
    return rest;
}

// Where a path really ends, as the file system itself follows it: its
// longest existing part with every link resolved, then the parts that do
// not exist yet (which hold no link). Nothing is cleaned by its text first:
// "escape/../x", where escape is a link, is the x beside the link's target,
// not the one beside the link. A dangling link, or one that loops, has no
// such place, and neither has a name the file system cannot be given (one
// holding a NUL would end there) or a missing folder's "." or "..".
std::optional<QString> realPath(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    QByteArray existing = QFile::encodeName(path);
    if (!existing.startsWith('/'))
        existing = QFile::encodeName(QDir::currentPath()) + '/' + existing;
    QList<QByteArray> missing;
    struct stat st;
    while (::lstat(existing.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        const qsizetype cut = existing.lastIndexOf('/');
        const QByteArray name = existing.mid(cut + 1);
        existing.truncate(cut > 0 ? cut : 1);
        if (name == "." || name == "..")
            return std::nullopt;
        if (!name.isEmpty())
            missing.prepend(name);
    }
    char* resolved = ::realpath(existing.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray result(resolved);
    std::free(resolved);
    for (const QByteArray& part : std::as_const(missing))
        result += (result.endsWith('/') ? QByteArray() : QByteArray("/")) + part;
    return QFile::decodeName(result);
}

// No server form, for the reason given.
std::optional<QString> noServerForm(kestServerFormRefusal* refusal, kestServerFormRefusal why)
{
    if (refusal)
        *refusal = why;
    return std::nullopt;
}

bool isWithin(const QString& path, const QString& folder)
{
    return path == folder || folder == QStringLiteral("/") || path.startsWith(folder + QLatin1Char('/'));
}

// Whether a UNC form names a host and each folder below it. No segment is
// empty (as in \\host\\share) and none is "." or "..": a share's source
// with one does not name the folder its text seems to ("//fs/Std/../Other"
// is the server's Other, and an NFS host may be named ".."), and the server
// would take the form literally. A host holding a "/" (an NFS source's text
// before its colon) is no host at all.
bool isSoundUncForm(const QString& form)
{
    if (!form.startsWith(QLatin1String("\\\\")) || form.contains(QLatin1Char('/')))
        return false;
    for (const QString& segment : form.mid(2).split(QLatin1Char('\\')))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

// The folder of a share a mount of it shows. The source names the folder
// the share was mounted from ("//host/share/sub"), but for every mount of
// the same file system alike: a bind of one of its folders, and a later
// mount of another folder of the share sharing its file system, say which
// folder they show only in root, the path below the file system's own
// root. That root is the share's ("//host/share") unless the server let
// the client reach no higher than the folder the source names; a root
// that does not lie within that folder is taken below it.
QString shareFolder(const QString& source, const QString& root)
{
    if (root.isEmpty() || root == QLatin1String("/"))
        return source;
    const qsizetype host = source.indexOf(QLatin1Char('/'), 2);
    const qsizetype share = host < 0 ? -1 : source.indexOf(QLatin1Char('/'), host + 1);
    const QString shareRoot = share < 0 ? source : source.left(share);
    QString below = share < 0 ? QString() : source.mid(share);
    while (below.endsWith(QLatin1Char('/')))
        below.chop(1);
    const bool withinSource = below.isEmpty() || root.compare(below, Qt::CaseInsensitive) == 0 ||
                              root.startsWith(below + QLatin1Char('/'), Qt::CaseInsensitive);
    return withinSource ? shareRoot + root : shareRoot + below + root;
}

// The folder a root other than "/" shows, below the folder that the source
// of the file system's root names (MountTable::Mount::rootSource); empty for
// a root that is no folder's path.
QString belowRootSource(const QString& rootSource, const QString& root)
{
    if (!root.startsWith(QLatin1Char('/')))
        return QString();
    QString folder = rootSource;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + root;
}

// The server form of a network file system's source, for the folder of it
// the mount shows (root, below rootSource where the table names the source
// of the file system's root, else see shareFolder); empty for any other
// file system, and for one that is not sound.
QString shareServerForm(const QString& source, const QByteArray& type, const QString& root,
                        const QString& rootSource)
{
    QString form;
    if (type == "cifs" || type == "smb3" || type == "smbfs") {
        const QString& named = rootSource.isEmpty() ? source : rootSource;
        if (!named.startsWith(QStringLiteral("//")) || named.size() < 3)
            return QString();
        // The root's names are the server's: a backslash in one is part of
        // a name there, and a separator in the vault's form.
        if (HasBackslashName(root))
            return QString();
        form = withoutTrailingSeparators(
            serverForm(rootSource.isEmpty() ? shareFolder(source, root) : belowRootSource(rootSource, root)));
    } else if (type == "nfs" || type == "nfs4") {
        // The kernel names the folder an NFS mount shows, a bind's and a
        // bind's bind's too, in its source, and gives "/" as its root. A
        // table that keeps the first mount's source for its binds gives the
        // folder a bind shows in the root instead, below the folder the
        // source names: the folder is the two together, and the source's
        // alone where the root is "/". The source of the file system's
        // root, where the table names it, is the one a root lies below.
        const QString& named = rootSource.isEmpty() ? source : rootSource;
        const qsizetype colon = named.indexOf(QLatin1Char(':'));
        if (colon <= 0 || named.startsWith(QLatin1Char('[')))
            return QString();
        QString path = named.mid(colon + 1);
        if (!root.isEmpty() && root != QLatin1String("/")) {
            if (!root.startsWith(QLatin1Char('/')))
                return QString();
            while (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            path += root;
        }
        // The export's path is the server's own: a backslash in it is part
        // of a name there, and a separator in the vault's form.
        if (HasBackslashName(path))
            return QString();
        form = withoutTrailingSeparators(QStringLiteral("\\\\") + named.left(colon) + QLatin1Char('\\') +
                                         serverForm(path).remove(0, 1));
    }
    return isSoundUncForm(form) ? form : QString();
}

// Drops from mounts listed in the table's order those that a mount made
// later on the same folder, or on a folder above it, lies over, whatever
// either's kind: the files there are the later one's. Sorted by folder, a
// folder's own and its subfolders' entries follow it in one run, so one
// pass with the folders still open finds, for each mount, the latest one
// on its folder or above.
void withoutHiddenMounts(QList<kestServerPathMapping>& mounts)
{
    QList<QString> keys;
    QList<qsizetype> order;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const QString& folder = mounts[i].LocalFolder;
        keys.append(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
        order.append(i);
    }
    // Of shares on one folder the later comes first, so it is open when
    // the earlier is reached.
    std::sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        const int compared = keys[a].compare(keys[b]);
        return compared != 0 ? compared < 0 : a > b;
    });
    struct Open
    {
        qsizetype share;
        qsizetype latest; // the latest in the table of this share and the open ones above it
    };
    QList<Open> open;
    QList<bool> hidden(mounts.size(), false);
    for (const qsizetype i : std::as_const(order)) {
        while (!open.isEmpty() && !keys[i].startsWith(keys[open.last().share]))
            open.removeLast();
        const qsizetype latest = open.isEmpty() ? -1 : open.last().latest;
        hidden[i] = latest > i;
        open.append({i, std::max(latest, i)});
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < mounts.size(); ++i)
        if (!hidden[i])
            mounts[kept++] = mounts[i];
    mounts.resize(kept);
}

} // namespace

QString ServerPathMapKeyPath()
{
    return ClientKeyPath() + QStringLiteral("\\Server Paths");
}

QList<kestServerPathMapping> kestServerPathMap::Mappings()
{
    QList<kestServerPathMapping> mappings;
    const QString key = ServerPathMapKeyPath();
    for (const QString& name : RegistryStore::ValueNames(RegHive::LocalMachine, key)) {
        RegValue value;
        if (RegistryStore::QueryValue(RegHive::LocalMachine, key, name, &value) != ERROR_SUCCESS ||
            value.type != REG_SZ)
            continue;
        const QString local = value.ToString();
        const QString prefix = withoutTrailingSeparators(serverForm(name));
        if (prefix.isEmpty() || local.isEmpty() || !QDir::isAbsolutePath(local))
            continue;
        // The folder is kept as set: only where it really lies counts, and
        // that is found when a path is mapped.
        mappings.append({prefix, local});
    }
    // The longest prefix wins where mappings nest.
    std::sort(mappings.begin(), mappings.end(),
              [](const auto& a, const auto& b) { return a.ServerPrefix.size() > b.ServerPrefix.size(); });
    return mappings;
}

bool kestServerPathMap::SetMapping(const QString& serverPrefix, const QString& localFolder)
{
    const QString key = ServerPathMapKeyPath();
    RegistryStore::CreateKey(RegHive::LocalMachine, key);
    return RegistryStore::SetValue(RegHive::LocalMachine, key, serverPrefix, RegValue::String(localFolder)) ==
           ERROR_SUCCESS;
}

bool kestServerPathMap::RemoveMapping(const QString& serverPrefix)
{
    return RegistryStore::DeleteValue(RegHive::LocalMachine, ServerPathMapKeyPath(), serverPrefix) ==
           ERROR_SUCCESS;
}

std::optional<QString> kestServerPathMap::ToLocalPath(const QString& serverPath)
{
    return ToLocalPath(serverPath, Mappings());
}

std::optional<QString> kestServerPathMap::ToLocalPath(const QString& serverPath,
                                                      const QList<kestServerPathMapping>& mappings)
{
    const QString text = serverForm(serverPath.trimmed());
    // A NUL ends the name the file system sees: "D:\..<NUL>" would pass as a
    // name and open the mapped folder's parent.
    if (text.isEmpty() || text.contains(QChar(0)))
        return std::nullopt;
    for (const kestServerPathMapping& mapping : mappings) {
        const std::optional<QString> rest = restAfter(text, mapping.ServerPrefix, QLatin1Char('\\'));
        if (!rest)
            continue;
        QStringList parts = rest->split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        if (parts.contains(QStringLiteral("..")))
            return std::nullopt;
        parts.removeAll(QStringLiteral("."));
        // A link below the mapped folder may lead anywhere: what counts is
        // where the path really ends.
        const std::optional<QString> realFolder = realPath(mapping.LocalFolder);
        if (!realFolder)
            return std::nullopt;
        QString local = *realFolder;
        for (const QString& part : std::as_const(parts))
            local += (local.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
        const std::optional<QString> real = realPath(local);
        if (!real || !isWithin(*real, *realFolder))
            return std::nullopt;
        return real;
    }
    return std::nullopt;
}

std::optional<QString> kestServerPathMap::RealPath(const QString& localPath)
{
    return realPath(localPath);
}

QString kestServerPathMap::BackslashNamedFolderOf(const QString& localPath)
{
    if (!QDir::isAbsolutePath(localPath))
        return QString();
    if (HasBackslashName(localPath))
        return BackslashNamedFolder(localPath);
    const std::optional<QString> real = realPath(localPath);
    return real ? BackslashNamedFolder(*real) : QString();
}

std::optional<QString> kestServerPathMap::ToServerPath(const QString& localPath, kestServerFormRefusal* refusal)
{
    if (refusal)
        *refusal = kestServerFormRefusal::None;
    // Where the path really ends decides, as in ToLocalPath: a link inside a
    // mapped folder may lead out of it, and the folder itself may be named
    // through a link.
    const std::optional<QString> local = realPath(localPath);
    if (!local)
        return noServerForm(refusal, kestServerFormRefusal::Unmapped);
    for (const kestServerPathMapping& mapping : Mappings()) {
        const std::optional<QString> folder = realPath(mapping.LocalFolder);
        if (!folder || !local->startsWith(*folder)) // local names keep their case
            continue;
        const std::optional<QString> rest = restAfter(*local, *folder, QLatin1Char('/'));
        if (!rest)
            continue;
        if (HasBackslashName(*rest))
            return noServerForm(refusal, kestServerFormRefusal::BackslashInName);
        if (rest->isEmpty()) // a drive's root keeps its separator: "D:" alone means something else
            return mapping.ServerPrefix.endsWith(QLatin1Char(':')) ? mapping.ServerPrefix + QLatin1Char('\\')
                                                                   : mapping.ServerPrefix;
        return mapping.ServerPrefix + QLatin1Char('\\') + serverForm(*rest);
    }
    return noServerForm(refusal, kestServerFormRefusal::Unmapped);
}

QList<kestServerPathMapping> kestServerPathMap::NetworkMounts(const QByteArray& mountTable)
{
    // Every mount first, each share with its server form and any other
    // without one: a mount of any kind hides what lies below its folder.
    QList<kestServerPathMapping> mounts;
    MountTable::ForEachMountLine(mountTable, [&mounts](const MountTable::Mount& mount) {
        QString prefix =
            shareServerForm(QFile::decodeName(MountTable::Unescaped(mount.source)), mount.type.toByteArray(),
                            QFile::decodeName(MountTable::Unescaped(mount.root)),
                            QFile::decodeName(MountTable::Unescaped(mount.rootSource)));
        const QString folder = QFile::decodeName(MountTable::Unescaped(mount.folder));
        // A NUL ("\000" in the table) ends a name wherever it is given.
        if (folder.contains(QChar(0)) || !QDir::isAbsolutePath(folder))
            return;
        if (prefix.contains(QChar(0)))
            prefix.clear();
        mounts.append({prefix, QDir::cleanPath(folder)});
    });
    withoutHiddenMounts(mounts);
    // Of the other mounts only those inside a share matter: the files below
    // them lie on no share.
    QList<QString> shareFolders;
    for (const kestServerPathMapping& mount : std::as_const(mounts))
        if (!mount.ServerPrefix.isEmpty())
            shareFolders.append(mount.LocalFolder);
    mounts.removeIf([&shareFolders](const kestServerPathMapping& mount) {
        if (!mount.ServerPrefix.isEmpty())
            return false;
        return std::none_of(shareFolders.cbegin(), shareFolders.cend(), [&mount](const QString& share) {
            return mount.LocalFolder != share && isWithin(mount.LocalFolder, share);
        });
    });
    // A share mounted inside another holds the paths below its own folder.
    std::stable_sort(mounts.begin(), mounts.end(), [](const auto& a, const auto& b) {
        return a.LocalFolder.size() > b.LocalFolder.size();
    });
    return mounts;
}

QList<kestServerPathMapping> kestServerPathMap::NetworkMounts()
{
    return NetworkMounts(MountTable::Read(MountTable::TablePath()));
}

std::optional<QString> kestServerPathMap::MountedServerPath(const QString& localPath)
{
    return MountedServerPath(localPath, NetworkMounts());
}

std::optional<QString> kestServerPathMap::MountedServerPath(const QString& localPath,
                                                            const QList<kestServerPathMapping>& mounts,
                                                            kestServerFormRefusal* refusal)
{
    if (refusal)
        *refusal = kestServerFormRefusal::None;
    if (mounts.isEmpty() || localPath.isEmpty() || !QDir::isAbsolutePath(localPath))
        return noServerForm(refusal, kestServerFormRefusal::Unmapped);
    // Mount points are real paths, and only where a path really ends says
    // which share holds its file: a link inside a share may lead out of it
    // (the share's server form would then name another file), one outside
    // may lead in. A path whose end cannot be found names no share.
    const std::optional<QString> real = realPath(localPath);
    if (!real)
        return noServerForm(refusal, kestServerFormRefusal::Unmapped);
    for (const kestServerPathMapping& mount : mounts) {
        if (!isWithin(*real, mount.LocalFolder))
            continue;
        const std::optional<QString> rest = restAfter(*real, mount.LocalFolder, QLatin1Char('/'));
        if (!rest)
            continue;
        if (mount.ServerPrefix.isEmpty())
            return noServerForm(refusal, kestServerFormRefusal::Unmapped);
        if (HasBackslashName(*rest))
            return noServerForm(refusal, kestServerFormRefusal::BackslashInName);
        return rest->isEmpty() ? mount.ServerPrefix
                               : mount.ServerPrefix + QLatin1Char('\\') + serverForm(*rest);
    }
    return noServerForm(refusal, kestServerFormRefusal::Unmapped);
}

void kestServerPathMap::SetMountTablePath(const QString& path)
{
    MountTable::SetTablePath(path);
}

bool kestServerPathMap::IsThisComputer(const QString& serverComputerName)
{
    const QString local = LocalComputerName();
    return !local.isEmpty() && local.compare(serverComputerName.trimmed(), Qt::CaseInsensitive) == 0;
}

QString kestServerPathMap::LocalComputerName()
{
    return QSysInfo::machineHostName();
}
