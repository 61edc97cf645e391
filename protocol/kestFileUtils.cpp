#include "protocol/kestFileUtils.h"

#include "platform/DebugOutput.h"
#include "platform/FileCreationTime.h"
#include "platform/RenameNoReplace.h"
#include "platform/WholeFile.h"
#include "protocol/kestException.h"
#include "protocol/kestFileStatus.h"
#include "protocol/kestStringUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

struct Entry
{
    QString name;
    bool isFolder = false;       // a folder itself, never a link to one
    bool isLink = false;         // a symbolic link, to whatever
    bool isLinkToFolder = false; // a symbolic link whose target is a folder
};

// One listing of a folder in the file system's order, "." and ".." left out.
bool readFolder(const QString& folder, QList<Entry>& entries)
{
    if (folder.isEmpty())
        return false;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return false;
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        Entry entry;
        entry.name = QFile::decodeName(d->d_name);
        const QByteArray full = native(joinPath(folder, entry.name));
        unsigned char type = d->d_type;
        struct stat st;
        if (type == DT_UNKNOWN && ::lstat(full.constData(), &st) == 0)
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        entry.isFolder = type == DT_DIR;
        entry.isLink = type == DT_LNK;
        entry.isLinkToFolder = entry.isLink && ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.append(entry);
    }
    ::closedir(dir);
    return true;
}

// Windows will not delete a file with the read-only attribute. A file that
// grants no write permission to anyone is its counterpart here, so a walk
// that deletes files leaves protected ones alone.
bool removeFile(const QString& path, int& error)
{
    const QByteArray p = native(path);
    struct stat st;
    if (::lstat(p.constData(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
        error = EACCES;
        return false;
    }
    if (::unlink(p.constData()) != 0) {
        error = errno;
        return false;
    }
    return true;
}

} // namespace

bool CopyFileNoReplace(const QString& source, const QString& target, int* error)
{
    int code = 0;
    auto fail = [&](int c) {
        if (error)
            *error = c;
        return false;
    };
    // Non-blocking, so that a pipe among the files cannot stall the copy.
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return fail(errno);
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(in);
        return fail(code);
    }
    const QFileInfo targetInfo(target);
    QByteArray temp = native(joinPath(targetInfo.absolutePath(), QStringLiteral(".") + targetInfo.fileName() +
                                                                     QStringLiteral(".part-XXXXXX")));
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        code = errno;
        ::close(in);
        return fail(code);
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteWhole(out, buffer, n))) {
            code = errno ? errno : EIO;
            ok = false;
            break;
        }
        if (n == 0)
            break;
    }
    if (ok) {
        // The copy keeps the original's permissions and last-write time.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::fchmod(out, st.st_mode & 07777);
        ::futimens(out, times);
        if (::fsync(out) != 0) {
            code = errno;
            ok = false;
        }
    }
    if (::close(out) != 0 && ok) {
        code = errno;
        ok = false;
    }
    ::close(in);
    if (ok)
        ok = RenameNoReplace(temp, native(target), code);
    if (!ok) {
        ::unlink(temp.constData());
        return fail(code);
    }
    return true;
}

bool SafeMoveFile(const QString& source, const QString& target, int* error)
{
    auto fail = [&](int code) {
        if (error)
            *error = code;
        return false;
    };
    if (!FileExists(source) || FileExists(target))
        return fail(kErrorPathNotFound);
    int code = 0;
    if (RenameNoReplace(native(source), native(target), code))
        return true;
    if (code != EXDEV || IsDirectory(source))
        return fail(code);
    // Another file system: copy whole, then remove the source; a source that
    // cannot be removed takes its copy back, so the file is never in two places.
    if (!CopyFileNoReplace(source, target, &code))
        return fail(code);
    if (::unlink(native(source).constData()) != 0) {
        code = errno;
        ::unlink(native(target).constData());
        return fail(code);
    }
    return true;
}

QString MakeUniqueFileName(const QString& folder, const QString& baseName, int digits)
{
    // The low 32 bits of a fine-grained clock mark this call.
    const qint32 mark = qint32(quint32(std::chrono::steady_clock::now().time_since_epoch().count()));
    return MakeUniqueFileName(folder, baseName, digits, mark);
}

