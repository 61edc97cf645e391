#include "platform/FileAttributes.h"

#include <algorithm>
#include <cerrno>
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

} // namespace

bool FileAttributes::Read(int fd, FileAttributes& attributes)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return false;
    attributes.owner = status.st_uid;
    attributes.group = status.st_gid;
    attributes.mode = status.st_mode & 07777;
    return ReadExtended(fd, attributes.extended);
}

bool GiveFileAttributes(int fd, const FileAttributes& wanted)
{
    if (!KeepOwnerAndMode(fd, wanted.owner, wanted.group, wanted.mode))
        return false;
    FileAttributes now;
    if (!FileAttributes::Read(fd, now))
        return false;
    // What the system gave the new file of its own (a folder's default
    // access list) goes first, then the old file's attributes are set. The
    // access list sets the mode's group bits to its mask, as the old file's
    // own mode has them; the mode is set again only where it differs.
    for (const auto& given : now.extended) {
        const bool kept =
            std::any_of(wanted.extended.begin(), wanted.extended.end(),
                        [&given](const auto& attribute) { return attribute.first == given.first; });
        if (!kept && ::fremovexattr(fd, given.first.constData()) != 0)
            return false;
    }
    for (const auto& [name, value] : wanted.extended) {
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    if (!KeepOwnerAndMode(fd, wanted.owner, wanted.group, wanted.mode) || !FileAttributes::Read(fd, now))
        return false;
    return now == wanted;
}

bool KeepOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return false;
    // Naming its own owner, a process may give its file any group it is a
    // member of; any other owner needs privileges.
    if ((status.st_uid != owner || status.st_gid != group) && ::fchown(fd, owner, group) != 0)
        return false;
    // After the owner: a change of owner takes the set-id bits away. A file
    // system without modes (which refuses any change) gives every file the same.
    if (::fstat(fd, &status) != 0)
        return false;
    return (status.st_mode & 07777) == (mode & 07777) || ::fchmod(fd, mode & 07777) == 0;
}
