#pragma once
// The shell's file operation on Linux: copy or move files and folders into a
// folder, rename one item in its folder, delete items to the trash. It asks
// its own questions (delete, replace) and reports its own errors through the
// message box, as the shell does, so callers add no message of their own.
//
// Nothing is lost on the way: a copy is built under a hidden temporary name
// beside its target and renamed into place only when whole, so a failed or
// cancelled copy leaves no partial target, and its error names the item that
// could not be read or written, with the system's reason; a source that
// changes while it is copied fails the copy; only files, folders and links
// are copied (a pipe or a device would block the copy or never end), and
// only under names that are text: when any item given holds anything else,
// or a folder that cannot be read, the operation is refused whole before
// anything is copied, naming what it holds; a move across file systems
// removes from its source only what the copy carried, after the copy
// stands, and only while unchanged since it was copied, and names what
// stayed there; a delete
// always goes to the freedesktop trash, its record written whole before the
// item moves, and an item that cannot go there stays where it is. A rename
// never moves an item to another folder and never overwrites.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum : unsigned int
{
    FO_MOVE = 1,
    FO_COPY = 2,
    FO_DELETE = 3,
    FO_RENAME = 4,
};

enum : unsigned int
{
    FOF_ALLOWUNDO = 0x40,
};

// The answers besides 0 (done).
enum : int
{
    SHELL_OP_FAILED = 1,
    SHELL_OP_CANCELLED = 1223,
};

struct SHFILEOPSTRUCT
{
    void* hwnd = nullptr; // the owner of the questions and errors
    unsigned int wFunc = 0;
    QStringList pFrom;
    // The target folder of a copy or move, the new path of a rename.
    QStringList pTo;
    unsigned int fFlags = 0;
    bool fAnyOperationsAborted = false;
};

// 0 when every item was done; a refused question or an error gives the
// other answers, with what was done before it kept.
int SHFileOperation(SHFILEOPSTRUCT* op);

// A copy shows how far it is and may be cancelled. The window installs a
// factory whose objects show the progress; without one copies run silently
// to their end. A factory answers nothing for an operation it does not show.
class ShellFileProgress
{
public:
    virtual ~ShellFileProgress() = default;
    // `done` of `total` bytes copied, while `name` is copied; false cancels
    // the operation (what is half copied goes, what was done stays).
    virtual bool Update(qint64 done, qint64 total, const QString& name) = 0;
};
using ShellFileProgressFactory = std::function<std::unique_ptr<ShellFileProgress>(void* owner, unsigned int func)>;

// Installs the factory used from now on and returns the one before.
ShellFileProgressFactory SetShellFileProgressFactory(ShellFileProgressFactory factory);
