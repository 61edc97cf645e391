#include "operations/kestOriginalFile.h"

#include "platform/FileClock.h"
#include "platform/InPlaceWrite.h"
#include "platform/OpenForWriting.h"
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
// step that failed, when it cannot be made whole. An original left for the
// user is the file's owner's (the writers' rule for a copy kept for the
// user): beside the file with its rights, elsewhere private.
bool copyToNew(int source, const QString& target, bool beside)
{
    if (::lseek(source, 0, SEEK_SET) != 0)
        return false;
    const QByteArray to = encoded(target);
    const int out = MakeCopyForOwner(
        source,
        [&to, beside](bool& madeBeside) {
            madeBeside = beside;
            return ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        },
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
    const bool copied = copyToNew(in, target, true);
    const int error = errno;
    ::close(in);
    errno = error;
    return copied;
}

UserFileReplacement::RenameFunction& putBackRename()
{
    static UserFileReplacement::RenameFunction rename;
    return rename;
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
    m_strKeepError.clear();
    errno = 0;
    m_strFile = UserFileWriteTarget(m_strPath);
    if (m_strFile.isEmpty()) {
        m_nKeepError = errno != 0 ? errno : ENOENT;
        return false;
    }
    // Judged and copied through one descriptor: the bytes kept are those of
    // the file whose identity is noted, looked at so that a change made
    // after the look, in the clock's same tick too, differs from it.
    struct stat st;
    const int source = OpenUserFile(m_strFile, nullptr, O_NOFOLLOW);
    if (source < 0 || !FileClock::SettledLook(source, &st)) {
        m_nKeepError = errno;
        if (source >= 0)
            ::close(source);
        return false;
    }
    // A save under way across the look would land after the copy: the
    // original kept would not be the file, and nothing is written into it.
    if (IsOpenForWriting(source) == OpenForWriting::Yes) {
        m_nKeepError = ETXTBSY;
        m_strKeepError = OpenForWritingReason();
        ::close(source);
        return false;
    }
    m_accessedNs = originalfile::nanoseconds(st.st_atim);
    m_modifiedNs = originalfile::nanoseconds(st.st_mtim);
    m_kept = originalfile::identityOf(st);
    m_written = m_kept;
    m_bWritten = false;
    m_bSettled = false;
    bool kept = m_bTryBeside && keepIn(source, true);
    // A folder this user may not write: the file may still be written in
    // place, its original kept in the state folder.
    if (!kept && m_strKeepError.isEmpty() &&
        (!m_bTryBeside || m_nKeepError == EACCES || m_nKeepError == EPERM))
        kept = keepIn(source, false);
    ::close(source);
    // The folder's refusal on the way to the state folder is no error of a
    // Keep that succeeded there.
    if (kept) {
        m_nKeepError = 0;
        m_strKeepError.clear();
    }
    return kept;
}

bool kestOriginalFile::keepIn(int source, bool beside)
{
    // Beside the file, else where a restart leaves it: never in the
    // temporary folder, which the system empties at boot.
    QString folder = QFileInfo(m_strFile).absolutePath();
    if (!beside) {
        folder = KeptCopyRecord::MadeStateFolder();
        if (folder.isEmpty()) {
            m_nKeepError = EACCES;
            m_strKeepError = KeptCopyRecord::StateFolderError();
            return false;
        }
    }
    const QString name = QFileInfo(m_strFile).fileName();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString kept = originalfile::hiddenName(folder, name);
        // Noted before it is made: a copy the program leaves is named at
        // the next start.
        if (!m_record.Begin(KeptCopyRecord::Kind::Original, m_strFile, kept)) {
            m_nKeepError = EACCES;
            m_strKeepError = m_record.ErrorString();
            return false;
        }
        if (originalfile::copyToNew(source, kept, beside)) {
            m_strKept = kept;
            // Whole: from here the check-in may write the file.
            if (m_record.Touching())
                return true;
            m_nKeepError = errno;
            removeKept();
            return false;
        }
        m_nKeepError = errno;
        if (m_nKeepError != EEXIST) {
            // A state folder with room for the note but not the copy is
            // named, as its refusal of the note would be.
            m_strKeepError = m_record.CopyErrorString(m_nKeepError);
            m_record.End();
            break;
        }
        m_record.End();
    }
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
}