QString MakeUniqueFileName(const QString& folder, const QString& baseName, int digits, qint32 mark)
{
    if (digits < 1 || digits > 9 || baseName.contains(QLatin1Char('/')) || baseName.contains(QLatin1Char('\\')))
        return QString();
    const QString format = FormatString(QStringLiteral("%%s/%%s_%%d_%%0%dd"), digits);
    const QString parent = StripTrailingSlash(folder);
    int limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    for (int index = 0; index < limit; ++index) {
        const QString candidate = FormatString(format, parent, baseName, mark, index);
        struct stat st;
        if (::lstat(native(candidate).constData(), &st) != 0)
            return candidate;
    }
    return QString();
}

int ListFolderNames(const QString& folder, QStringList& names)
{
    QList<Entry> entries;
    if (!readFolder(StripTrailingSlash(folder), entries))
        return 0;
    names.clear();
    for (const Entry& e : entries)
        names.append(e.name);
    return int(names.size());
}

bool DeleteFilesInFolder(const QString& folder, QStringList& failures)
{
    if (folder.isEmpty())
        return false;
    const QString path = StripTrailingSlash(folder);
    // A dot-name is this system's hidden attribute.
    const QFileInfo info(path);
    if (!info.isDir() || info.isHidden())
        return false;
    QList<Entry> entries;
    if (!readFolder(path, entries))
        return false;
    for (const Entry& e : entries) {
        if (e.isFolder || e.isLinkToFolder)
            continue;
        int code = 0;
        const QString full = joinPath(path, e.name);
        if (!removeFile(full, code))
            failures.append(full);
    }
    return true;
}

bool CopyFolderTree(const QString& source, const QString& target)
{
    if (source.isEmpty() || !IsDirectory(source) || target.isEmpty())
        return true;
    if (::mkdir(native(target).constData(), 0777) != 0)
        return false;
    QList<Entry> entries;
    if (!readFolder(source, entries))
        return false;
    for (const Entry& e : entries) {
        const QString from = joinPath(source, e.name);
        const QString to = joinPath(target, e.name);
        if (e.isFolder) {
            // As before: a sub-folder that fails does not fail the copy.
            CopyFolderTree(from, to);
        } else if (e.isLinkToFolder) {
            // Copied as the link it is: following it could leave the tree or loop.
            char raw[4096];
            const ssize_t n = ::readlink(native(from).constData(), raw, sizeof raw);
            if (n <= 0 || n == ssize_t(sizeof raw) ||
                ::symlink(QByteArray(raw, n).constData(), native(to).constData()) != 0)
                return false;
        } else if (!CopyFileNoReplace(from, to)) {
            return false;
        }
    }
    return true;
}

bool DeleteTree(const QString& path, int& error)
{
    error = 0;
    if (path.isEmpty())
        return false;
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        removeFile(path, error);
        return error == 0;
    }
    // A flat list of folders instead of recursion: every folder found is
    // appended and walked in turn, then all are removed from the last.
    QStringList folders{path};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QList<Entry> entries;
        readFolder(folders[i], entries);
        for (const Entry& e : entries) {
            const QString full = joinPath(folders[i], e.name);
            if (e.isFolder)
                folders.append(full);
            else
                removeFile(full, error);
        }
    }
    // A folder left non-empty by a file that failed keeps that file's code:
    // the file is the cause, the folder only its consequence.
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        if (::rmdir(native(folders[i]).constData()) != 0 && !(errno == ENOTEMPTY && error != 0))
            error = errno;
    }
    return error == 0;
}

