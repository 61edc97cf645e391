#include "platform/FileAttributes.h"

#include "platform/FileCreationTime.h"

#include <algorithm>
#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The bytes a query of the system fills, asked for its size first; the
// size may grow between the two calls, so a buffer found short is asked
// for again.
template <typename Query> bool ReadSized(QByteArray& out, Query query)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = query(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(qsizetype(size));
        const ssize_t got = size == 0 ? 0 : query(out.data(), size_t(size));
        if (got >= 0) {
            out.resize(qsizetype(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    errno = ERANGE;
    return false;
}

bool ReadExtended(int fd, QList<QPair<QByteArray, QByteArray>>& extended)
{
    extended.clear();
    QByteArray names;
    if (!ReadSized(names, [fd](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); })) {
        // A file system without extended attributes: the file has none.
        return errno == ENOTSUP;
    }
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        const bool read = ReadSized(value, [fd, &name](char* buffer, size_t size) {
            return ::fgetxattr(fd, name.constData(), buffer, size);
        });
        if (!read) {
            // Removed between the listing and the reading: not the file's any more.
            if (errno == ENODATA)
                continue;
            return false;
        }
        extended.append({name, value});
    }
    std::sort(extended.begin(), extended.end());
    return true;
}

// The inode flags a file's owner may set and that say how its content is
// kept (chattr's letters s u c S i a d A j t C m); the file system's own
// (extents, inline data, encryption and the like) are not the owner's.
constexpr unsigned int kOwnerFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL |
                                     FS_APPEND_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL |
                                     FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL;

constexpr const char* kAccessList = "system.posix_acl_access";

// A file system that keeps no inode flags answers so.
bool keepsNoFlags(int error)
{
    return error == ENOTTY || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

bool ReadFlags(int fd, unsigned int& flags)
{
    int raw = 0;
    flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &raw) != 0)
        return keepsNoFlags(errno);
    flags = static_cast<unsigned int>(raw) & kOwnerFlags;
    return true;
}

bool GiveFlags(int fd, unsigned int wanted)
{
    int raw = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &raw) != 0)
        return wanted == 0 && keepsNoFlags(errno);
    const unsigned int flags = static_cast<unsigned int>(raw);
    if ((flags & kOwnerFlags) == wanted)
        return true;
    int next = static_cast<int>((flags & ~kOwnerFlags) | wanted);
    return ::ioctl(fd, FS_IOC_SETFLAGS, &next) == 0;
}

bool hasAttribute(const FileAttributes& attributes, const QByteArray& name)
{
    return std::any_of(attributes.extended.begin(), attributes.extended.end(),
                       [&name](const auto& attribute) { return attribute.first == name; });
}

std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

void step()
{
    if (stepHook())
        stepHook()();
}

} // namespace

bool FileAttributes::Read(int fd, FileAttributes& attributes)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return false;
    attributes.owner = status.st_uid;
    attributes.group = status.st_gid;
    attributes.mode = status.st_mode & 07777;
    if (!ReadExtended(fd, attributes.extended) || !ReadFlags(fd, attributes.flags))
        return false;
    const FileCreationTime::Attribute creation = FileCreationTime::Read(fd);
    attributes.creationName = creation.name;
    attributes.creationValue = creation.value;
    return true;
}

void SetFileAttributesStepHook(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

bool GiveFileAttributes(int fd, const FileAttributes& wanted)
{
    // A file that may not be changed, or only added to, has no new copy: a
    // copy given those flags could not even be removed again.
    if ((wanted.flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
        errno = EPERM;
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return false;
    // Private to its owner until every right is the old file's: given the
    // old file's group first and its mode after, a copy would let that
    // group read it in the instant before an access list that keeps the
    // group out takes the mode's group bits for its mask.
    if ((status.st_mode & 077) != 0 && ::fchmod(fd, status.st_mode & 07700) != 0)
        return false;
    step();
    // Naming its own owner, a process may give its file any group it is a
    // member of; any other owner needs privileges.
    if ((status.st_uid != wanted.owner || status.st_gid != wanted.group) &&
        ::fchown(fd, wanted.owner, wanted.group) != 0)
        return false;
    step();
    FileAttributes now;
    if (!FileAttributes::Read(fd, now))
        return false;
    // What the system gave the new file of its own (a folder's default
    // access list) goes first, then the old file's attributes are set, its
    // access list among the last: that list sets the mode's rights as the
    // old file's own mode has them.
    for (const auto& given : now.extended) {
        if (!hasAttribute(wanted, given.first)) {
            if (::fremovexattr(fd, given.first.constData()) != 0)
                return false;
            step();
        }
    }
    const auto give = [fd](const QByteArray& name, const QByteArray& value) {
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
        step();
        return true;
    };
    for (const auto& [name, value] : wanted.extended) {
        if (name != kAccessList && !give(name, value))
            return false;
    }
    if (!wanted.creationName.isEmpty() && FileCreationTime::Read(fd).value != wanted.creationValue) {
        if (!FileCreationTime::Give(fd, {wanted.creationName, wanted.creationValue}))
            return false;
        step();
    }
    if (!GiveFlags(fd, wanted.flags))
        return false;
    step();
    // The rights last, so the copy lets others in only once it is the old
    // file in every other respect.
    for (const auto& [name, value] : wanted.extended) {
        if (name == kAccessList && !give(name, value))
            return false;
    }
    // After the owner: a change of owner takes the set-id bits away.
    if (::fstat(fd, &status) != 0)
        return false;
    if ((status.st_mode & 07777) != (wanted.mode & 07777)) {
        if (::fchmod(fd, wanted.mode & 07777) != 0)
            return false;
        step();
    }
    return FileAttributes::Read(fd, now) && now == wanted;
}