void kestOriginalFile::NoteWritten(const UserFileWriteScope& scope)
{
    if (!scope.Wrote())
        return;
    // The file as its writer left it, from the writer's own descriptor: a
    // save another program made into it right after is no write of the
    // check-in's, and whatever lies at the path now is compared with this.
    m_written = originalfile::identityOf(scope.Written());
    m_bWritten = true;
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
    m_record.End();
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
    const PutBack back = putBack();
    m_strSave = back.save;
    m_bSaveFound = back.saveFound;
    m_nSaveLookError = back.saveLookError;
    m_strRestoreError = back.refusal;
    // The original is in the file: its copy is not needed any more, and a
    // save it came in over lies where SavePath() says.
    if (back.outcome == PutBack::Back || back.outcome == PutBack::BackOverSave) {
        removeKept();
        return back.outcome == PutBack::Back ? Restored : RestoredOverSave;
    }
    const kestFileIdentity now = kestFileIdentity::Of(m_strFile);
    setAside();
    if (!now.exists)
        return KeptFileGone;
    // The file its writer left without saying as what (a swap that another
    // program's save came out of, and could not be undone) holds the
    // vault's values as far as anyone knows, not a save of the user's.
    const bool leftUntold =
        m_written.size < 0 && now.device == m_written.device && now.inode == m_written.inode;
    return now == m_written || leftUntold ? RestoreFailed : KeptBesideNewer;
}

void kestOriginalFile::SetPutBackRename(UserFileReplacement::RenameFunction rename)
{
    originalfile::putBackRename() = std::move(rename);
}

kestOriginalFile::PutBack kestOriginalFile::putBack() const
{
    PutBack done;
    struct stat st;
    const int found = OpenUserFile(m_strFile, nullptr, O_NOFOLLOW, &st);
    if (found < 0)
        return done;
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
        // The copy as written, and the name it is written under: a save
        // that its swap brings out of the file's place comes out there.
        const QString hidden = replacement.TemporaryPath();
        struct stat copied = {};
        const bool written =
            temporary >= 0 && originalfile::copyBytes(kept, temporary) && ::fstat(temporary, &copied) == 0;
        if (written && replacement.Commit(originalfile::putBackRename())) {
            done.outcome = PutBack::Back;
        } else if (replacement.GetStatus() == UserFileReplacement::OpenElsewhere) {
            done.refusal = OpenForWritingReason();
        } else if (written && replacement.GetStatus() == UserFileReplacement::ReplacedOverChange) {
            done.saveFound = !replacement.LeftAside().isEmpty();
            done.save = done.saveFound ? replacement.LeftAside() : hidden;
            done.saveLookError = replacement.LeftAsideLookError();
            // The original went in all the same, as long as the file is
            // still the copy that took its place.
            done.outcome = kestFileIdentity::Of(m_strFile) == originalfile::identityOf(copied)
                               ? PutBack::BackOverSave
                               : PutBack::ChangedAfter;
        }
        if (kept >= 0)
            ::close(kept);
        // The file as the put-back left it, as its writer told it; over a
        // save, the copy that took the file's place.
        if (done.outcome == PutBack::Back || done.outcome == PutBack::BackOverSave)
            putBackTimes(done.outcome == PutBack::Back ? writtenOnly.Written() : copied);
    }
    ::close(found);
    return done;
}

void kestOriginalFile::putBackTimes(const struct stat& left) const
{
    struct stat st;
    const int fd = OpenUserFile(m_strFile, nullptr, O_NOFOLLOW, &st);
    if (fd < 0)
        return;
    // Onto the file just written and no other, and only as it was left: a
    // save another program made into it since, of the same size too, keeps
    // its own times, or it would pass for the original it is not.
    const timespec times[2] = {originalfile::timespecOf(m_accessedNs),
                               originalfile::timespecOf(m_modifiedNs)};
    if (st.st_dev == left.st_dev && st.st_ino == left.st_ino && st.st_size == m_kept.size &&
        st.st_size == left.st_size && FileClock::SameTime(st.st_mtim, left.st_mtim) &&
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
    return UserFileWriteScope(m_strPath, m_strFile, m_written.device, m_written.inode, off_t(m_written.size),
                              originalfile::timespecOf(m_written.modifiedNs));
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
        // A link never replaces a file that has the name already; and no
        // link across file systems: a copy beside the file instead.
        const bool linked = ::link(kept.constData(), target.constData()) == 0;
        if (!linked && errno == EEXIST)
            continue;
        if (linked || originalfile::copyToNew(m_strKept, plain)) {
            // Noted where it lies now before the hidden name goes, so a
            // start in between finds one of the two.
            if (m_record.Moved(plain)) {
                ::unlink(kept.constData());
                m_strKept = plain;
            } else {
                ::unlink(target.constData());
            }
        }
        break;
    }
    // Left for the user, wherever it lies: the next start names it.
    m_record.Keep();
}
