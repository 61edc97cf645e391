#include "operations/kestOriginalFile.h"

#include "platform/InPlaceWrite.h"
#include "platform/UserFile.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace originalfile {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec timespecOf(qint64 ns)
{
    timespec t;
    t.tv_sec = time_t(ns / 1000000000);
    t.tv_nsec = long(ns % 1000000000);
    return t;
}

QString hiddenName(const QString& folder, const QString& name)
{
    return folder + QStringLiteral("/.%1.%2.original")
                        .arg(name)
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Copies the bytes of one open file into another; false on any short write.
bool copyBytes(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t read = ::read(from, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        if (!WriteWhole(to, buffer, read))
            return false;
    }
}

// A new file at target holding the bytes of the open file source, read from
// its start; false, with nothing left at target and errno kept from the
// step that failed, when it cannot be made whole.
bool copyToNew(int source, const QString& target)
{
    if (::lseek(source, 0, SEEK_SET) != 0)
        return false;
    const QByteArray to = encoded(target);
    // An original left for the user is the file's owner's (the writers'
    // rule for a copy kept for the user).
    const int out = MakeCopyForOwner(
        source,
        [&to] { return ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); },
        [&to] { ::unlink(to.constData()); });
    if (out < 0)
        return false;
    bool copied = copyBytes(source, out) && ::fsync(out) == 0;
    int error = errno;
    if (::close(out) != 0 && copied) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        ::unlink(to.constData());
        errno = error;
    }
    return copied;
}

bool copyToNew(const QString& source, const QString& target)
{
    const int in = OpenUserFile(source);
    if (in < 0)
        return false;
    const bool copied = copyToNew(in, target);
    const int error = errno;
    ::close(in);
    errno = error;
    return copied;
}

kestFileIdentity identityOf(const struct stat& st)
{
    kestFileIdentity identity;
    identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modifiedNs = nanoseconds(st.st_mtim);
    return identity;
}

} // namespace originalfile

kestFileIdentity kestFileIdentity::Of(const QString& path)
{
    struct stat st;
    if (::stat(originalfile::encoded(path).constData(), &st) != 0)
        return kestFileIdentity();
    return originalfile::identityOf(st);
}

kestOriginalFile::kestOriginalFile(const QString& path) : m_strPath(path), m_strFile(UserFileWriteTarget(path))
{
}

kestOriginalFile::~kestOriginalFile()
{
    if (!m_bSettled && !m_strKept.isEmpty())
        Restore();
}

QString kestOriginalFile::PlainKeptName(const QString& path, int attempt)
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString mark = attempt <= 1 ? QStringLiteral(" (original)")
                                      : QStringLiteral(" (original %1)").arg(attempt);
    return info.absolutePath() + QLatin1Char('/') + base + mark + suffix;
}

bool kestOriginalFile::Keep()
{
    // The writers write the file a link names, so that file's bytes are the
    // ones kept; a link leading nowhere has nothing to keep.
    m_nKeepError = 0;
    errno = 0;
    m_strFile = UserFileWriteTarget(m_strPath);
    if (m_strFile.isEmpty()) {
        m_nKeepError = errno != 0 ? errno : ENOENT;
        return false;
    }
    // Judged and copied through one descriptor: the bytes kept are those of
    // the file whose identity is noted.
    struct stat st;
    const int source = OpenUserFile(m_strFile, nullptr, O_NOFOLLOW, &st);
    if (source < 0) {
        m_nKeepError = errno;
        return false;
    }
    m_owner = st.st_uid;
    m_group = st.st_gid;
    m_mode = st.st_mode & 07777;
    m_accessedNs = originalfile::nanoseconds(st.st_atim);
    m_modifiedNs = originalfile::nanoseconds(st.st_mtim);
    m_kept = originalfile::identityOf(st);
    m_written = m_kept;
    m_bWritten = false;
    m_bSettled = false;
    const QString name = QFileInfo(m_strFile).fileName();
    QStringList folders{QDir::tempPath()};
    if (m_bTryBeside)
        folders.prepend(QFileInfo(m_strFile).absolutePath());
    for (const QString& folder : std::as_const(folders)) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const QString kept = originalfile::hiddenName(folder, name);
            if (originalfile::copyToNew(source, kept)) {
                ::close(source);
                m_strKept = kept;
                return true;
            }
            m_nKeepError = errno;
            if (errno != EEXIST)
                break;
        }
    }
    ::close(source);
    return false;
}

void kestOriginalFile::NoteWritten()
{
    struct stat st;
    if (::stat(originalfile::encoded(m_strFile).constData(), &st) != 0) {
        if (m_written.exists) {
            m_written = kestFileIdentity();
            m_bWritten = true;
        }
        return;
    }
    const kestFileIdentity now = originalfile::identityOf(st);
    if (now == m_written)
        return;
    m_written = now;
    m_bWritten = true;
    // The writers replace a document whole, and the new file is the
    // process's: it gets the original's owner and group back where we may
    // set them, and its mode in any case.
    if (st.st_uid != m_owner || st.st_gid != m_group || (st.st_mode & 07777) != m_mode)
        keepOwnership(now);
}

void kestOriginalFile::NoteWritten(const UserFileWriteScope& scope)
{
    if (!scope.Wrote())
        return;
    struct stat st;
    if (::stat(originalfile::encoded(m_strFile).constData(), &st) == 0 && st.st_dev == scope.Device() &&
        st.st_ino == scope.Inode()) {
        NoteWritten();
        return;
    }
    // Replaced by the user since it was written: the check-in's file is the
    // one written, which no file there is any more.
    m_written = kestFileIdentity();
    m_written.exists = true;
    m_written.device = scope.Device();
    m_written.inode = scope.Inode();
    m_written.size = -1;
    m_bWritten = true;
}

