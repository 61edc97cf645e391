#include "platform/ShellFileOperation.h"

#include "platform/MessageBox.h"
#include "platform/RenameNoReplace.h"
#include "platform/UserFile.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shellfileop {

enum class Outcome
{
    Done,
    Skipped,
    Failed,
    Cancelled,
};

ShellFileProgressFactory& ProgressFactory()
{
    static ShellFileProgressFactory factory;
    return factory;
}

struct Run
{
    void* owner = nullptr;
    bool failed = false;
    bool cancelled = false;
    std::unique_ptr<ShellFileProgress> progress;
    qint64 total = 0; // bytes of every file the operation copies
    qint64 done = 0;
};

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

void ReportError(const Run& run, const QString& caption, const QString& text)
{
    MessageBox(run.owner, text, caption, MB_OK | MB_ICONERROR);
}

bool RenameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// True when `path` is `folder` or lies inside it.
bool IsWithin(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

// What a copy of `path` would read: its bytes, and the first item in it that
// is not a file, folder or link (a pipe, socket or device would block the
// copy or never end). Links are not followed.
struct Survey
{
    qint64 bytes = 0;
    QString uncopyable;
};

void SurveyTree(const QString& path, Survey& survey)
{
    struct stat st;
    if (!survey.uncopyable.isEmpty() || ::lstat(Native(path).constData(), &st) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        survey.bytes += st.st_size;
    } else if (S_ISDIR(st.st_mode)) {
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext() && survey.uncopyable.isEmpty())
            SurveyTree(it.next(), survey);
    } else if (!S_ISLNK(st.st_mode)) {
        survey.uncopyable = path;
    }
}

bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Puts a folder's entries on the disk, so a name given in it survives a crash.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Copies one file's bytes to a new file `target`, with the source's
// permissions. The source must be the same file of the same size and times
// after the copy as before it: one that changed meanwhile gives a torn copy,
// which is a failure, never a success. The caller removes `target` unless
// the copy is Done.
Outcome CopyFileBytes(Run& run, const QString& source, const QString& target)
{
    // A pipe put in the file's place never holds the window.
    struct stat before;
    const int in = OpenUserFile(source, nullptr, O_NOFOLLOW, &before);
    if (in < 0)
        return Outcome::Failed;
    const int out = ::open(Native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return Outcome::Failed;
    }
    const QString name = QFileInfo(source).fileName();
    std::vector<char> buffer(1 << 20);
    qint64 copied = 0;
    Outcome outcome = Outcome::Done;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !WriteWhole(out, buffer.data(), got))) {
            outcome = Outcome::Failed;
            break;
        }
        if (got == 0)
            break;
        copied += got;
        run.done += got;
        if (run.progress && !run.progress->Update(run.done, run.total, name)) {
            outcome = Outcome::Cancelled;
            break;
        }
    }
    struct stat after;
    if (outcome == Outcome::Done &&
        (::fstat(in, &after) != 0 || !SameState(before, after) || copied != before.st_size))
        outcome = Outcome::Failed;
    if (outcome == Outcome::Done && ::fchmod(out, before.st_mode & 07777) != 0)
        outcome = Outcome::Failed;
    // On the disk before the copy takes its name: a crash must not leave an
    // empty file under it, nor, for a move, one whose source is gone.
    if (outcome == Outcome::Done && ::fdatasync(out) != 0)
        outcome = Outcome::Failed;
    ::close(in);
    if (::close(out) != 0 && outcome == Outcome::Done)
        outcome = Outcome::Failed;
    return outcome;
}

// Makes `to` a link with the very text of the link `from`: a relative link
// stays relative, so a copied folder's inner links lead within the copy and
// not back into the source.
Outcome CopyLink(const QString& from, const QString& to)
{
    const QByteArray native = Native(from);
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(native.constData(), text.data(), size_t(text.size()));
        if (length < 0)
            return Outcome::Failed;
        if (length < text.size()) {
            text.truncate(length);
            break;
        }
        // PATH_MAX bounds what the system stores in a link.
        if (text.size() >= (1 << 16))
            return Outcome::Failed;
        text.resize(text.size() * 2);
    }
    return ::symlink(text.constData(), Native(to).constData()) == 0 ? Outcome::Done : Outcome::Failed;
}

