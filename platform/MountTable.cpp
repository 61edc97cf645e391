#include "platform/MountTable.h"

#include <QFile>
#include <QHash>

#include <mutex>

namespace MountTable {

namespace {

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

bool isNumber(QByteArrayView field)
{
    if (field.isEmpty())
        return false;
    for (const char c : field)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The per-mount form: "id parent major:minor root folder options
// [optional fields] - type source super-options". Its fields from the fifth
// on are told from the plain form's by the lone "-" that ends the optional
// ones.
bool readMountInfoLine(QByteArrayView line, Mount& mount, QByteArrayView& device)
{
    qsizetype at = 0;
    const QByteArrayView id = nextField(line, at);
    const QByteArrayView parent = nextField(line, at);
    device = nextField(line, at);
    if (!isNumber(id) || !isNumber(parent) || !device.contains(':'))
        return false;
    const QByteArrayView root = nextField(line, at);
    const QByteArrayView folder = nextField(line, at);
    nextField(line, at); // options
    for (;;) {
        const QByteArrayView field = nextField(line, at);
        if (field.isEmpty())
            return false;
        if (field == "-")
            break;
    }
    mount.root = root;
    mount.folder = folder;
    mount.type = nextField(line, at);
    mount.source = nextField(line, at);
    return true;
}

// Calls visit with each line of the table that has a type, and the device
// of its file system (empty in the plain form).
void forEachLine(QByteArrayView table, const std::function<void(Mount& mount, QByteArrayView device)>& visit)
{
    for (qsizetype start = 0; start < table.size();) {
        qsizetype end = table.indexOf('\n', start);
        if (end < 0)
            end = table.size();
        const QByteArrayView line = table.sliced(start, end - start);
        start = end + 1;
        Mount mount;
        QByteArrayView device;
        if (!readMountInfoLine(line, mount, device)) {
            qsizetype at = 0;
            mount = Mount();
            mount.source = nextField(line, at);
            mount.folder = nextField(line, at);
            mount.type = nextField(line, at);
            device = QByteArrayView();
        }
        if (!mount.type.isEmpty())
            visit(mount, device);
    }
}

// Both never destroyed: a thread of the program's own that a look kept may
// read the mount table while the program ends.
std::mutex& tablePathMutex()
{
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

QString& tablePath()
{
    static QString& path = *new QString;
    return path;
}

} // namespace

QString TablePath()
{
    std::lock_guard lock(tablePathMutex());
    return tablePath().isEmpty() ? QStringLiteral("/proc/self/mountinfo") : tablePath();
}

void SetTablePath(const QString& path)
{
    std::lock_guard lock(tablePathMutex());
    tablePath() = path;
}

QByteArray Read(const QString& path, bool* cut)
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

void ForEachMountLine(QByteArrayView table, const std::function<void(const Mount& mount)>& visit)
{
    // The source that each network file system's lines showing its root
    // name, and whether they all name that one.
    struct RootSource
    {
        QByteArrayView source;
        bool agreed = true;
    };
    QHash<QByteArrayView, RootSource> rootSources;
    forEachLine(table, [&rootSources](Mount& mount, QByteArrayView device) {
        if (device.isEmpty() || mount.root != "/" || !IsNetworkType(mount.type))
            return;
        const auto found = rootSources.constFind(device);
        if (found == rootSources.cend())
            rootSources.insert(device, {mount.source});
        else if (found->source != mount.source)
            rootSources[device].agreed = false;
    });
    forEachLine(table, [&rootSources, &visit](Mount& mount, QByteArrayView device) {
        if (!device.isEmpty() && !mount.root.isEmpty() && mount.root != "/" && IsNetworkType(mount.type)) {
            const RootSource root = rootSources.value(device);
            if (root.agreed)
                mount.rootSource = root.source;
        }
        visit(mount);
    });
}

void ForEachMount(
    QByteArrayView table,
    const std::function<void(QByteArrayView source, QByteArrayView folder, QByteArrayView type)>& visit)
{
    forEachLine(table, [&visit](const Mount& mount, QByteArrayView) {
        visit(mount.source, mount.folder, mount.type);
    });
}

QByteArray Unescaped(QByteArrayView field)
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

bool IsVolume(QByteArrayView type, const QString& folder)
{
    static constexpr const char* kKernels[] = {
        "autofs",   "binfmt_misc", "bpf",        "cgroup",    "cgroup2", "configfs", "debugfs", "devpts",
        "devtmpfs", "efivarfs",    "fusectl",    "hugetlbfs", "mqueue",  "nsfs",     "proc",    "pstore",
        "ramfs",    "rootfs",      "rpc_pipefs", "securityfs", "selinuxfs", "squashfs", "sysfs", "tmpfs",
        "tracefs",
    };
    for (const char* kernels : kKernels)
        if (type == QByteArrayView(kernels))
            return false;
    if (!folder.startsWith(QLatin1Char('/')))
        return false;
    const auto below = [&folder](QLatin1StringView system) {
        return folder == system || (folder.startsWith(system) && folder.at(system.size()) == QLatin1Char('/'));
    };
    for (const char* system : {"/proc", "/sys", "/dev", "/var/run", "/var/lock"})
        if (below(QLatin1StringView(system)))
            return false;
    return !below(QLatin1StringView("/run")) || below(QLatin1StringView("/run/media"));
}

bool IsNetworkType(QByteArrayView type)
{
    for (const char* network : {"cifs", "smb3", "smbfs", "nfs", "nfs4", "fuse.sshfs", "9p"})
        if (type == QByteArrayView(network))
            return true;
    return false;
}

bool MountHolding(QByteArrayView table, const QByteArray& realPath, QByteArray* type, QByteArray* source,
                  QByteArray* folder)
{
    // The table lists mounts in the order they were made, and a mount hides
    // whatever lies below its folder: of those at or above the path, the
    // last one listed is on top, however shallow its folder.
    bool held = false;
    ForEachMount(table, [&](QByteArrayView mountSource, QByteArrayView mountFolder, QByteArrayView mountType) {
        const QByteArray where = Unescaped(mountFolder);
        const bool holds = where == "/" || realPath == where || realPath.startsWith(where + '/');
        if (!holds)
            return;
        held = true;
        *type = Unescaped(mountType);
        *source = Unescaped(mountSource);
        if (folder)
            *folder = where;
    });
    return held;
}

bool InventsModeBits(QByteArrayView type, QByteArrayView source)
{
    // What the kernel's own drivers, and the FUSE programs standing in for
    // them, call these file systems.
    static constexpr const char* kWithoutModeBits[] = {
        "vfat",  "msdos",   "fat",        "exfat", "exfat-fuse", "fusefat", "ntfs",
        "ntfs3", "ntfs-3g", "lowntfs-3g", "cifs",  "smb3",       "smbfs",
    };
    const auto named = [](QByteArrayView name) {
        for (const char* kin : kWithoutModeBits)
            if (name == QByteArrayView(kin))
                return true;
        return false;
    };
    if (named(type))
        return true;
    // A FUSE mount names its program as a subtype ("fuse.exfat"); without
    // one, its source often does ("ntfs-3g").
    for (QByteArrayView fuse : {QByteArrayView("fuse"), QByteArrayView("fuseblk")}) {
        if (type.startsWith(fuse) && type.size() > fuse.size() && type[fuse.size()] == '.')
            return named(type.sliced(fuse.size() + 1));
    }
    if (type == "fuse")
        return named(source);
    // A FUSE file system on a disk of its own: the Windows ones are what
    // such a mount holds, and none says which it is.
    return type == "fuseblk";
}

} // namespace MountTable