void kestOriginalFile::keepOwnership(const kestFileIdentity& written) const
{
    const int fd = OpenUserFile(m_strFile, nullptr, O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat st;
    // Only the file just written: one saved in its place since stays as it is.
    if (::fstat(fd, &st) == 0 && st.st_ino == written.inode && st.st_dev == written.device) {
        if (!KeepOwnerAndMode(fd, m_owner, m_group, m_mode)) {
            // the writers keep them or refuse; a file we may write but not
            // own stays as it is
        }
    }
    ::close(fd);
}

void kestOriginalFile::Discard()
{
    removeKept();
    m_bSettled = true;
}

void kestOriginalFile::removeKept()
{
    if (!m_strKept.isEmpty())
        ::unlink(originalfile::encoded(m_strKept).constData());
    m_strKept.clear();
}

kestOriginalFile::RestoreResult kestOriginalFile::Restore()
{
    m_bSettled = true;
    if (m_strKept.isEmpty())
        return m_bWritten ? RestoreFailed : NotWritten;
    // Whatever the file holds now, none of it is ours: nothing goes back.
    if (!m_bWritten) {
        removeKept();
        return NotWritten;
    }
    if (putBack()) {
        removeKept();
        return Restored;
    }
    const kestFileIdentity now = kestFileIdentity::Of(m_strFile);
    setAside();
    if (!now.exists)
        return KeptFileGone;
    return now == m_written ? RestoreFailed : KeptBesideNewer;
}

bool kestOriginalFile::putBack() const
{
    struct stat st;
    const int found = OpenUserFile(m_strFile, nullptr, O_NOFOLLOW, &st);
    if (found < 0)
        return false;
    bool back = false;
    if (originalfile::identityOf(st) == m_written) {
        // Written as the check-in's own writes were, into the file found and
        // only while it is still there: it keeps its owner, mode and
        // whatever else a write keeps, whether it is replaced or written in
        // place.
        const int kept =
            ::open(originalfile::encoded(m_strKept).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        const UserFileWriteScope writtenOnly = WriteScope();
        UserFileReplacement replacement(m_strFile, found);
        const int temporary = kept >= 0 ? replacement.OpenTemporary() : -1;
        back = temporary >= 0 && originalfile::copyBytes(kept, temporary) && replacement.Commit();
        if (kept >= 0)
            ::close(kept);
        if (back)
            putBackTimes(writtenOnly.Wrote() ? writtenOnly.Device() : st.st_dev,
                         writtenOnly.Wrote() ? writtenOnly.Inode() : st.st_ino);
    }
    ::close(found);
    return back;
}

void kestOriginalFile::putBackTimes(dev_t device, ino_t inode) const
{
    struct stat st;
    const int fd = OpenUserFile(m_strFile, nullptr, O_NOFOLLOW, &st);
    if (fd < 0)
        return;
    // Onto the file just written and no other.
    const timespec times[2] = {originalfile::timespecOf(m_accessedNs),
                               originalfile::timespecOf(m_modifiedNs)};
    if (st.st_dev == device && st.st_ino == inode && st.st_size == m_kept.size &&
        ::futimens(fd, times) != 0) {
        // the bytes are back; a file we may write but do not own keeps the
        // time of this write
    }
    ::close(fd);
}

kestOriginalFile::RestoreResult kestOriginalFile::KeepBeside()
{
    m_bSettled = true;
    if (!m_bWritten) {
        removeKept();
        return NotWritten;
    }
    if (m_strKept.isEmpty())
        return RestoreFailed;
    setAside();
    return KeptBeside;
}

bool kestOriginalFile::IsAsWritten() const
{
    return kestFileIdentity::Of(m_strFile) == m_written;
}

bool kestOriginalFile::LeadsToWritten() const
{
    return IsAsWritten() && kestFileIdentity::Of(m_strPath) == m_written;
}

int kestOriginalFile::OpenWritten() const
{
    struct stat st;
    const int fd = OpenUserFile(m_strFile, nullptr, O_NOFOLLOW, &st);
    if (fd < 0)
        return -1;
    // Asked after the open: a link pointed elsewhere before it is seen.
    if (originalfile::identityOf(st) != m_written || kestFileIdentity::Of(m_strPath) != m_written) {
        ::close(fd);
        return -1;
    }
    return fd;
}

UserFileWriteScope kestOriginalFile::WriteScope() const
{
    return UserFileWriteScope(m_strPath, m_strFile, m_written.device, m_written.inode);
}

void kestOriginalFile::setAside()
{
    const QByteArray kept = originalfile::encoded(m_strKept);
    for (int attempt = 1; attempt <= 20; ++attempt) {
        const QString plain = PlainKeptName(m_strFile, attempt);
        const QByteArray target = originalfile::encoded(plain);
        struct stat st;
        if (::lstat(target.constData(), &st) == 0)
            continue;
        // A link never replaces a file that has the name already.
        if (::link(kept.constData(), target.constData()) == 0) {
            ::unlink(kept.constData());
            m_strKept = plain;
            return;
        }
        if (errno == EEXIST)
            continue;
        // No link across file systems: a copy beside the file, else the
        // kept copy stays where it is.
        if (originalfile::copyToNew(m_strKept, plain)) {
            ::unlink(kept.constData());
            m_strKept = plain;
        }
        return;
    }
}