// Copies a folder's contents below `target`, links as links (a copy never
// follows a link out of the folder or round in a loop).
Outcome CopyTree(Run& run, const QString& source, const QString& target)
{
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString to = target + QLatin1Char('/') + entry.fileName();
        Outcome outcome = Outcome::Done;
        if (entry.isSymLink()) {
            outcome = CopyLink(entry.filePath(), to);
        } else if (entry.isDir()) {
            outcome = QDir().mkdir(to) ? CopyTree(run, entry.filePath(), to) : Outcome::Failed;
            if (outcome == Outcome::Done)
                QFile::setPermissions(to, entry.permissions());
        } else {
            outcome = CopyFileBytes(run, entry.filePath(), to);
        }
        if (outcome != Outcome::Done)
            return outcome;
    }
    return Outcome::Done;
}

// Builds a whole copy of `source` under a temporary name in the target's
// folder and puts it in place; the temporary copy goes on any failure and
// on cancel.
Outcome CopyWhole(Run& run, const QString& source, const QString& target)
{
    const QFileInfo info(source);
    const QString folder = QFileInfo(target).absolutePath();
    const QString pattern = folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.part");
    if (info.isDir() && !info.isSymLink()) {
        QTemporaryDir temp(pattern);
        if (!temp.isValid())
            return Outcome::Failed;
        const Outcome outcome = CopyTree(run, source, temp.path());
        if (outcome != Outcome::Done)
            return outcome;
        QFile::setPermissions(temp.path(), info.permissions());
        // Folders are never replaced, not even by one made meanwhile.
        int error = 0;
        if (!RenameNoReplace(Native(temp.path()), Native(target), error))
            return Outcome::Failed;
        temp.setAutoRemove(false);
        return Outcome::Done;
    }
    QString tempPath;
    {
        QTemporaryFile temp(pattern);
        if (!temp.open())
            return Outcome::Failed;
        tempPath = temp.fileName();
    } // the placeholder goes; the copy takes its name only if nobody else has
    const Outcome outcome = info.isSymLink() ? CopyLink(source, tempPath) : CopyFileBytes(run, source, tempPath);
    if (outcome != Outcome::Done || !RenameOver(tempPath, target)) {
        QFile::remove(tempPath);
        return outcome == Outcome::Done ? Outcome::Failed : outcome;
    }
    return Outcome::Done;
}

// Whether an existing target may be replaced: folders never are, files when the user says so.
Outcome AskReplace(Run& run, const QString& target, const QString& caption)
{
    const QFileInfo existing(target);
    if (existing.isDir() && !existing.isSymLink()) {
        ReportError(run, caption,
                    QStringLiteral("Cannot replace \"%1\": a folder of that name already exists in the "
                                   "destination.")
                        .arg(existing.fileName()));
        return Outcome::Failed;
    }
    const int answer =
        MessageBox(run.owner,
                   QStringLiteral("This folder already contains a file named \"%1\".\n\n"
                                  "Would you like to replace the existing file?")
                       .arg(existing.fileName()),
                   QStringLiteral("Confirm File Replace"), MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer == IDYES)
        return Outcome::Done;
    return answer == IDNO ? Outcome::Skipped : Outcome::Cancelled;
}

