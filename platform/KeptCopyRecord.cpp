#include "platform/KeptCopyRecord.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace keptcopy {

// The note, line by line: the mark, the phase (of fixed length, so it is
// changed by one small write), the kind, the file and its copy as the
// system names them, percent-encoded so any byte of a name survives.
const QByteArray kMark = QByteArrayLiteral("kestBrenlow kept copy\n");
// Notes of earlier versions, which kept only the old content of writes in
// place and had no kind line.
const QByteArray kOldMark = QByteArrayLiteral("kestBrenlow write in place\n");
const QByteArray kCopying = QByteArrayLiteral("copying\n");
const QByteArray kTouched = QByteArrayLiteral("touched\n");
const QByteArray kOldTouched = QByteArrayLiteral("writing\n");
const QByteArray kKindKey = QByteArrayLiteral("kind ");
const QByteArray kFileKey = QByteArrayLiteral("file ");
const QByteArray kCopyKey = QByteArrayLiteral("copy ");
const QString kPrefix = QStringLiteral("in-place-");
const QString kSuffix = QStringLiteral(".record");
// No note of ours comes near it: two paths, each at most three bytes a byte.
constexpr qint64 kMostNoteBytes = 64 * 1024;

const std::pair<KeptCopyRecord::Kind, QByteArray> kKinds[] = {
    {KeptCopyRecord::Kind::OldContent, QByteArrayLiteral("old-content")},
    {KeptCopyRecord::Kind::Original, QByteArrayLiteral("original")},
    {KeptCopyRecord::Kind::NewCopy, QByteArrayLiteral("new-copy")},
};

thread_local QString stateFolderError;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString decoded(const QByteArray& line, const QByteArray& key)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(key.size())));
}

// The note's fields, each checked as it is read; false for anything that
// is not a note this program wrote whole.
bool parseNote(const QByteArray& bytes, KeptCopyRecord::Leftover& note)
{
    const bool old = bytes.startsWith(kOldMark);
    if (!old && !bytes.startsWith(kMark))
        return false;
    QList<QByteArray> lines = bytes.mid(old ? kOldMark.size() : kMark.size()).split('\n');
    if (old)
        lines.insert(1, kKindKey + kKinds[0].second);
    // The last line ends with a line break: an empty piece follows it.
    if (lines.size() != 5 || !lines[4].isEmpty())
        return false;
    const QByteArray phase = lines[0] + '\n';
    note.touched = phase == (old ? kOldTouched : kTouched);
    if (!note.touched && phase != kCopying)
        return false;
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const auto& known) { return lines[1] == kKindKey + known.second; });
    if (kind == std::end(kKinds) || !lines[2].startsWith(kFileKey) || !lines[3].startsWith(kCopyKey))
        return false;
    note.kind = kind->first;
    note.file = decoded(lines[2], kFileKey);
    note.copy = decoded(lines[3], kCopyKey);
    return QDir::isAbsolutePath(note.file) && QDir::isAbsolutePath(note.copy);
}

