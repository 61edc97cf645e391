#include "platform/ShellFileOperation.h"

#include "platform/FileClock.h"
#include "platform/MessageBox.h"
#include "platform/OpenForWriting.h"
#include "platform/RenameNoReplace.h"
#include "platform/SystemFileName.h"
#include "platform/UserFile.h"
#include "platform/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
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

// An item a move's copy carried, with its status as the copy read it (a
// file's from the descriptor its bytes came through): only that very item,
// unchanged since, goes from the old place once the copy stands.
struct CarriedItem
{
    QByteArray path;
    struct stat status;
};

struct Run
{
    void* owner = nullptr;
    bool failed = false;
    bool cancelled = false;
    std::unique_ptr<ShellFileProgress> progress;
    qint64 total = 0; // bytes of every file the operation copies
    qint64 done = 0;
    // What the copy of a move carried, a folder after its contents.
    bool noteCarried = false;
    std::vector<CarriedItem> carried;
    // Where the copy goes, and why it failed, naming the item: the first
    // reason met is the one told.
    QString destination;
    QString failure;
};

// How many items a box names before it only counts the rest.
constexpr int kNamedAtMost = 5;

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

// What a copy of `path` would read: its bytes, and every item in it that
// the copy could not carry, with why. The walk goes by the names the system
// keeps, as bytes: a listing in text leaves out a name that is no UTF-8
// text, or shows another file in its place, and the copy would lack it.
// Links are not followed.
struct Survey
{
    qint64 bytes = 0;
    QStringList refused; // the first few, each with its reason
    int refusedCount = 0;
};

void Refuse(Survey& survey, const QString& reason)
{
    if (survey.refused.size() < kNamedAtMost)
        survey.refused << reason;
    ++survey.refusedCount;
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString CannotBeRead(const QString& path, const QString& reason)
{
    return QStringLiteral("\"%1\" cannot be read: %2.").arg(path, reason);
}

QString FolderCannotBeRead(const QString& path, int error)
{
    return QStringLiteral("\"%1\" is a folder that cannot be read: %2.").arg(path, ErrorText(error));
}

QString NotCarriedKind(const QString& path)
{
    return QStringLiteral("\"%1\" is not a file, folder or link.").arg(path);
}

Outcome Fail(Run& run, const QString& reason)
{
    if (run.failure.isEmpty())
        run.failure = reason;
    return Outcome::Failed;
}

Outcome FailReading(Run& run, const QString& path, int error)
{
    return Fail(run, CannotBeRead(path, ErrorText(error)));
}

// The copy of `path` could not be made in the destination.
Outcome FailWriting(Run& run, const QString& path, const QString& reason)
{
    return Fail(
        run, QStringLiteral("\"%1\" cannot be copied into \"%2\": %3.").arg(path, run.destination, reason));
}

Outcome FailWriting(Run& run, const QString& path, int error)
{
    return FailWriting(run, path, ErrorText(error));
}

// The names in `folder` as the system keeps them, in their order; 0, or the
// error that kept the folder from being read whole.
int ReadNames(const QByteArray& folder, std::vector<QByteArray>& names)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return errno;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    // In the order of their names, so a box names the same ones each time.
    std::sort(names.begin(), names.end());
    return error;
}

void SurveyTree(const QByteArray& path, Survey& survey)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        // An item gone meanwhile is not carried and not left behind either.
        if (errno != ENOENT)
            Refuse(survey, CannotBeRead(QFile::decodeName(path), ErrorText(errno)));
        return;
    }
    if (S_ISREG(st.st_mode)) {
        survey.bytes += st.st_size;
    } else if (S_ISDIR(st.st_mode)) {
        std::vector<QByteArray> names;
        if (const int error = ReadNames(path, names); error != 0) {
            Refuse(survey, FolderCannotBeRead(QFile::decodeName(path), error));
            return;
        }
        for (const QByteArray& name : names) {
            const QByteArray child = path + '/' + name;
            if (SystemFileName::CanHold(name))
                SurveyTree(child, survey);
            else
                Refuse(survey, SystemFileName::RefusalText(QFile::decodeName(child)));
        }
    } else if (!S_ISLNK(st.st_mode)) {
        Refuse(survey, NotCarriedKind(QFile::decodeName(path)));
    }
}

