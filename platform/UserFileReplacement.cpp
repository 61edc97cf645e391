#include "platform/UserFileReplacement.h"

#include "platform/UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void()>& beforeReplaceHook()
{
    static std::function<void()> hook;
    return hook;
}

thread_local UserFileWriteScope* innermostScope = nullptr;
thread_local QString lastError;

QString absolute(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

UserFileReplacement::UserFileReplacement(const QString& path) : m_path(path)
{
    lastError.clear();
    errno = 0;
    m_target = UserFileWriteTarget(path);
    if (m_target.isEmpty()) {
        const int error = errno != 0 ? errno : ENOENT;
        fail(error == ELOOP ? Loop : Gone, error);
        return;
    }
    struct stat status = {};
    if (::lstat(QFile::encodeName(m_target).constData(), &status) != 0) {
        if (errno != ENOENT)
            fail(Failed, errno);
        else
            m_found = true;
        return;
    }
    m_exists = true;
    m_found = true;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_owner = status.st_uid;
    m_group = status.st_gid;
    m_mode = status.st_mode & 07777;
}

UserFileReplacement::UserFileReplacement(const QString& path, int readFd) : UserFileReplacement(path)
{
    if (m_status != Ready)
        return;
    struct stat read = {};
    if (::fstat(readFd, &read) != 0) {
        m_found = false;
        fail(Failed, errno);
        return;
    }
    // The link was pointed elsewhere between the read and the resolving.
    if (!m_exists || read.st_dev != m_device || read.st_ino != m_inode) {
        fail(Moved, ESTALE);
        return;
    }
    m_owner = read.st_uid;
    m_group = read.st_gid;
    m_mode = read.st_mode & 07777;
}

UserFileReplacement::~UserFileReplacement()
{
    DiscardTemporary();
}

void UserFileReplacement::DiscardTemporary()
{
    closeTemporary();
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
    m_temporary.clear();
}

bool UserFileReplacement::fail(Status status, int error)
{
    m_status = status;
    m_error = error;
    lastError = ErrorString();
    return false;
}

QString UserFileReplacement::LastErrorString()
{
    return lastError;
}

void UserFileReplacement::closeTemporary()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int UserFileReplacement::OpenTemporary()
{
    // A step the system refused (a full disk) may be tried again; the file
    // found stays the one to replace.
    if (m_status == Failed && m_found)
        m_status = Ready;
    if (m_status != Ready)
        return -1;
    if (m_fd >= 0)
        return m_fd;
    const QFileInfo info(m_target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = info.absolutePath() + QStringLiteral("/.%1.%2")
                                                       .arg(info.fileName())
                                                       .arg(QRandomGenerator::global()->generate(), 8, 16,
                                                            QLatin1Char('0'));
        // Made as any new file is (the umask applies); an existing file's
        // mode is given it before it takes that file's place.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temporary = name;
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    fail(Failed, errno);
    return -1;
}

bool UserFileReplacement::stillTheFileFound() const
{
    struct stat status = {};
    const bool there = ::lstat(QFile::encodeName(m_target).constData(), &status) == 0;
    if (!m_exists)
        return !there && errno == ENOENT;
    if (!there || status.st_dev != m_device || status.st_ino != m_inode)
        return false;
    // The path as the user named it, its links followed now, still ends there.
    return ::stat(QFile::encodeName(m_path).constData(), &status) == 0 && status.st_dev == m_device &&
           status.st_ino == m_inode;
}

bool UserFileReplacement::Commit(const RenameFunction& rename)
{
    if (m_status != Ready)
        return false;
    if (m_fd < 0)
        return fail(Failed, EBADF);
    if (::fsync(m_fd) != 0)
        return fail(Failed, errno);
    if (m_exists && !KeepOwnerAndMode(m_fd, m_owner, m_group, m_mode))
        return fail(errno == EPERM ? OwnerNotKept : Failed, errno);
    struct stat written = {};
    if (::fstat(m_fd, &written) != 0)
        return fail(Failed, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(Failed, errno);
    if (beforeReplaceHook())
        beforeReplaceHook()();
    if (!stillTheFileFound() || !UserFileWriteScope::Allows(m_path, m_target, m_exists, m_device, m_inode))
        return fail(Moved, ESTALE);
    const bool renamed = rename ? rename(m_temporary, m_target)
                                : ::rename(QFile::encodeName(m_temporary).constData(),
                                           QFile::encodeName(m_target).constData()) == 0;
    if (!renamed)
        return fail(Failed, errno != 0 ? errno : EIO);
    m_temporary.clear();
    m_status = Replaced;
    lastError.clear();
    UserFileWriteScope::Replaced(m_path, m_target, written.st_dev, written.st_ino);
    return true;
}

QString UserFileReplacement::ErrorString() const
{
    switch (m_status) {
    case Ready:
    case Replaced:
        return QString();
    case Gone:
        return QStringLiteral("The file that the link \"%1\" names is gone.").arg(m_path);
    case Loop:
        return QStringLiteral("The links of \"%1\" lead round in a loop.").arg(m_path);
    case Moved:
        return QStringLiteral("\"%1\" was not written: it is no longer the file that was read, "
                              "another file took its place or its link leads elsewhere now.")
            .arg(m_path);
    case OwnerNotKept:
        return QStringLiteral("\"%1\" was not written: it belongs to a user or group that a file "
                              "written in its place could not keep.")
            .arg(m_path);
    case Failed:
        break;
    }
    return qt_error_string(m_error);
}

void UserFileReplacement::SetBeforeReplaceHook(std::function<void()> hook)
{
    beforeReplaceHook() = std::move(hook);
}

UserFileWriteScope::UserFileWriteScope(const QString& path, const QString& file, dev_t device, ino_t inode)
    : m_path(absolute(path)), m_file(absolute(file)), m_device(device), m_inode(inode), m_outer(innermostScope)
{
    innermostScope = this;
}

UserFileWriteScope::~UserFileWriteScope()
{
    innermostScope = m_outer;
}

bool UserFileWriteScope::covers(const QString& path, const QString& target) const
{
    const QString named = absolute(path);
    const QString landing = absolute(target);
    return named == m_path || landing == m_file || landing == m_path;
}

bool UserFileWriteScope::Allows(const QString& path, const QString& target, bool exists, dev_t device,
                                ino_t inode)
{
    for (const UserFileWriteScope* scope = innermostScope; scope; scope = scope->m_outer) {
        if (scope->covers(path, target) && (!exists || device != scope->m_device || inode != scope->m_inode))
            return false;
    }
    return true;
}

void UserFileWriteScope::Replaced(const QString& path, const QString& target, dev_t device, ino_t inode)
{
    for (UserFileWriteScope* scope = innermostScope; scope; scope = scope->m_outer) {
        if (scope->covers(path, target)) {
            scope->m_device = device;
            scope->m_inode = inode;
            scope->m_wrote = true;
        }
    }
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
