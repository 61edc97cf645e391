// The kernel's mount table, in either of its forms, as the path map reads
// it: the table read back from a file, its network shares, the mount that
// holds a path and whether that mount makes up its files' modes. Whatever
// the bytes, a share's server form is a UNC path naming a host and each
// folder (no segment empty, "." or ".."), on an absolute local folder,
// deepest folder first, one mount on each folder, a mount without a server
// form only inside a share, and a path maps only below its share.
#include "platform/MountTable.h"
#include "protocol/kestServerPathMap.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

const QString& tablePath()
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_networkmounts_%1").arg(getpid()));
    return path;
}

// A host and each folder below it named: no segment empty, "." or "..".
bool namesEachSegment(const QString& serverForm)
{
    for (const QString& segment : serverForm.mid(2).split(QLatin1Char('\\')))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(tablePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    bool cut = true;
    const QByteArray table = MountTable::Read(tablePath(), &cut);
    if (cut || table != QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))
        __builtin_trap();

    const QList<kestServerPathMapping> mounts = kestServerPathMap::NetworkMounts(table);
    QSet<QString> folders;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const kestServerPathMapping& mount = mounts[i];
        if (mount.LocalFolder.contains(QChar(0)) || !QDir::isAbsolutePath(mount.LocalFolder))
            __builtin_trap();
        if (mount.ServerPrefix.isEmpty()) {
            // A local file system is listed only where it lies in a share.
            bool inShare = false;
            for (const kestServerPathMapping& share : mounts)
                inShare = inShare || (!share.ServerPrefix.isEmpty() && share.LocalFolder != mount.LocalFolder &&
                                      (share.LocalFolder == QLatin1String("/") ||
                                       mount.LocalFolder.startsWith(share.LocalFolder + QLatin1Char('/'))));
            if (!inShare)
                __builtin_trap();
        } else if (!mount.ServerPrefix.startsWith(QLatin1String("\\\\")) ||
                   mount.ServerPrefix.contains(QLatin1Char('/')) || !namesEachSegment(mount.ServerPrefix) ||
                   mount.ServerPrefix.contains(QChar(0))) {
            __builtin_trap();
        }
        if (i > 0 && mounts[i - 1].LocalFolder.size() < mount.LocalFolder.size())
            __builtin_trap();
        if (folders.contains(mount.LocalFolder))
            __builtin_trap();
        folders.insert(mount.LocalFolder);
    }
    // Paths that exist on every machine, and ones that do not.
    for (const char* path : {"/", "/tmp", "/proc/self", "/mnt/std/Bolts/a.tvrprt", "/no/such/../place"}) {
        const std::optional<QString> server =
            kestServerPathMap::MountedServerPath(QString::fromLatin1(path), mounts);
        if (server) {
            bool below = false;
            for (const kestServerPathMapping& mount : mounts)
                below = below ||
                        (!mount.ServerPrefix.isEmpty() && server->startsWith(mount.ServerPrefix, Qt::CaseSensitive));
            if (!below)
                __builtin_trap();
        }
        QByteArray type, source;
        if (MountTable::MountHolding(table, path, &type, &source) && type.isEmpty())
            __builtin_trap();
        MountTable::InventsModeBits(type, source);
    }
    return 0;
}
