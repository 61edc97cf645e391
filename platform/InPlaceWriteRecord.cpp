#include "platform/InPlaceWriteRecord.h"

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

namespace inplacenote {

// The note, line by line: the mark, the phase (of fixed length, so it is
// changed by one small write), the file and its copy as the system names
// them, percent-encoded so any byte of a name survives.
const QByteArray kMark = QByteArrayLiteral("kestBrenlow write in place\n");
const QByteArray kCopying = QByteArrayLiteral("copying\n");
const QByteArray kWriting = QByteArrayLiteral("writing\n");
const QByteArray kFileKey = QByteArrayLiteral("file ");
const QByteArray kCopyKey = QByteArrayLiteral("copy ");
const QString kPrefix = QStringLiteral("in-place-");
const QString kSuffix = QStringLiteral(".record");
// No note of ours comes near it: two paths, each at most three bytes a byte.
constexpr qint64 kMostNoteBytes = 64 * 1024;

struct Note
{
    bool touched = false;
    QString file;
    QString copy;
};

// The note's fields, each checked as it is read; false for anything that
// is not a note this program wrote whole.
bool parseNote(const QByteArray& bytes, Note& note)
{
    if (!bytes.startsWith(kMark))
        return false;
    const QList<QByteArray> lines = bytes.mid(kMark.size()).split('\n');
    // The last line ends with a line break: an empty piece follows it.
    if (lines.size() != 4 || !lines[3].isEmpty())
        return false;
    if (lines[0] + '\n' == kWriting)
        note.touched = true;
    else if (lines[0] + '\n' != kCopying)
        return false;
    if (!lines[1].startsWith(kFileKey) || !lines[2].startsWith(kCopyKey))
        return false;
    note.file = QFile::decodeName(QByteArray::fromPercentEncoding(lines[1].mid(kFileKey.size())));
    note.copy = QFile::decodeName(QByteArray::fromPercentEncoding(lines[2].mid(kCopyKey.size())));
    return QDir::isAbsolutePath(note.file) && QDir::isAbsolutePath(note.copy);
}

// The note's bytes, read whole through the descriptor; false when it is
// no regular file, larger than any note of ours, or cannot be read.
bool readNote(int fd, QByteArray& bytes)
{
    struct stat status = {};
    QFile note;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !note.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    bytes = note.read(kMostNoteBytes + 1);
    return note.error() == QFileDevice::NoError && bytes.size() <= kMostNoteBytes;
}

bool isRegularFile(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The name a copy of a file's old content has when this program made it:
// only such a file is removed with a note whose write never began.
bool looksLikeCopy(const Note& note)
{
    const QString name = QFileInfo(note.copy).fileName();
    return name.endsWith(QLatin1String(".old")) && name.contains(QFileInfo(note.file).fileName());
}

QByteArray noteBytes(const QString& file, const QString& copy)
{
    return kMark + kCopying + kFileKey + QFile::encodeName(file).toPercentEncoding() + '\n' + kCopyKey +
           QFile::encodeName(copy).toPercentEncoding() + '\n';
}

// From here on the file may be part-written.
bool markTouched(int fd)
{
    return ::pwrite(fd, kWriting.constData(), size_t(kWriting.size()), off_t(kMark.size())) ==
               ssize_t(kWriting.size()) &&
           ::fsync(fd) == 0;
}

QByteArray newNoteName()
{
    return QFile::encodeName(kPrefix + QString::number(QRandomGenerator::global()->generate64(), 16) +
                             kSuffix);
}

QStringList notesIn(const QString& folder)
{
    return QDir(folder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden,
                                  QDir::Name);
}

} // namespace inplacenote

QString InPlaceWriteRecord::StateFolder()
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

QString InPlaceWriteRecord::MadeStateFolder()
{
    const QString folder = StateFolder();
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) {
        if (errno == 0)
            errno = EACCES;
        return QString();
    }
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return folder;
}

InPlaceWriteRecord::~InPlaceWriteRecord()
{
    close();
}

void InPlaceWriteRecord::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
    m_fd = -1;
    m_folder = -1;
    m_name.clear();
}

bool InPlaceWriteRecord::Begin(const QString& file, const QString& oldContent)
{
    close();
    const QString folder = MadeStateFolder();
    if (folder.isEmpty())
        return false;
    m_folder = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return false;
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        m_name = inplacenote::newNoteName();
        m_fd =
            ::openat(m_folder, m_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    const QByteArray note = inplacenote::noteBytes(file, oldContent);
    // Locked before it holds anything: a start that finds it meanwhile
    // leaves it to its writer, which waits the moment that start looks.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0 &&
        WriteWhole(m_fd, note.constData(), note.size()) && ::fsync(m_fd) == 0 && ::fsync(m_folder) == 0)
        return true;
    const int error = errno;
    End();
    errno = error;
    return false;
}

bool InPlaceWriteRecord::Writing()
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    return inplacenote::markTouched(m_fd);
}

void InPlaceWriteRecord::End()
{
    // Removed while still locked: a start never takes a note of a write
    // that ended for one cut short.
    if (m_fd >= 0 && !m_name.isEmpty())
        ::unlinkat(m_folder, m_name.constData(), 0);
    close();
}

void InPlaceWriteRecord::Keep()
{
    close();
}

QList<InPlaceWriteRecord::Leftover> InPlaceWriteRecord::TakeLeftovers()
{
    QList<Leftover> leftovers;
    const QString folderPath = StateFolder();
    const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return leftovers;
    for (const QString& name : inplacenote::notesIn(folderPath)) {
        const QByteArray encoded = QFile::encodeName(name);
        const int fd = ::openat(folder, encoded.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat named = {};
        inplacenote::Note note;
        QByteArray bytes;
        // A note that is locked is a write going on; one removed or made
        // anew between the listing and the lock is not the one read.
        const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                               ::fstatat(folder, encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                               held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        // A note this program did not write whole is left as it is.
        if (abandoned && inplacenote::readNote(fd, bytes) && inplacenote::parseNote(bytes, note)) {
            if (!note.touched) {
                // Cut short while the old content was being copied: the file
                // is as it was, and the copy is a part of it.
                if (inplacenote::looksLikeCopy(note) && inplacenote::isRegularFile(note.copy))
                    ::unlink(QFile::encodeName(note.copy).constData());
            } else if (inplacenote::isRegularFile(note.copy)) {
                leftovers.append({note.file, note.copy});
            }
            ::unlinkat(folder, encoded.constData(), 0);
        }
        ::close(fd);
    }
    ::close(folder);
    std::sort(leftovers.begin(), leftovers.end(),
              [](const Leftover& a, const Leftover& b) { return a.file < b.file; });
    return leftovers;
}