// The reasons of a survey, a few by name and the rest counted, one a line.
QString RefusedLines(const Survey& survey)
{
    QString text = survey.refused.join(QLatin1Char('\n'));
    if (survey.refusedCount > survey.refused.size())
        text += QStringLiteral("\nand %1 more.").arg(survey.refusedCount - survey.refused.size());
    return text;
}

bool SameContent(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && FileClock::SameTime(a.st_mtim, b.st_mtim);
}

bool SameState(const struct stat& a, const struct stat& b)
{
    return SameContent(a, b) && FileClock::SameTime(a.st_ctim, b.st_ctim);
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
// permissions, and gives the source's status as read from the descriptor
// the bytes came through. The source must be the same file of the same size
// and times after the copy as before it: one that changed meanwhile gives a
// torn copy, which is a failure, never a success. The caller removes
// `target` unless the copy is Done.
Outcome CopyFileBytes(Run& run, const QString& source, const QString& target, struct stat& before)
{
    // A pipe put in the file's place never holds the window.
    UserFileState state = UserFileState::Regular;
    const int in = OpenUserFile(source, &state, O_NOFOLLOW);
    if (in < 0)
        return state == UserFileState::NotRegular ? Fail(run, NotCarriedKind(source))
                                                  : FailReading(run, source, errno);
    // Looked at before the copy reads it: a change from here on, up to the
    // removal of a file moved, shows as a later time.
    if (!FileClock::SettledLook(in, &before)) {
        const int error = errno;
        ::close(in);
        return FailReading(run, source, error);
    }
    // A save under way across that look lands after the copy read the
    // file: a move would then remove it.
    if (run.noteCarried && IsOpenForWriting(in) == OpenForWriting::Yes) {
        ::close(in);
        return Fail(run, QStringLiteral("\"%1\" was not moved: %2").arg(source, OpenForWritingReason()));
    }
    const int out = ::open(Native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return FailWriting(run, source, error);
    }
    const QString name = QFileInfo(source).fileName();
    std::vector<char> buffer(1 << 20);
    qint64 copied = 0;
    Outcome outcome = Outcome::Done;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            outcome = FailReading(run, source, errno);
            break;
        }
        if (got > 0 && !WriteWhole(out, buffer.data(), got)) {
            outcome = FailWriting(run, source, errno);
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
    if (outcome == Outcome::Done && ::fstat(in, &after) != 0)
        outcome = FailReading(run, source, errno);
    if (outcome == Outcome::Done && (!SameState(before, after) || copied != before.st_size))
        outcome = Fail(run, QStringLiteral("\"%1\" changed while it was copied.").arg(source));
    if (outcome == Outcome::Done && ::fchmod(out, before.st_mode & 07777) != 0)
        outcome = FailWriting(run, source, errno);
    // On the disk before the copy takes its name: a crash must not leave an
    // empty file under it, nor, for a move, one whose source is gone.
    if (outcome == Outcome::Done && ::fdatasync(out) != 0)
        outcome = FailWriting(run, source, errno);
    ::close(in);
    if (::close(out) != 0 && outcome == Outcome::Done)
        outcome = FailWriting(run, source, errno);
    return outcome;
}

// Makes `to` a link with the very text of the link `from`: a relative link
// stays relative, so a copied folder's inner links lead within the copy and
// not back into the source.
Outcome CopyLink(Run& run, const QString& from, const QString& to)
{
    const QByteArray native = Native(from);
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(native.constData(), text.data(), size_t(text.size()));
        if (length < 0)
            return FailReading(run, from, errno);
        if (length < text.size()) {
            text.truncate(length);
            break;
        }
        // PATH_MAX bounds what the system stores in a link.
        if (text.size() >= (1 << 16))
            return FailReading(run, from, ENAMETOOLONG);
        text.resize(text.size() * 2);
    }
    return ::symlink(text.constData(), Native(to).constData()) == 0 ? Outcome::Done
                                                                    : FailWriting(run, from, errno);
}

void NoteCarried(Run& run, const QString& path, const struct stat& st)
{
    if (run.noteCarried)
        run.carried.push_back({Native(path), st});
}

