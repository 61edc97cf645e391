#include "operations/kestOriginalFile.h"

#include "platform/UserFile.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A new file at target holding the bytes of source; false, with nothing
// left at target, when it cannot be made whole.
bool copyToNew(const QString& source, const QString& target)
{
    const int in = OpenUserFile(source);
    if (in < 0)
        return false;
    const QByteArray to = encoded(target);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    const bool copied = copyBytes(in, out) && ::fsync(out) == 0;
    ::close(in);
    if (::close(out) != 0 || !copied) {
        ::unlink(to.constData());
        return false;
    }
    return true;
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
    // ones kept, beside it; a link leading nowhere has nothing to keep.
    m_strFile = UserFileWriteTarget(m_strPath);
    struct stat st;
    if (m_strFile.isEmpty() || ::stat(originalfile::encoded(m_strFile).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    m_owner = st.st_uid;
    m_group = st.st_gid;
    m_mode = st.st_mode & 07777;
    m_accessedNs = originalfile::nanoseconds(st.st_atim);
    m_modifiedNs = originalfile::nanoseconds(st.st_mtim);
    m_kept = kestFileIdentity::Of(m_strFile);
    m_written = m_kept;
    m_bWritten = false;
    m_bSettled = false;
    const QFileInfo info(m_strFile);
    const QByteArray source = originalfile::encoded(m_strFile);
    for (int attempt = 0; m_bTryLink && attempt < 4; ++attempt) {
        const QString kept = originalfile::hiddenName(info.absolutePath(), info.fileName());
        if (::link(source.constData(), originalfile::encoded(kept).constData()) == 0) {
            m_strKept = kept;
            m_bKeptIsLink = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return keepAsCopy();
}

bool kestOriginalFile::keepAsCopy()
{
    const QString name = QFileInfo(m_strFile).fileName();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString kept = originalfile::hiddenName(QDir::tempPath(), name);
        if (originalfile::copyToNew(m_strFile, kept)) {
            m_strKept = kept;
            m_bKeptIsLink = false;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return false;
}

bool kestOriginalFile::replace(const QByteArray& from, const QByteArray& to) const
{
    if (m_replace)
        return m_replace(from, to);
    return ::rename(from.constData(), to.constData()) == 0;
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
    const kestFileIdentity now = kestFileIdentity::Of(m_strFile);
    if (!now.exists) {
        setAside();
        return KeptFileGone;
    }
    if (now != m_written) {
        setAside();
        return KeptBesideNewer;
    }
    const QByteArray kept = originalfile::encoded(m_strKept);
    const QByteArray path = originalfile::encoded(m_strFile);
    // A link beside the file is the original itself, its owner, mode and
    // times included: it goes back in one rename.
    if (m_bKeptIsLink && replace(kept, path)) {
        m_strKept.clear();
        return Restored;
    }
    // Otherwise a copy beside the file, given the original's owner, mode and
    // times, replaces the file in one rename.
    const QString temporary = originalfile::hiddenName(QFileInfo(m_strFile).absolutePath(),
                                                      QFileInfo(m_strFile).fileName());
    const QByteArray temp = originalfile::encoded(temporary);
    bool copied = originalfile::copyToNew(m_strKept, temporary);
    if (copied) {
        const int fd = ::open(temp.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            // The original goes back whole, owner and group included, or
            // not at all: it stays beside the file for the user.
            const timespec times[2] = {originalfile::timespecOf(m_accessedNs),
                                       originalfile::timespecOf(m_modifiedNs)};
            copied = KeepOwnerAndMode(fd, m_owner, m_group, m_mode) && ::futimens(fd, times) == 0;
            copied = (::close(fd) == 0) && copied;
        } else {
            copied = false;
        }
        copied = copied && replace(temp, path);
        if (!copied)
            ::unlink(temp.constData());
    }
    if (copied) {
        removeKept();
        return Restored;
    }
    setAside();
    return RestoreFailed;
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

UserFileWriteScope kestOriginalFile::WriteScope() const
{
    return UserFileWriteScope(m_strPath, m_strFile, m_written.device, m_written.inode,
                              m_bKeptIsLink ? m_strKept : QString());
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
