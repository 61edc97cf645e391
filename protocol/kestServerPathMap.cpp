#include "protocol/kestServerPathMap.h"

#include "platform/MountTable.h"
#include "platform/RegistryStore.h"
#include "protocol/RegistrySettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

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

// Where a path really ends: its longest existing part with every link
// resolved, then the parts that do not exist yet (which hold no link). A
// dangling link, or one that loops, has no such place.
std::optional<QString> realPath(const QString& path)
{
    QString existing = path;
    QStringList missing;
    struct stat st;
    while (::lstat(QFile::encodeName(existing).constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            return std::nullopt;
        missing.prepend(info.fileName());
        existing = parent;
    }
    char* resolved = ::realpath(QFile::encodeName(existing).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QString result = QFile::decodeName(resolved);
    std::free(resolved);
    for (const QString& part : missing)
        result += (result.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return result;
}

bool isWithin(const QString& path, const QString& folder)
{
    return path == folder || folder == QStringLiteral("/") || path.startsWith(folder + QLatin1Char('/'));
}

// Whether a text holds a "." or ".." segment. A share's source with one
// does not name the folder its text seems to ("//fs/Std/../Other" is the
// server's Other), and the server's form of it would be taken literally.
bool hasDotSegment(const QString& text)
{
    for (const QString& segment : serverForm(text).split(QLatin1Char('\\')))
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return true;
    return false;
}

// The server form of a network file system's source; empty for any other.
QString shareServerForm(const QString& source, const QByteArray& type)
{
    if (hasDotSegment(source))
        return QString();
    if (type == "cifs" || type == "smb3" || type == "smbfs") {
        if (!source.startsWith(QStringLiteral("//")) || source.size() < 3)
            return QString();
        return withoutTrailingSeparators(serverForm(source));
    }
    if (type == "nfs" || type == "nfs4") {
        const qsizetype colon = source.indexOf(QLatin1Char(':'));
        if (colon <= 0 || source.startsWith(QLatin1Char('[')))
            return QString();
        return withoutTrailingSeparators(QStringLiteral("\\\\") + source.left(colon) + QLatin1Char('\\') +
                                         serverForm(source.mid(colon + 1)).remove(0, 1));
    }
    return QString();
}

std::mutex& mountTableMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& mountTablePath()
{
    static QString path;
    return path;
}

// The mount table is the kernel's, but a test may name a file of any size.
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
        mappings.append({prefix, QDir::cleanPath(local)});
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
    const QString text = serverForm(serverPath.trimmed());
    // A NUL ends the name the file system sees: "D:\..<NUL>" would pass as a
    // name and open the mapped folder's parent.
    if (text.isEmpty() || text.contains(QChar(0)))
        return std::nullopt;
    for (const kestServerPathMapping& mapping : Mappings()) {
        const std::optional<QString> rest = restAfter(text, mapping.ServerPrefix, QLatin1Char('\\'));
        if (!rest)
            continue;
        const QStringList parts = rest->split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        if (parts.contains(QStringLiteral("..")))
            return std::nullopt;
        QString local = mapping.LocalFolder;
        for (const QString& part : parts)
            local += QLatin1Char('/') + part;
        // A link below the mapped folder may lead anywhere: what counts is
        // where the path really ends.
        const std::optional<QString> real = realPath(QDir::cleanPath(local));
        const std::optional<QString> realFolder = realPath(mapping.LocalFolder);
        if (!real || !realFolder || !isWithin(*real, *realFolder))
            return std::nullopt;
        return real;
    }
    return std::nullopt;
}

std::optional<QString> kestServerPathMap::ToServerPath(const QString& localPath)
{
    if (localPath.isEmpty())
        return std::nullopt;
    // Where the path really ends decides, as in ToLocalPath: a link inside a
    // mapped folder may lead out of it, and the folder itself may be named
    // through a link.
    const std::optional<QString> local = realPath(QDir::cleanPath(QFileInfo(localPath).absoluteFilePath()));
    if (!local)
        return std::nullopt;
    for (const kestServerPathMapping& mapping : Mappings()) {
        const std::optional<QString> folder = realPath(mapping.LocalFolder);
        if (!folder || !local->startsWith(*folder)) // local names keep their case
            continue;
        const std::optional<QString> rest = restAfter(*local, *folder, QLatin1Char('/'));
        if (!rest)
            continue;
        if (rest->isEmpty()) // a drive's root keeps its separator: "D:" alone means something else
            return mapping.ServerPrefix.endsWith(QLatin1Char(':')) ? mapping.ServerPrefix + QLatin1Char('\\')
                                                                   : mapping.ServerPrefix;
        return mapping.ServerPrefix + QLatin1Char('\\') + serverForm(*rest);
    }
    return std::nullopt;
}

QList<kestServerPathMapping> kestServerPathMap::NetworkMounts(const QByteArray& mountTable)
{
    QList<kestServerPathMapping> mounts;
    MountTable::ForEachMount(
        mountTable, [&mounts](QByteArrayView source, QByteArrayView where, QByteArrayView type) {
            const QString prefix =
                shareServerForm(QFile::decodeName(MountTable::Unescaped(source)), type.toByteArray());
            const QString folder = QFile::decodeName(MountTable::Unescaped(where));
            if (prefix.isEmpty() || !QDir::isAbsolutePath(folder))
                return;
            mounts.append({prefix, QDir::cleanPath(folder)});
        });
    // A share mounted inside another holds the paths below its own folder.
    std::stable_sort(mounts.begin(), mounts.end(), [](const auto& a, const auto& b) {
        return a.LocalFolder.size() > b.LocalFolder.size();
    });
    return mounts;
}

QList<kestServerPathMapping> kestServerPathMap::NetworkMounts()
{
    QString tablePath;
    {
        std::lock_guard lock(mountTableMutex());
        tablePath = mountTablePath();
    }
    return NetworkMounts(
        MountTable::Read(tablePath.isEmpty() ? QStringLiteral("/proc/self/mounts") : tablePath));
}

std::optional<QString> kestServerPathMap::MountedServerPath(const QString& localPath)
{
    return MountedServerPath(localPath, NetworkMounts());
}

std::optional<QString> kestServerPathMap::MountedServerPath(const QString& localPath,
                                                            const QList<kestServerPathMapping>& mounts)
{
    if (mounts.isEmpty() || localPath.isEmpty() || !QDir::isAbsolutePath(localPath))
        return std::nullopt;
    // Mount points are real paths, and only where a path really ends says
    // which share holds its file: a link inside a share may lead out of it
    // (the share's server form would then name another file), one outside
    // may lead in. A path whose end cannot be found names no share.
    const std::optional<QString> real = realPath(QDir::cleanPath(localPath));
    if (!real)
        return std::nullopt;
    for (const kestServerPathMapping& mount : mounts) {
        if (!isWithin(*real, mount.LocalFolder))
            continue;
        const std::optional<QString> rest = restAfter(*real, mount.LocalFolder, QLatin1Char('/'));
        if (!rest)
            continue;
        return rest->isEmpty() ? mount.ServerPrefix
                               : mount.ServerPrefix + QLatin1Char('\\') + serverForm(*rest);
    }
    return std::nullopt;
}

void kestServerPathMap::SetMountTablePath(const QString& path)
{
    std::lock_guard lock(mountTableMutex());
    mountTablePath() = path;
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