// Copies a folder's contents below `target`, links as links (a copy never
// follows a link out of the folder or round in a loop). It reads the names
// the system keeps: one that is no text, made since the survey, fails the
// copy rather than being left out of it.
Outcome CopyTree(Run& run, const QString& source, const QString& target)
{
    std::vector<QByteArray> names;
    if (const int error = ReadNames(Native(source), names); error != 0)
        return Fail(run, FolderCannotBeRead(source, error));
    for (const QByteArray& name : names) {
        const QString from = source + QLatin1Char('/') + QFile::decodeName(name);
        if (!SystemFileName::CanHold(name))
            return Fail(run, SystemFileName::RefusalText(from));
        const QString to = target + QLatin1Char('/') + QFile::decodeName(name);
        struct stat st;
        if (::lstat(Native(from).constData(), &st) != 0)
            return FailReading(run, from, errno);
        Outcome outcome = Outcome::Failed;
        if (S_ISLNK(st.st_mode)) {
            outcome = CopyLink(run, from, to);
        } else if (S_ISDIR(st.st_mode)) {
            outcome = ::mkdir(Native(to).constData(), 0700) == 0 ? CopyTree(run, from, to)
                                                                 : FailWriting(run, from, errno);
            if (outcome == Outcome::Done && ::chmod(Native(to).constData(), st.st_mode & 07777) != 0)
                outcome = FailWriting(run, from, errno);
        } else if (S_ISREG(st.st_mode)) {
            outcome = CopyFileBytes(run, from, to, st);
        } else {
            outcome = Fail(run, NotCarriedKind(from));
        }
        if (outcome != Outcome::Done)
            return outcome;
        NoteCarried(run, from, st);
    }
    return Outcome::Done;
}

// Builds a whole copy of `source` under a temporary name in the target's
// folder and puts it in place; the temporary copy goes on any failure and
// on cancel.
Outcome CopyWhole(Run& run, const QString& source, const QString& target)
{
    const QFileInfo info(source);
    struct stat st;
    if (::lstat(Native(source).constData(), &st) != 0)
        return FailReading(run, source, errno);
    const QString folder = QFileInfo(target).absolutePath();
    const QString pattern = folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.part");
    if (S_ISDIR(st.st_mode)) {
        QTemporaryDir temp(pattern);
        if (!temp.isValid())
            return FailWriting(run, source, temp.errorString());
        const Outcome outcome = CopyTree(run, source, temp.path());
        if (outcome != Outcome::Done)
            return outcome;
        if (::chmod(Native(temp.path()).constData(), st.st_mode & 07777) != 0)
            return FailWriting(run, source, errno);
        // Folders are never replaced, not even by one made meanwhile.
        int error = 0;
        if (!RenameNoReplace(Native(temp.path()), Native(target), error))
            return FailWriting(run, source, error);
        temp.setAutoRemove(false);
        NoteCarried(run, source, st);
        return Outcome::Done;
    }
    QString tempPath;
    {
        QTemporaryFile temp(pattern);
        if (!temp.open())
            return FailWriting(run, source, temp.errorString());
        tempPath = temp.fileName();
    } // the placeholder goes; the copy takes its name only if nobody else has
    Outcome outcome =
        S_ISLNK(st.st_mode) ? CopyLink(run, source, tempPath) : CopyFileBytes(run, source, tempPath, st);
    if (outcome == Outcome::Done && !RenameOver(tempPath, target))
        outcome = FailWriting(run, source, errno);
    if (outcome != Outcome::Done) {
        QFile::remove(tempPath);
        return outcome;
    }
    NoteCarried(run, source, st);
    return Outcome::Done;
}

