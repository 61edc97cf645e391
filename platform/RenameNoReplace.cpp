#include "platform/RenameNoReplace.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

bool RenameNoReplace(const QByteArray& from, const QByteArray& to, int& error)
{
    return RenameNoReplaceAt(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), error);
}

bool RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to, int& error)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link is just as
    // exclusive for files; a folder, or a file system without links, takes
    // the plain rename behind a check.
    if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
        ::unlinkat(fromFolder, from, 0);
        return true;
    }
    error = errno;
    if (error == EEXIST)
        return false;
    struct stat st;
    if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        error = EEXIST;
        return false;
    }
    if (::renameat(fromFolder, from, toFolder, to) == 0)
        return true;
    error = errno;
    return false;
}
