#include "platform/FileCreationTime.h"

#include "platform/DebugOutput.h"
#include "platform/MountTable.h"
#include "platform/UserFile.h"

#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileCreationTime {

namespace {

// The file systems' magic numbers, as fstatfs gives them.
constexpr unsigned long kCifsMagic = 0xff534d42;
constexpr unsigned long kSmb2Magic = 0xfe534d42;
constexpr unsigned long kFuseMagic = 0x65735546;

constexpr const char* kCifsName = "user.cifs.creationtime";
constexpr const char* kNtfs3gName = "system.ntfs_crtime";

Seam& theSeam()
{
    static Seam seam;
    return seam;
}

BirthTimeLook& theBirthTimeSeam()
{
    static BirthTimeLook look;
    return look;
}

quint64 ticksOf(const FILETIME& time)
{
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Whether a FUSE mount is ntfs-3g's (or its low-level twin's): named as the
// mount's subtype ("fuseblk.ntfs-3g"), or as the source of a mount without
// one. A mount of a disk of its own names no program at all; ntfs-3g is the
// one that mounts them so, and any other refuses the attribute.
bool isNtfs3g(QByteArrayView type, QByteArrayView source)
{
    const auto isProgram = [](QByteArrayView name) { return name == "ntfs-3g" || name == "lowntfs-3g"; };
    for (QByteArrayView fuse : {QByteArrayView("fuse"), QByteArrayView("fuseblk")})
        if (type.startsWith(fuse) && type.size() > fuse.size() && type[fuse.size()] == '.')
            return isProgram(type.sliced(fuse.size() + 1));
    if (type == "fuse")
        return isProgram(source);
    return type == "fuseblk";
}

unsigned long magicOf(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return 0;
    return static_cast<unsigned long>(fs.f_type) & 0xffffffffUL;
}

FileSystem fileSystemOf(int fd, const Seam& seam)
{
    FileSystem fileSystem;
    fileSystem.magic = seam.magicOf ? seam.magicOf(fd) : magicOf(fd);
    if (fileSystem.magic != kFuseMagic)
        return fileSystem;
    // Where the open file really lies names the mount holding it.
    char real[PATH_MAX];
    const ssize_t length =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), real, sizeof real);
    if (length > 0 && length < ssize_t(sizeof real))
        MountTable::MountHolding(MountTable::Read(MountTable::TablePath()), QByteArray(real, length),
                                 &fileSystem.mountType, &fileSystem.mountSource);
    return fileSystem;
}

int setAttribute(int fd, const QByteArray& name, const QByteArray& value)
{
    return ::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0);
}

ssize_t getAttribute(int fd, const QByteArray& name, QByteArray& value)
{
    // Either attribute is a 64-bit count; anything longer is not one.
    value.resize(16);
    const ssize_t size = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
    value.resize(size < 0 ? 0 : qsizetype(size));
    return size;
}

// The birth time statx reports, following a link as any look at the file
// does; none where the file system keeps none or the look fails.
std::optional<qint64> birthTimeOf(const QByteArray& path)
{
    struct statx status
    {
    };
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_BTIME))
        return std::nullopt;
    return qint64(status.stx_btime.tv_sec);
}

Attribute ntfs3gAttribute(quint64 ticks)
{
    // ntfs-3g takes the time as the volume stores it, little-endian.
    const quint64 stored = qToLittleEndian(ticks);
    return {kNtfs3gName, QByteArray(reinterpret_cast<const char*>(&stored), sizeof stored)};
}

} // namespace

Attribute AttributeFor(const FileSystem& fileSystem, const FILETIME& time)
{
    const quint64 ticks = ticksOf(time);
    Attribute attribute;
    if (fileSystem.magic == kCifsMagic || fileSystem.magic == kSmb2Magic) {
        // The kernel's client reads the count as a number of the machine's
        // own byte order and sends it to the server as the creation time.
        attribute.name = kCifsName;
        attribute.value = QByteArray(reinterpret_cast<const char*>(&ticks), sizeof ticks);
    } else if (fileSystem.magic == kFuseMagic && isNtfs3g(fileSystem.mountType, fileSystem.mountSource)) {
        attribute = ntfs3gAttribute(ticks);
    }
    return attribute;
}