// Takes from the old place what the copy of a move carried, each item only
// while it is still the very one copied, as the copy read it: one made or
// put there since stays, and so does a file changed since its copy, which
// holds it as it was. A folder is judged by its identity alone: its times
// change as its items go, and it goes only when nothing is left in it.
// A file another program holds open for writing stays too: its save may
// still land. Answers the first error met (ETXTBSY for such a file), 0
// when none.
int RemoveCarried(const std::vector<CarriedItem>& carried)
{
    int firstError = 0;
    // Files of several names one of which went already: that removal changed
    // their change time, so only their size and modification time still tell.
    std::set<std::pair<dev_t, ino_t>> lostAName;
    for (const CarriedItem& item : carried) {
        struct stat st;
        if (::lstat(item.path.constData(), &st) != 0) {
            if (errno != ENOENT && firstError == 0)
                firstError = errno;
            continue;
        }
        const std::pair<dev_t, ino_t> identity(item.status.st_dev, item.status.st_ino);
        if (st.st_dev != identity.first || st.st_ino != identity.second)
            continue;
        const bool folder = S_ISDIR(item.status.st_mode);
        if (!folder &&
            !(lostAName.count(identity) ? SameContent(st, item.status) : SameState(st, item.status)))
            continue;
        if (S_ISREG(st.st_mode) && IsOpenForWritingAt(AT_FDCWD, item.path.constData(), identity.first,
                                                      identity.second) == OpenForWriting::Yes) {
            if (firstError == 0)
                firstError = ETXTBSY;
            continue;
        }
        // A folder that is not empty holds what came after the copy, which
        // is named by itself: its refusal is no reason to give.
        if ((folder ? ::rmdir(item.path.constData()) : ::unlink(item.path.constData())) == 0) {
            if (!folder && item.status.st_nlink > 1)
                lostAName.insert(identity);
        } else if (firstError == 0 && errno != ENOTEMPTY && errno != EEXIST) {
            firstError = errno;
        }
    }
    return firstError;
}

// What stayed of `path` in its old place: each item with nothing beneath it,
// by the names the system keeps.
void ListStayed(const QByteArray& path, Survey& stayed)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        std::vector<QByteArray> names;
        ReadNames(path, names);
        for (const QByteArray& name : names)
            ListStayed(path + '/' + name, stayed);
        if (!names.empty())
            return;
    }
    Refuse(stayed, QStringLiteral("\"%1\"").arg(QFile::decodeName(path)));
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

QString Caption(bool move)
{
    return move ? QStringLiteral("Error Moving File or Folder")
                : QStringLiteral("Error Copying File or Folder");
}

// Whether a move of `source` into `folder` must copy it: no rename reaches
// another file system.
bool CrossesFileSystems(const QString& source, const QString& folder)
{
    struct stat from;
    struct stat to;
    return ::lstat(Native(source).constData(), &from) != 0 || ::stat(Native(folder).constData(), &to) != 0 ||
           from.st_dev != to.st_dev;
}

// Why `source` cannot go into `folder`, whatever it holds; empty when it may.
QString SourceRefusal(const QString& source, const QString& folder)
{
    // A path in text whose name is no text leads to another item, or none.
    if (!SystemFileName::PathIsHeld(source))
        return SystemFileName::RefusalText(source);
    const QFileInfo info(QDir::cleanPath(source));
    // The source's own name becomes the target's: a root or a "..", which
    // has none, would put the copy beside the target folder instead.
    const QString name = info.fileName();
    if ((!info.exists() && !info.isSymLink()) || name.isEmpty() || name == QStringLiteral("..") ||
        name == QStringLiteral("."))
        return QStringLiteral("Cannot find \"%1\".").arg(source);
    const QString target = QDir(folder).filePath(name);
    if (QDir::cleanPath(info.absoluteFilePath()) == QDir::cleanPath(QFileInfo(target).absoluteFilePath()))
        return QStringLiteral("The source and destination of \"%1\" are the same.").arg(name);
    if (info.isDir() && !info.isSymLink() && IsWithin(folder, info.filePath()))
        return QStringLiteral("Cannot put \"%1\" into itself: the destination folder is inside it.")
            .arg(name);
    return QString();
}

