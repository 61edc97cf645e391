#include "platform/UserFileReplacement.h"

#include "platform/FileClock.h"
#include "platform/InPlaceWrite.h"
#include "platform/KeptCopyRecord.h"
#include "platform/OpenForWriting.h"
#include "platform/RenameNoReplace.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void()>& beforeReplaceHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& afterCheckHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& afterReplaceHook()
{
    static std::function<void()> hook;
    return hook;
}

void runHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

thread_local UserFileWriteScope* innermostScope = nullptr;
thread_local QString lastError;

QString absolute(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool sameFile(const struct stat& status, dev_t device, ino_t inode)
{
    return status.st_dev == device && status.st_ino == inode;
}

int systemRename(int folder, const char* temporary, const char* target, unsigned int flags)
{
    if (flags == RENAME_NOREPLACE) {
        int error = 0;
        if (RenameNoReplaceAt(folder, temporary, folder, target, error))
            return 0;
        errno = error;
        return -1;
    }
    return ::renameat2(folder, temporary, folder, target, flags);
}

// The system cannot swap two names on this file system.
bool cannotSwap(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

} // namespace

UserFileReplacement::UserFileReplacement(const QString& path) : m_path(path)
{
    lastError.clear();
    resolve();
}

UserFileReplacement::UserFileReplacement(const QString& path, int readFd, const struct stat* asRead,
                                         bool openForWritingAtRead)
    : m_path(path), m_read(true)
{
    lastError.clear();
    resolve();
    if (m_status != Ready)
        return;
    // The file is written only as it was read: a look any later change is
    // told from, unless the caller took one before it read.
    struct stat read = {};
    if (asRead ? ::fstat(readFd, &read) != 0 : !FileClock::SettledLook(readFd, &read)) {
        m_found = false;
        fail(Failed, errno);
        return;
    }
    m_asRead = asRead ? *asRead : read;
    // The link was pointed elsewhere between the read and the resolving.
    if (!m_exists || !sameFile(read, m_device, m_inode)) {
        fail(Moved, ESTALE);
        return;
    }
    // Asked after the look, before a caller that looked here reads: a save
    // whose write spans the look holds the file open for writing.
    if (openForWritingAtRead || openElsewhere(readFd))
        fail(OpenElsewhere, ETXTBSY);
}

bool UserFileReplacement::openElsewhere(int readFd)
{
    m_openElsewhere = m_openElsewhere || IsOpenForWriting(readFd) == OpenForWriting::Yes;
    return m_openElsewhere;
}

UserFileReplacement::~UserFileReplacement()
{
    DiscardTemporary();
    if (m_folder >= 0)
        ::close(m_folder);
}

void UserFileReplacement::resolve()
{
    errno = 0;
    m_target = UserFileWriteTarget(m_path);
    if (m_target.isEmpty()) {
        const int error = errno != 0 ? errno : ENOENT;
        struct stat status = {};
        const bool link =
            ::lstat(QFile::encodeName(m_path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
        fail(error == ELOOP ? Loop : (link ? Gone : Failed), error);
        return;
    }
    // The real path has no link left on it: opening its folder now is the
    // same resolution, and every later step goes through what was opened.
    const QFileInfo info(m_target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    m_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0 && errno == EACCES)
        m_folder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        fail(Failed, errno);
        return;
    }
    m_name = QFile::encodeName(info.fileName());
    struct stat status = {};
    if (::fstatat(m_folder, m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            fail(Failed, errno);
        // The mark a name gets whose bytes were no text: the file meant is
        // another, and no file is made under a name the user did not give.
        else if (m_path.contains(QChar::ReplacementCharacter))
            fail(Failed, EILSEQ);
        else
            m_found = true;
        return;
    }
    // A link put in the file's place since its path was resolved.
    if (S_ISLNK(status.st_mode)) {
        fail(Moved, ESTALE);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        m_kind = status.st_mode & S_IFMT;
        fail(NotRegular, S_ISDIR(status.st_mode) ? EISDIR : ENODEV);
        return;
    }
    m_exists = true;
    m_found = true;
    m_device = status.st_dev;
    m_inode = status.st_ino;
}

bool UserFileReplacement::MayWrite()
{
    if (m_folder < 0)
        return false;
    if (::faccessat(m_folder, m_exists ? m_name.constData() : ".", W_OK, AT_EACCESS) == 0)
        return true;
    // Refused with the system's word for it: a read-only file system is not
    // a file this user lacks the right to.
    return fail(Failed, errno);
}

bool UserFileReplacement::WriteFailed(int error)
{
    return fail(Failed, error > 0 ? error : EIO);
}

void UserFileReplacement::DiscardTemporary()
{
    closeTemporary();
    if (!m_temporaryName.isEmpty())
        ::unlinkat(m_folder, m_temporaryName.constData(), 0);
    m_temporaryName.clear();
    m_temporary.clear();
    m_newCopyRecord.End();
}

bool UserFileReplacement::note(KeptCopyRecord& record, KeptCopyRecord::Kind kind, const QString& copy) const
{
    // A note of an earlier attempt (a name taken meanwhile) named no copy.
    record.End();
    if (record.Begin(kind, m_target, copy))
        return true;
    m_noteError = record.ErrorString();
    return false;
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

void UserFileReplacement::ClearLastError()
{
    lastError.clear();
}

void UserFileReplacement::closeTemporary()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int UserFileReplacement::makeHidden(const char* suffix, mode_t mode, bool elsewhere, bool named,
                                    QString& shown, QByteArray& nameInFolder, const Noting& noting) const
{
    const QString fileName = QFileInfo(m_target).fileName();
    const auto randomName = [&](const QString& prefix) {
        return QStringLiteral("%1%2.%3%4")
            .arg(prefix, fileName)
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
            .arg(QLatin1String(suffix));
    };
    // A new file of a random name in the folder (the file's, when at is
    // given): its descriptor and the path it was made at, or -1.
    const auto makeIn = [&](int at, const QString& folder, const QString& prefix, QString& made) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const QString name = randomName(prefix);
            const QByteArray encoded = QFile::encodeName(at >= 0 ? name : folder + QLatin1Char('/') + name);
            // A copy that may outlive the process is noted before it is made.
            if (noting && !noting(folder + QLatin1Char('/') + name))
                return -1;
            const int fd = ::openat(at >= 0 ? at : AT_FDCWD, encoded.constData(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                made = folder + QLatin1Char('/') + name;
                return fd;
            }
            if (errno != EEXIST)
                break;
        }
        return -1;
    };
    const QString fileFolder = QFileInfo(m_target).absolutePath();
    const int fd = makeIn(m_folder, fileFolder, QStringLiteral("."), shown);
    if (fd >= 0) {
        nameInFolder = QFile::encodeName(QFileInfo(shown).fileName());
        return fd;
    }
    // A folder this user may not write: the file itself may still be
    // written, in place, from a file kept elsewhere.
    if (!m_noteError.isEmpty() || !elsewhere || (errno != EACCES && errno != EPERM))
        return -1;
    nameInFolder.clear();
    if (named) {
        // A copy that may have to outlive the process is kept where a
        // restart leaves it, in this user's own state folder, under the
        // file's name so the user can tell whose it is; never in the
        // temporary folder, which the system empties at boot.
        const QString stateFolder = KeptCopyRecord::MadeStateFolder();
        if (stateFolder.isEmpty()) {
            m_noteError = KeptCopyRecord::StateFolderError();
            errno = EACCES;
            return -1;
        }
        return makeIn(-1, stateFolder, QString(), shown);
    }
    const QString temporaryFolder = QDir::tempPath();
    const int unnamed =
        ::open(QFile::encodeName(temporaryFolder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        shown = temporaryFolder;
        return unnamed;
    }
    const int temporary = makeIn(-1, temporaryFolder, QStringLiteral("."), shown);
    if (temporary >= 0)
        ::unlink(QFile::encodeName(shown).constData());
    return temporary;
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
    // A new file is made as any new file is (the umask applies); the copy of
    // an existing file is private until it has that file's attributes. One
    // made beside the file outlives a process killed before it is put in
    // place, so the next start names it.
    m_noteError.clear();
    const int fd = makeHidden(
        "", m_exists ? 0600 : 0666, m_exists, false, m_temporary, m_temporaryName,
        [this](const QString& copy) { return note(m_newCopyRecord, KeptCopyRecord::Kind::NewCopy, copy); });
    if (fd < 0) {
        m_newCopyRecord.End();
        fail(Failed, errno);
        return -1;
    }
    // Unnamed, in the temporary folder: nothing of it outlives the process.
    if (m_temporaryName.isEmpty())
        m_newCopyRecord.End();
    m_fd = fd;
    return fd;
}

int UserFileReplacement::openInFolder(int flags, dev_t device, ino_t inode) const
{
    // Never waiting on a pipe, nor taking a terminal, put there meanwhile.
    const int fd =
        ::openat(m_folder, m_name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !sameFile(status, device, inode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

bool UserFileReplacement::stillTheFileFound() const
{
    struct stat status = {};
    const bool there = ::fstatat(m_folder, m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!m_exists)
        return !there && errno == ENOENT;
    if (!there || !sameFile(status, m_device, m_inode))
        return false;
    // The path as the user named it, its links followed now, still ends there.
    return ::stat(QFile::encodeName(m_path).constData(), &status) == 0 && sameFile(status, m_device, m_inode);
}

bool UserFileReplacement::Commit(const RenameFunction& rename)
{
    if (m_status != Ready)
        return false;
    if (m_fd < 0)
        return fail(Failed, EBADF);
    runHook(beforeReplaceHook());
    if (!stillTheFileFound() || !scopeAllows())
        return fail(Moved, ESTALE);
    runHook(afterCheckHook());

    bool byRename = !m_temporaryName.isEmpty();
    if (byRename && m_exists) {
        // The new copy takes the old file's place only when it can be that
        // file in every respect, and the file has no name but this one.
        const int old = openInFolder(O_RDONLY, m_device, m_inode);
        if (old < 0 && errno == ESTALE)
            return fail(Moved, ESTALE);
        // The status before the attributes: a change made while they are
        // read, or until the swap, shows as a later change time.
        const bool status = old >= 0 && FileClock::SettledLook(old, &m_oldStatus);
        if (status && !asReadStill(m_oldStatus)) {
            // Written by another program since it was read: its write stays.
            ::close(old);
            m_changed = true;
            DiscardTemporary();
            return fail(Moved, ESTALE);
        }
        byRename = status && m_oldStatus.st_nlink == 1 && FileAttributes::Read(old, m_oldAttributes) &&
                   GiveFileAttributes(m_fd, m_oldAttributes);
        if (old >= 0)
            ::close(old);
    }
    const bool replaced =
        byRename ? replaceByRename(rename ? rename : RenameFunction(systemRename)) : replaceInPlace();
    DiscardTemporary();
    if (!replaced)
        return false;
    m_status = Replaced;
    lastError.clear();
    UserFileWriteScope::Replaced(m_path, m_target, m_written);
    return true;
}

bool UserFileReplacement::scopeAllows()
{
    struct stat found = m_asRead;
    const bool there =
        m_exists && (m_read || ::fstatat(m_folder, m_name.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0);
    bool changed = false;
    if (UserFileWriteScope::Allows(m_path, m_target, there ? &found : nullptr, &changed))
        return true;
    m_changed = changed;
    return false;
}

bool UserFileReplacement::replaceByRename(const RenameFunction& rename)
{
    // The new copy is let in under the file's name only once the clock has
    // passed its times: a save another program makes into it right after is
    // stamped later, and no look takes that save for this write.
    struct stat written = {};
    if (::fsync(m_fd) != 0 || !FileClock::SettledLook(m_fd, &written))
        return fail(Failed, errno);
    const int fd = m_fd;
    m_fd = -1;
    // The new copy stays known by a descriptor of its own past the swap:
    // the file the commit leaves is told from it, not looked up by name.
    const int newCopy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto closeNewCopy = qScopeGuard([newCopy] {
        if (newCopy >= 0)
            ::close(newCopy);
    });
    if (::close(fd) != 0)
        return fail(Failed, errno);
    const char* temporary = m_temporaryName.constData();
    bool swapped = false;
    // From here the new copy may take the file's place, and, swapped, the
    // name it leaves may hold the old file.
    if (m_newCopyRecord.IsActive() && !m_newCopyRecord.Touching())
        return fail(Failed, errno);
    if (!m_exists) {
        // A file made meanwhile under the name is another program's.
        if (rename(m_folder, temporary, m_name.constData(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            return error == EEXIST ? fail(Moved, ESTALE) : fail(Failed, error);
        }
    } else if (!unchangedAt(m_name.constData(), false)) {
        if (m_openElsewhere)
            return fail(OpenElsewhere, ETXTBSY);
        // Changed by another program since its attributes were read: its
        // content, rights or names stay as that program left them.
        m_changed = true;
        return fail(Moved, ESTALE);
    } else if (rename(m_folder, temporary, m_name.constData(), RENAME_EXCHANGE) == 0) {
        swapped = true;
    } else if (!cannotSwap(errno) || rename(m_folder, temporary, m_name.constData(), 0) != 0) {
        return fail(Failed, errno);
    }
    runHook(afterReplaceHook());
    if (swapped) {
        struct stat out = {};
        const bool same = ::fstatat(m_folder, temporary, &out, AT_SYMLINK_NOFOLLOW) == 0 &&
                          sameFile(out, m_device, m_inode);
        // The swap itself gives the file a new change time, so what came
        // out is compared with what was read, attribute by attribute; one
        // another program opened for writing in that instant may still
        // take its save, which would land in the file swapped out.
        m_changed = same && !unchangedAt(temporary, true) && !m_openElsewhere;
        if (!same || m_changed || m_openElsewhere) {
            // Another program saved or changed the file in the instant
            // between the last look and the swap: its file goes back, and
            // the new copy goes.
            if (rename(m_folder, temporary, m_name.constData(), RENAME_EXCHANGE) != 0)
                return notSwappedBack(errno, written);
            return m_openElsewhere ? fail(OpenElsewhere, ETXTBSY) : fail(Moved, ESTALE);
        }
        // The old file, swapped out, goes.
        ::unlinkat(m_folder, temporary, 0);
    }
    m_temporaryName.clear();
    // The new name on the disk as well, so a power cut leaves the old file
    // or the new one.
    ::fsync(m_folder);
    m_newCopyRecord.End();
    // The rename gave the file a new change time, read from the copy's own
    // descriptor; a size or modification time other than the one written
    // is another program's write since the swap, and the file as written
    // stays the one known, which the file there now is not.
    m_written = written;
    struct stat now = {};
    if (newCopy >= 0 && ::fstat(newCopy, &now) == 0 && now.st_size == written.st_size &&
        FileClock::SameTime(now.st_mtim, written.st_mtim))
        m_written = now;
    return true;
}

bool UserFileReplacement::notSwappedBack(int error, const struct stat& written)
{
    // What came out must not be removed as the temporary file: it stays for
    // the user, and the next start names it.
    struct stat out = {};
    m_oldContent = m_temporary;
    if (::fstatat(m_folder, m_temporaryName.constData(), &out, AT_SYMLINK_NOFOLLOW) != 0)
        m_leftAsideError = errno;
    m_openElsewhere = false;
    m_temporaryName.clear();
    m_newCopyRecord.Keep();
    m_changed = false;
    // The new content is in place as far as anyone knows, but as nothing a
    // later look may take for this write's own: a scope covering the file
    // takes it as written, and writes nothing more into it, nor puts
    // anything back over it.
    m_written = {};
    m_written.st_dev = written.st_dev;
    m_written.st_ino = written.st_ino;
    m_written.st_size = -1;
    UserFileWriteScope::Replaced(m_path, m_target, m_written);
    return fail(ReplacedOverChange, error);
}

bool UserFileReplacement::unchangedAt(const char* name, bool swappedOut)
{
    const int fd = ::openat(m_folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat now = {};
    FileAttributes attributes;
    const bool read = ::fstat(fd, &now) == 0 && FileAttributes::Read(fd, attributes) &&
                      sameFile(now, m_device, m_inode) && !openElsewhere(fd);
    ::close(fd);
    if (!read || !sameFile(now, m_device, m_inode) || now.st_nlink != m_oldStatus.st_nlink ||
        now.st_size != m_oldStatus.st_size || !FileClock::SameTime(now.st_mtim, m_oldStatus.st_mtim) ||
        !(attributes == m_oldAttributes))
        return false;
    return swappedOut || FileClock::SameTime(now.st_ctim, m_oldStatus.st_ctim);
}

bool UserFileReplacement::replaceInPlace()
{
    if (!m_exists)
        return fail(Failed, EACCES);
    // Asked before this writer opens the file for writing itself, which the
    // answer would count.
    if (IsOpenForWritingAt(m_folder, m_name.constData(), m_device, m_inode) == OpenForWriting::Yes) {
        m_openElsewhere = true;
        return fail(OpenElsewhere, ETXTBSY);
    }
    const int target = openInFolder(O_RDWR, m_device, m_inode);
    if (target < 0)
        return fail(errno == ESTALE ? Moved : Failed, errno);
    struct stat now = {};
    if (::fstat(target, &now) != 0 || !asReadStill(now)) {
        ::close(target);
        m_changed = true;
        return fail(Moved, ESTALE);
    }
    // Noted before the copy is made, so a write cut short is found at the
    // next start with its copy; no note, no write.
    KeptCopyRecord record;
    QString backupShown;
    QByteArray backupName;
    m_noteError.clear();
    const int backup = makeOldContentCopy(target, record, backupShown, backupName);
    if (backup < 0) {
        const int error = errno;
        ::close(target);
        if (m_noteError.isEmpty())
            m_noteError = record.CopyErrorString(error);
        record.End();
        return fail(Failed, error);
    }
    int error = 0;
    std::optional<struct stat> left;
    const InPlaceResult result = WriteInPlace(
        target, m_fd, backup, error,
        [&] {
            // Another program's write since the file was read stays as it is.
            struct stat before = {};
            if (::fstat(target, &before) != 0 || !asReadStill(before)) {
                m_changed = true;
                errno = ESTALE;
                return false;
            }
            return record.Touching() && (!m_newCopyRecord.IsActive() || m_newCopyRecord.Touching());
        },
        &left);
    if (result == InPlaceResult::Written)
        runHook(afterReplaceHook());
    ::close(target);
    // A program that opened the file for writing meanwhile may save into
    // it after the look the write took: the file is then known as nothing
    // a later look takes for this write's.
    if (left && IsOpenForWritingAt(m_folder, m_name.constData(), m_device, m_inode) == OpenForWriting::Yes)
        left.reset();
    ::close(backup);
    if (result == InPlaceResult::NotPutBack) {
        // The old content stays where it was copied, for the user, and the
        // note with it: the next start tells of it again.
        record.Keep();
        m_oldContent = backupShown;
        return fail(NotPutBack, error);
    }
    removeOldContentCopy(backupShown, backupName);
    if (result == InPlaceResult::NotWritten && m_noteError.isEmpty())
        m_noteError = record.CopyErrorString(error);
    record.End();
    if (m_changed)
        return fail(Moved, ESTALE);
    if (result != InPlaceResult::Written) {
        // Put back with its old times, which gave the file a new change
        // time: that is this writer's own doing, and the file as it left it
        // is the one a try again may write, not a change of another's.
        if (left && m_read)
            m_asRead = *left;
        return fail(Failed, error);
    }
    if (left) {
        m_written = *left;
    } else {
        // Written, and not told as what: no later look matches it.
        m_written = {};
        m_written.st_dev = m_device;
        m_written.st_ino = m_inode;
        m_written.st_size = -1;
    }
    return true;
}

int UserFileReplacement::makeOldContentCopy(int target, KeptCopyRecord& record, QString& shown,
                                            QByteArray& nameInFolder) const
{
    return MakeCopyForOwner(
        target,
        [&](bool& beside) {
            const int fd =
                makeHidden(".old", 0600, true, true, shown, nameInFolder, [&](const QString& copy) {
                    return note(record, KeptCopyRecord::Kind::OldContent, copy);
                });
            beside = !nameInFolder.isEmpty();
            return fd;
        },
        [&] { removeOldContentCopy(shown, nameInFolder); });
}

void UserFileReplacement::removeOldContentCopy(const QString& shown, const QByteArray& nameInFolder) const
{
    if (nameInFolder.isEmpty())
        ::unlink(QFile::encodeName(shown).constData());
    else
        ::unlinkat(m_folder, nameInFolder.constData(), 0);
}

bool UserFileReplacement::asReadStill(const struct stat& now) const
{
    if (!m_read)
        return true;
    return now.st_size == m_asRead.st_size && FileClock::SameTime(now.st_mtim, m_asRead.st_mtim) &&
           FileClock::SameTime(now.st_ctim, m_asRead.st_ctim);
}

bool UserFileReplacement::RemoveFound()
{
    if (m_status != Ready)
        return false;
    if (!m_exists)
        return true;
    runHook(beforeReplaceHook());
    if (!stillTheFileFound() || !scopeAllows())
        return fail(Moved, ESTALE);
    const int fd = openInFolder(O_RDONLY, m_device, m_inode);
    if (fd < 0)
        return fail(errno == ESTALE ? Moved : Failed, errno);
    struct stat now = {};
    const bool asRead = ::fstat(fd, &now) == 0 && asReadStill(now);
    const bool held = asRead && openElsewhere(fd);
    ::close(fd);
    if (held)
        return fail(OpenElsewhere, ETXTBSY);
    if (!asRead) {
        m_changed = true;
        return fail(Moved, ESTALE);
    }
    if (::unlinkat(m_folder, m_name.constData(), 0) != 0)
        return fail(Failed, errno);
    m_status = Replaced;
    lastError.clear();
    return true;
}

int UserFileReplacement::OpenWritten() const
{
    return m_status == Replaced ? openInFolder(O_RDONLY, m_written.st_dev, m_written.st_ino) : -1;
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
        if (m_changed && m_read)
            return QStringLiteral("\"%1\" was not written: another program changed it (its content, its "
                                  "rights, its attributes or its names) after it was read, and its change is "
                                  "kept.")
                .arg(m_path);
        if (m_changed)
            return QStringLiteral("\"%1\" was not written: another program changed it (its content, its "
                                  "rights, its attributes or its names) while it was being written, and its "
                                  "change is kept.")
                .arg(m_path);
        if (m_read)
            return QStringLiteral("\"%1\" was not written: it is no longer the file that was read, "
                                  "another file took its place or its link leads elsewhere now.")
                .arg(m_path);
        return QStringLiteral("\"%1\" was not written: another file took its place, or its link was "
                              "pointed elsewhere, while it was being written.")
            .arg(m_path);
    case NotRegular: {
        const char* kind = m_kind == S_IFDIR    ? "a folder"
                           : m_kind == S_IFIFO  ? "a named pipe"
                           : m_kind == S_IFSOCK ? "a socket"
                                                : "a device";
        return QStringLiteral("\"%1\" was not written: it is %2, not a regular file, and is left as it is.")
            .arg(m_path, QLatin1String(kind));
    }
    case NotPutBack:
        return QStringLiteral("\"%1\" could not be written whole (%2), nor could its old content be put "
                              "back: the old content is in \"%3\", and stays there until you remove it.")
            .arg(m_path, qt_error_string(m_error), m_oldContent);
    case ReplacedOverChange:
        if (m_leftAsideError != 0 && m_leftAsideError != ENOENT)
            return QStringLiteral("\"%1\" may hold the new content: it took the file's place as another "
                                  "program changed the file or put another in its place, and what it took "
                                  "the place of could not be put back (%2); it came out as \"%3\", which "
                                  "could not be looked at (%4), so it may still lie there.")
                .arg(m_path, qt_error_string(m_error), m_oldContent, qt_error_string(m_leftAsideError));
        if (m_leftAsideError != 0)
            return QStringLiteral("\"%1\" may hold the new content: it took the file's place as another "
                                  "program changed the file or put another in its place, and what it took "
                                  "the place of could not be put back (%2), nor found.")
                .arg(m_path, qt_error_string(m_error));
        return QStringLiteral("\"%1\" may hold the new content: it took the file's place as another program "
                              "changed the file or put another in its place, and what it took the place of "
                              "could not be put back (%2): that is in \"%3\", and stays there until you "
                              "remove it.")
            .arg(m_path, qt_error_string(m_error), m_oldContent);
    case OpenElsewhere:
        return QStringLiteral("\"%1\" was not written: %2").arg(m_path, OpenForWritingReason());
    case Failed:
        break;
    }
    if (!m_noteError.isEmpty())
        return QStringLiteral("\"%1\" was not written: %2").arg(m_path, m_noteError);
    if (m_error == EILSEQ)
        return QStringLiteral("\"%1\" was not written: its name holds the mark (U+FFFD) of a name that is "
                              "not text, so it may name another file than the one meant, and no file is "
                              "made under it.")
            .arg(m_path);
    return qt_error_string(m_error);
}

void UserFileReplacement::SetBeforeReplaceHook(std::function<void()> hook)
{
    beforeReplaceHook() = std::move(hook);
}

void UserFileReplacement::SetAfterCheckHook(std::function<void()> hook)
{
    afterCheckHook() = std::move(hook);
}

void UserFileReplacement::SetAfterReplaceHook(std::function<void()> hook)
{
    afterReplaceHook() = std::move(hook);
}

UserFileWriteScope::UserFileWriteScope(const QString& path, const QString& file, dev_t device, ino_t inode,
                                       off_t size, const struct timespec& modified)
    : m_path(absolute(path)), m_file(absolute(file)), m_device(device), m_inode(inode), m_size(size),
      m_modified(modified), m_outer(innermostScope)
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

bool UserFileWriteScope::Allows(const QString& path, const QString& target, const struct stat* found,
                                bool* changed)
{
    for (const UserFileWriteScope* scope = innermostScope; scope; scope = scope->m_outer) {
        if (!scope->covers(path, target))
            continue;
        if (!found || !sameFile(*found, scope->m_device, scope->m_inode))
            return false;
        if (found->st_size != scope->m_size || !FileClock::SameTime(found->st_mtim, scope->m_modified)) {
            if (changed)
                *changed = true;
            return false;
        }
    }
    return true;
}

void UserFileWriteScope::Replaced(const QString& path, const QString& target, const struct stat& written)
{
    for (UserFileWriteScope* scope = innermostScope; scope; scope = scope->m_outer) {
        if (scope->covers(path, target)) {
            scope->m_device = written.st_dev;
            scope->m_inode = written.st_ino;
            scope->m_size = written.st_size;
            scope->m_modified = written.st_mtim;
            scope->m_written = written;
            scope->m_wrote = true;
        }
    }
}
