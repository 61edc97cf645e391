/*
 * Opens a path for reading only when it is a regular file, and says what was found otherwise. The
 * descriptor form of OpenUserFile opens non-blocking, so a FIFO or device cannot hold the open. It
 * then checks the type with fstat on the open descriptor and only after that makes reads blocking
 * again. The QFile form and CheckUserFile go through it. UserFileWriteTarget works out, through
 * links, which file a write to the path would reach.
 */
#include "platform/UserFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The errors that mean nothing lies at the path become Missing. Any other error, such as EACCES,
// becomes Unreadable.
UserFileState StateOfOpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return UserFileState::Missing;
    // A device that is not there or a socket cannot be opened at all.
    case ENXIO:
    case ENODEV:
    case EOPNOTSUPP:
        return UserFileState::NotRegular;
    default:
        return UserFileState::Unreadable;
    }
}

} // namespace

int OpenUserFile(const QString& path, UserFileState* state, int extraFlags, struct stat* info)
{
    const auto tell = [state](UserFileState found) {
        if (state)
            *state = found;
    };
    // The encoded name would end at an embedded NUL and name another file, so such a path is
    // refused as missing.
    if (path.isEmpty() || path.contains(QChar(0))) {
        tell(UserFileState::Missing);
        errno = ENOENT;
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO read-only would wait for a writer. extraFlags are added
    // to these flags.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags);
    if (fd < 0) {
        tell(StateOfOpenError(errno));
        return -1;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        // close may change errno, so the fstat error is kept and restored for the caller.
        const int error = errno;
        ::close(fd);
        tell(UserFileState::Unreadable);
        errno = error;
        return -1;
    }
    // The type is judged on the descriptor already opened, so the file checked is the file that
    // would be read.
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        const bool folder = S_ISDIR(status.st_mode);
        tell(folder ? UserFileState::Folder : UserFileState::NotRegular);
        // Callers that look only at errno still get a reason: EISDIR for a folder, ENODEV for any
        // other non-regular file.
        errno = folder ? EISDIR : ENODEV;
        return -1;
    }
    // A regular file is read as any file: its reads wait for the disk.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        tell(UserFileState::Unreadable);
        errno = error;
        return -1;
    }
    if (info)
        *info = status;
    tell(UserFileState::Regular);
    return fd;
}

bool OpenUserFile(QFile& file, const QString& path, QIODevice::OpenMode mode, UserFileState* state)
{
    if (file.isOpen())
        file.close();
    const int fd = OpenUserFile(path, state);
    if (fd < 0)
        return false;
    // The write bits are cleared and ReadOnly is forced, so ReadWrite|Text becomes ReadOnly|Text.
    const QIODevice::OpenMode reading = (mode & ~QIODevice::OpenMode(QIODevice::ReadWrite)) | QIODevice::ReadOnly;
    // AutoCloseHandle gives the descriptor to the QFile. It is closed here only when the open
    // failed.
    if (!file.open(fd, reading, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (state)
            *state = UserFileState::Unreadable;
        return false;
    }
    return true;
}

UserFileState CheckUserFile(const QString& path)
{
    UserFileState state = UserFileState::Missing;
    const int fd = OpenUserFile(path, &state);
    if (fd >= 0)
        ::close(fd);
    return state;
}

QString UserFileWriteTarget(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0))) {
        errno = ENOENT;
        return QString();
    }
    const auto realPath = [](const QByteArray& name) {
        char* resolved = ::realpath(name.constData(), nullptr);
        if (!resolved)
            return QString();
        const QString real = QFile::decodeName(resolved);
        std::free(resolved);
        return real;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    // lstat also succeeds for a dangling link, but realpath then fails and the result is empty.
    if (::lstat(name.constData(), &status) == 0)
        return realPath(name);
    if (errno != ENOENT)
        return QString();
    // No file of that name yet: it is made in the folder the path leads to,
    // found as the system finds it (a ".." after a link leads out of the
    // folder the link names, not back beside the link).
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path ending in a slash, such as "a/b/", leaves an empty name and is refused with EISDIR.
    const QString fileName = path.mid(slash + 1);
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
        errno = EISDIR;
        return QString();
    }
    // With no slash the folder is "."; with only a leading slash it is "/". For example "/x" gives
    // "/" and the result "/x".
    const QString folder = realPath(QFile::encodeName(slash < 0    ? QStringLiteral(".")
                                                      : slash == 0 ? QStringLiteral("/")
                                                                   : path.left(slash)));
    if (folder.isEmpty())
        return QString();
    return folder == QLatin1String("/") ? folder + fileName : folder + QLatin1Char('/') + fileName;
}