// The note's bytes, read whole through the descriptor; false when it is
// larger than any note of ours or cannot be read.
bool readNote(int fd, QByteArray& bytes)
{
    QFile note;
    if (!note.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    bytes = note.read(kMostNoteBytes + 1);
    return note.error() == QFileDevice::NoError && bytes.size() <= kMostNoteBytes;
}

bool isRegularFile(const QString& path)
{
    struct stat status = {};
    return ::lstat(native(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool folderExists(const QString& path)
{
    struct stat status = {};
    return ::stat(native(QFileInfo(path).absolutePath()).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

// The name a copy has when this program made it: only such a file is
// removed with a note whose copy was never made whole.
bool looksLikeCopy(const KeptCopyRecord::Leftover& note)
{
    const QString name = QFileInfo(note.copy).fileName();
    return (name.endsWith(QLatin1String(".old")) || name.endsWith(QLatin1String(".original"))) &&
           name.contains(QFileInfo(note.file).fileName());
}

QByteArray noteBytes(KeptCopyRecord::Kind kind, bool touched, const QString& file, const QString& copy)
{
    const auto known = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [kind](const auto& entry) { return entry.first == kind; });
    return kMark + (touched ? kTouched : kCopying) + kKindKey + known->second + '\n' + kFileKey +
           native(file).toPercentEncoding() + '\n' + kCopyKey + native(copy).toPercentEncoding() + '\n';
}

QStringList notesIn(const QString& folder)
{
    return QDir(folder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden,
                                  QDir::Name);
}

// A new, empty note of a fresh name in the folder: its descriptor and name,
// or -1 with errno.
int makeNote(int folder, QByteArray& name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = QFile::encodeName(kPrefix + QString::number(QRandomGenerator::global()->generate64(), 16) +
                                 kSuffix);
        const int fd =
            ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Whether a file of this status is this user's and nobody else may write it.
bool ownedAlone(const struct stat& status)
{
    return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The state folder, opened and checked to be this user's own; -1 with the
// reason in stateFolderError when it is not, or cannot be opened (or made,
// when make is set).
int openStateFolder(const QString& folder, bool make)
{
    stateFolderError.clear();
    const auto refuse = [&folder](const QString& why) {
        stateFolderError = QStringLiteral("the state folder \"%1\" %2").arg(folder, why);
        return -1;
    };
    if (make) {
        const QString parent = QFileInfo(folder).absolutePath();
        errno = 0;
        const QFileInfo above(parent);
        if (above.exists() && !above.isDir())
            return refuse(QStringLiteral("could not be made: %1.").arg(qt_error_string(ENOTDIR)));
        if (!above.isDir() && !QDir().mkpath(parent))
            return refuse(
                QStringLiteral("could not be made: %1.").arg(qt_error_string(errno ? errno : EACCES)));
        if (::mkdir(native(folder).constData(), 0700) != 0 && errno != EEXIST)
            return refuse(QStringLiteral("could not be made: %1.").arg(qt_error_string(errno)));
    }
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            return refuse(QStringLiteral("is not a folder of this user's but a link or a file."));
        return refuse(QStringLiteral("could not be opened: %1.").arg(qt_error_string(errno)));
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(fd);
        return refuse(QStringLiteral("belongs to another user, so this program keeps nothing there."));
    }
    if (!ownedAlone(status)) {
        ::close(fd);
        return refuse(QStringLiteral("may be written by other users, so this program keeps nothing there."));
    }
    return fd;
}

} // namespace keptcopy

struct KeptCopyRecord::Found::Held
{
    int folder = -1;
    // The notes told, locked, each with whether its copy was missing.
    struct Note
    {
        int fd;
        QByteArray name;
        bool missing;
    };
    QList<Note> notes;

    ~Held()
    {
        for (const Note& note : std::as_const(notes))
            ::close(note.fd);
        if (folder >= 0)
            ::close(folder);
    }
};

KeptCopyRecord::Found::Found() = default;
KeptCopyRecord::Found::~Found() = default;
KeptCopyRecord::Found::Found(Found&&) noexcept = default;
KeptCopyRecord::Found& KeptCopyRecord::Found::operator=(Found&&) noexcept = default;

void KeptCopyRecord::Found::Forget(bool forgetMissing)
{
    if (!m_held)
        return;
    for (const Held::Note& note : std::as_const(m_held->notes)) {
        if (!note.missing || forgetMissing)
            ::unlinkat(m_held->folder, note.name.constData(), 0);
    }
    m_held.reset();
    m_leftovers.clear();
}

QString KeptCopyRecord::StateFolder()
{
    const QString overridden = qEnvironmentVariable("KEST_STATE_FOLDER");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    // A relative state home counts as unset, as the desktop's folder rules say.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/kestBrenlow"));
}

QString KeptCopyRecord::MadeStateFolder()
{
    const QString folder = StateFolder();
    const int fd = keptcopy::openStateFolder(folder, true);
    if (fd < 0)
        return QString();
    ::close(fd);
    return folder;
}

QString KeptCopyRecord::StateFolderError()
{
    return keptcopy::stateFolderError;
}

KeptCopyRecord::~KeptCopyRecord()
{
    close();
}

void KeptCopyRecord::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
    m_fd = -1;
    m_folder = -1;
    m_name.clear();
}

bool KeptCopyRecord::writeNote(int fd, const QString& copy)
{
    const QByteArray note = keptcopy::noteBytes(m_kind, m_touched, m_file, copy);
    // Locked before it holds anything: a start that finds it meanwhile
    // leaves it to its writer.
    return ::flock(fd, LOCK_EX) == 0 && WriteWhole(fd, note.constData(), note.size()) && ::fsync(fd) == 0 &&
           ::fsync(m_folder) == 0;
}

bool KeptCopyRecord::Begin(Kind kind, const QString& file, const QString& copy)
{
    close();
    m_error.clear();
    m_kind = kind;
    m_file = file;
    m_touched = false;
    const QString folder = StateFolder();
    m_folder = keptcopy::openStateFolder(folder, true);
    if (m_folder < 0) {
        m_error = keptcopy::stateFolderError;
        errno = EACCES;
        return false;
    }
    QByteArray name;
    const int fd = keptcopy::makeNote(m_folder, name);
    if (fd >= 0 && writeNote(fd, copy)) {
        m_fd = fd;
        m_name = name;
        return true;
    }
    const int error = errno;
    if (fd >= 0) {
        ::unlinkat(m_folder, name.constData(), 0);
        ::close(fd);
    }
    close();
    m_error =
        QStringLiteral("the note that lets the next start find this copy could not be made in the state "
                       "folder \"%1\": %2.")
            .arg(folder, qt_error_string(error));
    errno = error;
    return false;
}

bool KeptCopyRecord::Touching()
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    m_touched = true;
    return ::pwrite(m_fd, keptcopy::kTouched.constData(), size_t(keptcopy::kTouched.size()),
                    off_t(keptcopy::kMark.size())) == ssize_t(keptcopy::kTouched.size()) &&
           ::fsync(m_fd) == 0;
}

bool KeptCopyRecord::Moved(const QString& copy)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    // A new note first, then the old one goes: a start in between finds
    // one of them naming where the copy lies.
    m_touched = true;
    QByteArray name;
    const int fd = keptcopy::makeNote(m_folder, name);
    if (fd < 0)
        return false;
    if (!writeNote(fd, copy)) {
        const int error = errno;
        ::unlinkat(m_folder, name.constData(), 0);
        ::close(fd);
        errno = error;
        return false;
    }
    ::unlinkat(m_folder, m_name.constData(), 0);
    ::close(m_fd);
    m_fd = fd;
    m_name = name;
    return true;
}

void KeptCopyRecord::End()
{
    // Removed while still locked: a start never takes a note of a copy that
    // went for one that outlived its writer.
    if (m_fd >= 0 && !m_name.isEmpty())
        ::unlinkat(m_folder, m_name.constData(), 0);
    close();
}

void KeptCopyRecord::Keep()
{
    close();
}

KeptCopyRecord::Found KeptCopyRecord::TakeLeftovers()
{
    Found found;
    const QString folderPath = StateFolder();
    const int folder = keptcopy::openStateFolder(folderPath, false);
    if (folder < 0)
        return found;
    found.m_held = std::make_unique<Found::Held>();
    found.m_held->folder = folder;
    struct Told
    {
        Leftover leftover;
        Found::Held::Note note;
    };
    QList<Told> told;
    for (const QString& name : keptcopy::notesIn(folderPath)) {
        const QByteArray encoded = QFile::encodeName(name);
        const int fd = ::openat(folder, encoded.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat named = {};
        Leftover note;
        QByteArray bytes;
        // Only a note of this user's that nobody else may change is read; a
        // note that is locked is a write going on; one removed or made anew
        // between the listing and the lock is not the one read.
        const bool ours = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && keptcopy::ownedAlone(held);
        const bool abandoned = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                               ::fstatat(folder, encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                               held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        // A note this program did not write whole is left as it is.
        if (!abandoned || !keptcopy::readNote(fd, bytes) || !keptcopy::parseNote(bytes, note)) {
            ::close(fd);
            continue;
        }
        const bool copyThere = keptcopy::isRegularFile(note.copy);
        note.missing =
            !keptcopy::folderExists(note.file) || (!copyThere && !keptcopy::folderExists(note.copy));
        bool tell = note.missing;
        if (!note.missing && !note.touched && note.kind != Kind::NewCopy) {
            // Cut short while the copy was being made: the file is as it
            // was, and the copy, where there is one, a part of it.
            if (copyThere && keptcopy::looksLikeCopy(note))
                ::unlink(keptcopy::native(note.copy).constData());
        } else if (!note.missing) {
            // A copy gone from a folder that is there was put in place or
            // removed once it was not needed.
            tell = copyThere;
        }
        if (!tell) {
            ::unlinkat(folder, encoded.constData(), 0);
            ::close(fd);
            continue;
        }
        told.append({note, {fd, encoded, note.missing}});
    }
    std::stable_sort(told.begin(), told.end(),
                     [](const Told& a, const Told& b) { return a.leftover.file < b.leftover.file; });
    for (const Told& entry : std::as_const(told)) {
        found.m_leftovers.append(entry.leftover);
        found.m_held->notes.append(entry.note);
    }
    return found;
}