namespace {

// The folders one search has read, by device and inode: a folder reached
// again (a bind mount, a name the file system cuts short) is not read twice,
// so no tree costs more than one listing per real folder.
class FolderWalk
{
public:
    bool FirstVisit(const QString& folder)
    {
        // A NUL would end the name the system sees and list some other folder.
        if (folder.contains(QChar(0)))
            return false;
        struct stat st;
        if (::stat(native(folder).constData(), &st) != 0)
            return false;
        const QPair<quint64, quint64> key{quint64(st.st_dev), quint64(st.st_ino)};
        if (m_seen.contains(key))
            return false;
        m_seen.insert(key);
        return true;
    }

private:
    QSet<QPair<quint64, quint64>> m_seen;
};

// However deep a tree goes, a search for a name stops here.
constexpr int kMaxSearchDepth = 32;

bool findFileInTree(const QString& folder, const QString& fileName, QString& foundFolder, int depth,
                    FolderWalk& walk)
{
    foundFolder = folder;
    QList<Entry> entries;
    if (depth > kMaxSearchDepth || !walk.FirstVisit(folder) || !readFolder(folder, entries))
        return false;
    for (const Entry& e : entries) {
        if (e.name.compare(fileName, Qt::CaseInsensitive) == 0) {
            foundFolder = folder;
            return true;
        }
        if (e.isFolder) {
            const QString sub = FormatString(QStringLiteral("%s/%s"), StripTrailingSlash(folder), e.name);
            if (findFileInTree(sub, fileName, foundFolder, depth + 1, walk))
                return true;
        }
    }
    return false;
}

bool findFolderContaining(const QString& folder, const QString& name, QString& foundPath, int depth,
                          int maxDepth, FolderWalk& walk)
{
    if ((maxDepth != -1 && depth > maxDepth) || depth > kMaxSearchDepth)
        return false;
    QList<Entry> entries;
    if (!walk.FirstVisit(folder) || !readFolder(folder, entries))
        return false;
    for (const Entry& e : entries) {
        if (!e.isFolder)
            continue;
        const QString full = joinPath(folder, e.name);
        if (full.indexOf(name) > 0) {
            foundPath = full;
            return true;
        }
        if (findFolderContaining(full, name, foundPath, depth + 1, maxDepth, walk))
            return true;
    }
    return false;
}

} // namespace

bool FindFileInTree(const QString& folder, const QString& fileName, QString& foundFolder)
{
    FolderWalk walk;
    return findFileInTree(folder, fileName, foundFolder, 0, walk);
}

bool FindFolderContaining(const QString& folder, const QString& name, QString& foundPath, int depth, int maxDepth)
{
    FolderWalk walk;
    return findFolderContaining(folder, name, foundPath, depth, maxDepth, walk);
}

bool IsToolboxDataFolder(const QString& folder)
{
    static const QString inch = QStringLiteral("ansi inch");
    QString found;
    if (folder.isEmpty() || !FindFolderContaining(folder, inch, found, 0, 10))
        return false;
    // The folder that holds "ansi inch", with its trailing separator.
    const QString base = found.left(found.size() - inch.size());
    const QString din = FormatString(QStringLiteral("%sdin/"), base);
    const QString metric = FormatString(QStringLiteral("%sansi metric/"), base);
    QString where;
    return FindFileInTree(found, QStringLiteral("instrument ball bearing_ai.tvrprt"), where) &&
           FindFileInTree(din, QStringLiteral("socket countersunk head screw_din.tvrprt"), where) &&
           FindFileInTree(metric, QStringLiteral("hex bolt_am.tvrprt"), where);
}

qint64 GetFileModifiedTime(const QString& path)
{
    if (path.isNull())
        return -1;
    return kestFileStatus::GetFileStatus(path).GetModifiedTime();
}

qint64 GetFileCreatedTime(const QString& path)
{
    if (path.isNull())
        return -1;
    return kestFileStatus::GetFileStatus(path).GetCreatedTime();
}

FILETIME TimeToFileTime(qint64 time)
{
    // Seconds are UTC already; the local-time round trip changes nothing.
    return FileTimeFromUnixTime(time);
}

namespace {

// The file opened the way the times are set: for reading and writing, only
// when it exists. -1 when it cannot be.
int openForTimes(const QString& path, qint64 time)
{
    RefreshTimeZone();
    if (time < 0 || path.isEmpty())
        return -1;
    return ::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
}

} // namespace

bool SetFileCreationTime(const QString& path, qint64 time)
{
    const int fd = openForTimes(path, time);
    if (fd < 0)
        return false;
    const bool set = FileCreationTime::Set(fd, TimeToFileTime(time));
    ::close(fd);
    return set;
}

bool SetFileLastWriteTime(const QString& path, qint64 time)
{
    const int fd = openForTimes(path, time);
    if (fd < 0)
        return false;
    const timespec times[2] = {{0, UTIME_OMIT}, {UnixTimeFromFileTime(TimeToFileTime(time)), 0}};
    const bool ok = ::futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

void ThrowIfCancelled(const std::atomic<bool>* cancelled)
{
    if (cancelled && cancelled->load())
        throw new kestException(8);
}

bool ReportErrorEvent(const QString& text)
{
    qCWarning(lcKest).noquote() << "Morvane Server: error event 0xC0000002:" << text;
    return true;
}