bool Set(int fd, const FILETIME& time)
{
    const Seam& seam = theSeam();
    const FileSystem fileSystem = fileSystemOf(fd, seam);
    Attribute attribute = AttributeFor(fileSystem, time);
    // A FUSE mount the table does not name as ntfs-3g's (one made from an
    // image may show as plain "fuse") is ntfs-3g's when its file says so.
    if (attribute.name.isEmpty() && fileSystem.magic == kFuseMagic && Read(fd).name == kNtfs3gName)
        attribute = ntfs3gAttribute(ticksOf(time));
    if (attribute.name.isEmpty()) {
        OutputDebugString(
            QStringLiteral("FileCreationTime: this file system keeps no creation time a program can set"));
        return false;
    }
    const int result = seam.setAttribute ? seam.setAttribute(fd, attribute.name, attribute.value)
                                         : setAttribute(fd, attribute.name, attribute.value);
    if (result != 0) {
        OutputDebugString(QStringLiteral("FileCreationTime: the file system refused the creation time: %1")
                              .arg(qt_error_string(errno)));
        return false;
    }
    return true;
}

Attribute Read(int fd)
{
    const Seam& seam = theSeam();
    const unsigned long magic = seam.magicOf ? seam.magicOf(fd) : magicOf(fd);
    QByteArray name;
    if (magic == kCifsMagic || magic == kSmb2Magic)
        name = kCifsName;
    else if (magic == kFuseMagic)
        name = kNtfs3gName;
    else
        return {};
    QByteArray value;
    const ssize_t size =
        seam.getAttribute ? seam.getAttribute(fd, name, value) : getAttribute(fd, name, value);
    if (size != ssize_t(sizeof(quint64)) || value.size() != qsizetype(sizeof(quint64)))
        return {};
    return {name, value};
}

bool Give(int fd, const Attribute& attribute)
{
    if (attribute.name.isEmpty()) {
        errno = ENOTSUP;
        return false;
    }
    const Seam& seam = theSeam();
    return (seam.setAttribute ? seam.setAttribute(fd, attribute.name, attribute.value)
                              : setAttribute(fd, attribute.name, attribute.value)) == 0;
}

bool ReadTime(int fd, FILETIME* time)
{
    const Attribute attribute = Read(fd);
    if (attribute.name.isEmpty())
        return false;
    quint64 ticks = 0;
    memcpy(&ticks, attribute.value.constData(), sizeof ticks);
    // ntfs-3g gives the count as the volume stores it, little-endian; the
    // kernel's SMB client in the machine's own order.
    if (attribute.name == kNtfs3gName)
        ticks = qFromLittleEndian(ticks);
    time->dwLowDateTime = quint32(ticks);
    time->dwHighDateTime = quint32(ticks >> 32);
    return true;
}

std::optional<qint64> CreatedSeconds(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    const BirthTimeLook& look = theBirthTimeSeam();
    if (const std::optional<qint64> born = look ? look(native) : birthTimeOf(native))
        return born;
    // Opened as every reader of a user's file opens it: never waiting on a
    // pipe, never taking a terminal, and only a regular file is kept open.
    // A folder keeps its creation time in the same attribute; opened as a
    // folder only, it can be nothing that waits.
    UserFileState state = UserFileState::Missing;
    int fd = OpenUserFile(path, &state, O_NOCTTY);
    if (fd < 0 && state == UserFileState::Folder)
        fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    FILETIME time;
    const bool kept = ReadTime(fd, &time);
    ::close(fd);
    if (!kept)
        return std::nullopt;
    return UnixTimeFromFileTime(time);
}

void SetSeam(Seam seam)
{
    theSeam() = std::move(seam);
}

void SetBirthTimeSeam(BirthTimeLook look)
{
    theBirthTimeSeam() = std::move(look);
}

} // namespace FileCreationTime