Outcome CopyOrMoveOne(Run& run, bool move, const QString& source, const QString& folder)
{
    const QString caption =
        move ? QStringLiteral("Error Moving File or Folder") : QStringLiteral("Error Copying File or Folder");
    const QFileInfo info(QDir::cleanPath(source));
    // The source's own name becomes the target's: a root or a "..", which
    // has none, would put the copy beside the target folder instead.
    const QString name = info.fileName();
    if ((!info.exists() && !info.isSymLink()) || name.isEmpty() || name == QStringLiteral("..") ||
        name == QStringLiteral(".")) {
        ReportError(run, caption, QStringLiteral("Cannot find \"%1\".").arg(source));
        return Outcome::Failed;
    }
    const QString target = QDir(folder).filePath(info.fileName());
    if (QDir::cleanPath(info.absoluteFilePath()) == QDir::cleanPath(QFileInfo(target).absoluteFilePath())) {
        ReportError(
            run, caption,
            QStringLiteral("The source and destination of \"%1\" are the same.").arg(info.fileName()));
        return Outcome::Failed;
    }
    if (info.isDir() && !info.isSymLink() && IsWithin(folder, info.filePath())) {
        ReportError(run, caption,
                    QStringLiteral("Cannot put \"%1\" into itself: the destination folder is inside it.")
                        .arg(info.fileName()));
        return Outcome::Failed;
    }
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        const Outcome asked = AskReplace(run, target, caption);
        if (asked != Outcome::Done)
            return asked;
    }
    if (move) {
        if (RenameOver(info.filePath(), target))
            return Outcome::Done;
        if (errno != EXDEV) {
            ReportError(run, caption, QStringLiteral("Cannot move \"%1\".").arg(info.fileName()));
            return Outcome::Failed;
        }
    }
    Survey survey;
    SurveyTree(info.filePath(), survey);
    if (!survey.uncopyable.isEmpty()) {
        ReportError(run, caption,
                    QStringLiteral("Cannot copy \"%1\": \"%2\" is not a file, folder or link.")
                        .arg(info.fileName(), survey.uncopyable));
        return Outcome::Failed;
    }
    switch (CopyWhole(run, info.filePath(), target)) {
    case Outcome::Done:
        break;
    case Outcome::Cancelled:
        return Outcome::Cancelled;
    default:
        ReportError(run, caption,
                    QStringLiteral("Cannot copy \"%1\": it could not be read or written whole, or it "
                                   "changed while it was copied.")
                        .arg(info.fileName()));
        return Outcome::Failed;
    }
    if (move) {
        // The copy stands, its name on the disk as well; only now does the source go.
        SyncFolder(folder);
        const bool removed = info.isDir() && !info.isSymLink() ? QDir(info.filePath()).removeRecursively()
                                                               : QFile::remove(info.filePath());
        if (!removed) {
            ReportError(run, caption,
                        QStringLiteral("\"%1\" was copied but could not be removed from its old place.")
                            .arg(info.fileName()));
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

int CopyOrMove(Run& run, const SHFILEOPSTRUCT& op)
{
    const bool move = op.wFunc == FO_MOVE;
    const QString folder = op.pTo.value(0);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ReportError(run,
                    move ? QStringLiteral("Error Moving File or Folder")
                         : QStringLiteral("Error Copying File or Folder"),
                    QStringLiteral("The destination folder \"%1\" does not exist.").arg(folder));
        return SHELL_OP_FAILED;
    }
    if (const ShellFileProgressFactory& factory = ProgressFactory()) {
        run.progress = factory(run.owner, op.wFunc);
        for (const QString& source : op.pFrom) {
            Survey survey;
            SurveyTree(source, survey);
            run.total += survey.bytes;
        }
    }
    for (const QString& source : op.pFrom) {
        switch (CopyOrMoveOne(run, move, source, folder)) {
        case Outcome::Done:
        case Outcome::Skipped:
            break;
        case Outcome::Failed:
            run.failed = true;
            break;
        case Outcome::Cancelled:
            run.cancelled = true;
            return SHELL_OP_CANCELLED;
        }
    }
    return run.failed ? SHELL_OP_FAILED : 0;
}

// The folder a new path lies in, when its text names it plainly: in
// "a/link/../x" the ".." leaves wherever the link leads, which is not the
// folder "a" that cleaning the text would give.
std::optional<QString> PlainFolderOf(const QString& path)
{
    const QString folder = path.left(qMax<qsizetype>(0, path.lastIndexOf(QLatin1Char('/'))));
    for (const QString& part : folder.split(QLatin1Char('/')))
        if (part == QStringLiteral(".") || part == QStringLiteral(".."))
            return std::nullopt;
    return QDir::cleanPath(QFileInfo(path).absolutePath());
}

int Rename(Run& run, const SHFILEOPSTRUCT& op)
{
    const QString caption = QStringLiteral("Error Renaming File or Folder");
    if (op.pFrom.size() != 1 || op.pTo.size() != 1)
        return SHELL_OP_FAILED;
    const QString& fromPath = op.pFrom.first();
    const QString& toPath = op.pTo.first();
    const QFileInfo from(fromPath);
    const QFileInfo to(toPath);
    if (!from.exists() && !from.isSymLink()) {
        ReportError(run, caption, QStringLiteral("Cannot find \"%1\".").arg(from.filePath()));
        return SHELL_OP_FAILED;
    }
    // A rename stays in its folder: the new name is one name, beside the old
    // one, with no separator and no NUL (which would end it early).
    const QString name = toPath.mid(toPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (toPath.contains(QChar(0)) || PlainFolderOf(toPath) != QDir::cleanPath(from.absolutePath()) ||
        name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) {
        ReportError(run, caption,
                    QStringLiteral("\"%1\" is not a name.").arg(QString(name).replace(QChar(0), QLatin1Char('?'))));
        return SHELL_OP_FAILED;
    }
    int error = 0;
    if (!RenameNoReplace(Native(fromPath), Native(toPath), error)) {
        ReportError(run, caption,
                    error == EEXIST ? QStringLiteral("Cannot rename \"%1\": an item named \"%2\" already exists.")
                                          .arg(from.fileName(), to.fileName())
                                    : QStringLiteral("Cannot rename \"%1\".").arg(from.fileName()));
        return SHELL_OP_FAILED;
    }
    return 0;
}

// The freedesktop trash of the user's home, made with its whole path when
// the data folder is not there yet.
void EnsureHomeTrash()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return;
    const QString trash = data + QStringLiteral("/Trash");
    if (QFileInfo(trash).isDir())
        return;
    QDir().mkpath(data);
    if (QDir().mkdir(trash))
        QFile::setPermissions(trash,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The trash an item goes to: the home trash when the item is on its file
// system, else the trash at the top of the item's own file system (an item
// is never copied into the trash, only renamed).
struct TrashPlace
{
    QString folder;     // holds files/ and info/
    QString recordPath; // the item's path as its record states it
};

bool MakePrivateFolder(const QString& path)
{
    return QFileInfo(path).isDir() || ::mkdir(Native(path).constData(), 0700) == 0;
}

bool FindTrash(const QString& path, TrashPlace& place)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat item;
    struct stat home;
    if (::lstat(Native(absolute).constData(), &item) != 0)
        return false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString homeTrash = data + QStringLiteral("/Trash");
    if (!data.isEmpty() && ::stat(Native(homeTrash).constData(), &home) == 0 && home.st_dev == item.st_dev) {
        place = {homeTrash, absolute};
        return true;
    }
    const QString top = QStorageInfo(QFileInfo(absolute).absolutePath()).rootPath();
    if (top.isEmpty())
        return false;
    const QString trash = QDir(top).filePath(QStringLiteral(".Trash-%1").arg(::getuid()));
    struct stat trashStat;
    if (!MakePrivateFolder(trash) || ::lstat(Native(trash).constData(), &trashStat) != 0 ||
        !S_ISDIR(trashStat.st_mode) || trashStat.st_dev != item.st_dev)
        return false;
    // Paths in a file system's own trash are relative to its top.
    place = {trash, QDir(top).relativeFilePath(absolute)};
    return true;
}

// Writes the record of a trashed item under a name no other record has, whole
// or not at all; the name chosen is the one the item takes in files/.
bool WriteTrashRecord(const TrashPlace& place, const QString& itemName, QString& trashedName)
{
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(place.recordPath, "/") +
                              "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() +
                              "\n";
    const QFileInfo item(itemName);
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? itemName
                                    : QStringLiteral("%1.%2%3").arg(item.completeBaseName()).arg(n).arg(
                                          item.suffix().isEmpty() ? QString() : QLatin1Char('.') + item.suffix());
        const QString info = place.folder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        if (QFileInfo(place.folder + QStringLiteral("/files/") + name).exists() ||
            QFileInfo(place.folder + QStringLiteral("/files/") + name).isSymLink())
            continue;
        const int fd = ::open(Native(info).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = WriteWhole(fd, record.constData(), record.size()) && ::fsync(fd) == 0;
        if (::close(fd) != 0 || !written) {
            ::unlink(Native(info).constData());
            return false;
        }
        trashedName = name;
        return true;
    }
    return false;
}

bool MoveToTrash(const QString& path)
{
    TrashPlace place;
    if (!FindTrash(path, place) || !MakePrivateFolder(place.folder + QStringLiteral("/files")) ||
        !MakePrivateFolder(place.folder + QStringLiteral("/info")))
        return false;
    const QString itemName = QFileInfo(QDir::cleanPath(path)).fileName();
    if (itemName.isEmpty())
        return false;
    // The record first: an item in the trash without its record could never
    // be put back.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString name;
        if (!WriteTrashRecord(place, itemName, name))
            return false;
        const QString info = place.folder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        int error = 0;
        if (RenameNoReplace(Native(path), Native(place.folder + QStringLiteral("/files/") + name), error))
            return true;
        ::unlink(Native(info).constData());
        if (error != EEXIST) // a name taken meanwhile: try the next one
            return false;
    }
    return false;
}

int Delete(Run& run, const SHFILEOPSTRUCT& op)
{
    if (op.pFrom.isEmpty())
        return SHELL_OP_FAILED;
    const QString question =
        op.pFrom.size() == 1 ? QStringLiteral("Are you sure you want to move \"%1\" to the trash?")
                                   .arg(QFileInfo(op.pFrom.first()).fileName())
                             : QStringLiteral("Are you sure you want to move these %1 items to the trash?")
                                   .arg(op.pFrom.size());
    if (MessageBox(run.owner, question, QStringLiteral("Confirm Delete"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        run.cancelled = true;
        return SHELL_OP_CANCELLED;
    }
    EnsureHomeTrash();
    for (const QString& path : op.pFrom) {
        // Never a permanent delete: what the trash cannot take stays.
        if (!MoveToTrash(path)) {
            ReportError(run, QStringLiteral("Error Deleting File or Folder"),
                        QStringLiteral("Cannot move \"%1\" to the trash; it was not deleted.").arg(path));
            run.failed = true;
        }
    }
    return run.failed ? SHELL_OP_FAILED : 0;
}

} // namespace shellfileop

using namespace shellfileop;

ShellFileProgressFactory SetShellFileProgressFactory(ShellFileProgressFactory factory)
{
    ShellFileProgressFactory before = std::move(ProgressFactory());
    ProgressFactory() = std::move(factory);
    return before;
}

int SHFileOperation(SHFILEOPSTRUCT* op)
{
    if (!op)
        return SHELL_OP_FAILED;
    Run run;
    run.owner = op->hwnd;
    int result = SHELL_OP_FAILED;
    switch (op->wFunc) {
    case FO_MOVE:
    case FO_COPY:
        result = CopyOrMove(run, *op);
        break;
    case FO_RENAME:
        result = Rename(run, *op);
        break;
    case FO_DELETE:
        result = Delete(run, *op);
        break;
    default:
        break;
    }
    op->fAnyOperationsAborted = run.cancelled;
    return result;
}
