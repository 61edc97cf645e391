#include "platform/ShellFileOperation.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

namespace shellfileop {

enum class Outcome
{
    Done,
    Skipped,
    Failed,
    Cancelled,
};

struct Run
{
    void* owner;
    bool failed = false;
    bool cancelled = false;
};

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

// Copies a folder's contents below `target`, links as links (a copy never
// follows a link out of the folder or round in a loop).
bool CopyTree(const QString& source, const QString& target)
{
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink()) {
            if (!QFile::link(entry.symLinkTarget(), to))
                return false;
        } else if (entry.isDir()) {
            if (!QDir().mkdir(to) || !CopyTree(entry.filePath(), to))
                return false;
        } else if (!QFile::copy(entry.filePath(), to)) {
            return false;
        }
    }
    return true;
}

// Builds a whole copy of `source` under a temporary name in the target's
// folder and puts it in place; the temporary copy goes on any failure.
bool CopyWhole(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    const QString folder = QFileInfo(target).absolutePath();
    const QString pattern = folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.part");
    if (info.isDir() && !info.isSymLink()) {
        QTemporaryDir temp(pattern);
        if (!temp.isValid() || !CopyTree(source, temp.path()))
            return false;
        QFile::setPermissions(temp.path(), info.permissions());
        if (!RenameOver(temp.path(), target))
            return false;
        temp.setAutoRemove(false);
        return true;
    }
    QString tempPath;
    {
        QTemporaryFile temp(pattern);
        if (!temp.open())
            return false;
        tempPath = temp.fileName();
    } // the placeholder goes; QFile::copy refuses an existing name
    if (info.isSymLink() ? !QFile::link(info.symLinkTarget(), tempPath) : !QFile::copy(source, tempPath))
        return false;
    if (!RenameOver(tempPath, target)) {
        QFile::remove(tempPath);
        return false;
    }
    return true;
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
    if (!CopyWhole(info.filePath(), target)) {
        ReportError(run, caption, QStringLiteral("Cannot copy \"%1\".").arg(info.fileName()));
        return Outcome::Failed;
    }
    if (move) {
        // The copy stands; only now does the source go.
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

int Rename(Run& run, const SHFILEOPSTRUCT& op)
{
    const QString caption = QStringLiteral("Error Renaming File or Folder");
    if (op.pFrom.size() != 1 || op.pTo.size() != 1)
        return SHELL_OP_FAILED;
    const QFileInfo from(op.pFrom.first());
    const QFileInfo to(op.pTo.first());
    if (!from.exists() && !from.isSymLink()) {
        ReportError(run, caption, QStringLiteral("Cannot find \"%1\".").arg(from.filePath()));
        return SHELL_OP_FAILED;
    }
    // A rename stays in its folder.
    if (QDir::cleanPath(from.absolutePath()) != QDir::cleanPath(to.absolutePath())) {
        ReportError(run, caption, QStringLiteral("\"%1\" is not a name.").arg(to.fileName()));
        return SHELL_OP_FAILED;
    }
    if (to.exists() || to.isSymLink()) {
        ReportError(run, caption,
                    QStringLiteral("Cannot rename \"%1\": an item named \"%2\" already exists.")
                        .arg(from.fileName(), to.fileName()));
        return SHELL_OP_FAILED;
    }
    if (!RenameOver(from.filePath(), to.filePath())) {
        ReportError(run, caption, QStringLiteral("Cannot rename \"%1\".").arg(from.fileName()));
        return SHELL_OP_FAILED;
    }
    return 0;
}

// The freedesktop trash of the user's home. Qt makes only its last level:
// without the data folder it finds no trash and files the item relative
// to the working folder instead, so the whole path is made first.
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

bool MoveToTrash(const QString& path)
{
    QString trashed;
    if (!QFile::moveToTrash(path, &trashed))
        return false;
    if (QFileInfo(trashed).isAbsolute())
        return true;
    // Filed where no trash is: put back, and the item counts as not deleted.
    RenameOver(QFileInfo(trashed).absoluteFilePath(), path);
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

int SHFileOperation(SHFILEOPSTRUCT* op)
{
    if (!op)
        return SHELL_OP_FAILED;
    Run run{op->hwnd};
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