// `surveyed` tells whether what the copy could not carry was looked for
// before the operation began.
Outcome CopyOrMoveOne(Run& run, bool move, const QString& source, const QString& folder, bool surveyed)
{
    const QString caption = Caption(move);
    if (const QString refusal = SourceRefusal(source, folder); !refusal.isEmpty()) {
        ReportError(run, caption, refusal);
        return Outcome::Failed;
    }
    const QFileInfo info(QDir::cleanPath(source));
    const QString target = QDir(folder).filePath(info.fileName());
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
    if (!surveyed) {
        // A move that no rename could make after all (another mount of the
        // same file system): what it cannot carry is named before any of it goes.
        Survey survey;
        SurveyTree(Native(info.filePath()), survey);
        if (survey.refusedCount > 0) {
            ReportError(
                run, caption,
                QStringLiteral("Cannot move \"%1\": it was not moved, as what follows cannot be carried:\n%2")
                    .arg(info.fileName(), RefusedLines(survey)));
            return Outcome::Failed;
        }
    }
    run.noteCarried = move;
    run.carried.clear();
    run.destination = folder;
    run.failure.clear();
    switch (CopyWhole(run, info.filePath(), target)) {
    case Outcome::Done:
        break;
    case Outcome::Cancelled:
        return Outcome::Cancelled;
    default:
        ReportError(
            run, caption,
            (move ? QStringLiteral("Cannot move \"%1\": %2") : QStringLiteral("Cannot copy \"%1\": %2"))
                .arg(info.fileName(), run.failure));
        return Outcome::Failed;
    }
    if (move) {
        // The copy stands, its name on the disk as well; only now does the source go.
        SyncFolder(folder);
        const int error = RemoveCarried(run.carried);
        Survey stayed;
        ListStayed(Native(info.filePath()), stayed);
        if (stayed.refusedCount > 0) {
            ReportError(run, caption,
                        (error == ETXTBSY
                             ? QStringLiteral("\"%1\" was copied, but what follows stayed in its old place, "
                                              "as another program has it open for writing: the copy holds "
                                              "it as it was before.")
                                   .arg(info.fileName())
                         : error != 0
                             ? QStringLiteral("\"%1\" was copied, but not all of it could be removed from "
                                              "its old place (%2). What follows stayed there:")
                                   .arg(info.fileName(), ErrorText(error))
                             : QStringLiteral("\"%1\" was copied, but what follows stayed in its old place, "
                                              "as it came or changed there while the copy was made: the "
                                              "copy lacks it, or holds it as it was before.")
                                   .arg(info.fileName())) +
                            QLatin1Char('\n') + RefusedLines(stayed));
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

int CopyOrMove(Run& run, const SHFILEOPSTRUCT& op)
{
    const bool move = op.wFunc == FO_MOVE;
    const QString folder = op.pTo.value(0);
    if (!folder.isEmpty() && !SystemFileName::PathIsHeld(folder)) {
        ReportError(run, Caption(move), SystemFileName::RefusalText(folder));
        return SHELL_OP_FAILED;
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ReportError(run, Caption(move),
                    QStringLiteral("The destination folder \"%1\" does not exist.").arg(folder));
        return SHELL_OP_FAILED;
    }
    // Every item is carried, or none: what the copy could not carry is
    // named before any item is copied, moved or removed. A move within its
    // file system is a rename, which carries all.
    const ShellFileProgressFactory& factory = ProgressFactory();
    Survey survey;  // of what is copied
    Survey renamed; // of what a move takes along by its name, for the progress alone
    std::vector<bool> surveyed;
    for (const QString& source : op.pFrom) {
        const bool copied = !move || CrossesFileSystems(source, folder);
        surveyed.push_back(copied);
        // A source refused whatever it holds is told by itself, with its own reason.
        if ((copied || factory) && SourceRefusal(source, folder).isEmpty())
            SurveyTree(Native(QDir::cleanPath(source)), copied ? survey : renamed);
    }
    if (survey.refusedCount > 0) {
        const QString subject =
            op.pFrom.size() == 1
                ? QStringLiteral("\"%1\"").arg(QFileInfo(QDir::cleanPath(op.pFrom.first())).fileName())
                : QStringLiteral("these %1 items").arg(op.pFrom.size());
        ReportError(run, Caption(move),
                    (move ? QStringLiteral(
                                "Cannot move %1: nothing was moved, as what follows cannot be carried:\n%2")
                          : QStringLiteral(
                                "Cannot copy %1: nothing was copied, as what follows cannot be carried:\n%2"))
                        .arg(subject, RefusedLines(survey)));
        return SHELL_OP_FAILED;
    }
    if (factory) {
        run.progress = factory(run.owner, op.wFunc);
        run.total = survey.bytes + renamed.bytes;
    }
    for (qsizetype i = 0; i < op.pFrom.size(); ++i) {
        switch (CopyOrMoveOne(run, move, op.pFrom[i], folder, surveyed[size_t(i)])) {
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
