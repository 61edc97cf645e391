#pragma once
// Replacing a user's file whole, and only the file that was found.
//
// The path a user names may be a link, and the link may be pointed at
// another file while a writer works. A write therefore resolves the path
// once, when it starts or when it reads the file, notes which file lay there
// (device and inode), writes a temporary file beside that file, and renames
// it over that file only while the path still leads to it. A file that
// another took the place of meanwhile, or a link now leading elsewhere, is
// refused with a sentence the caller shows, and nothing is overwritten.
//
// The temporary file is the process's own: before it takes the old file's
// place it gets the old file's owner, group and mode. Where the system does
// not let the owner and group be kept (a file of another user that this one
// may only write), the file is not replaced: it would change hands without
// its owner's word.

#include <QString>

#include <functional>
#include <sys/types.h>

class UserFileReplacement
{
public:
    enum Status
    {
        Ready,        // found: a temporary file may be written
        Gone,         // a link leading nowhere: nothing may take the file's place
        Loop,         // links leading round in a loop
        Moved,        // the path no longer leads to the file found
        OwnerNotKept, // the new file could not get the old one's owner and group
        Failed,       // the system refused a step; SystemError() says which
        Replaced,     // the new file is in place
    };
    // Puts the temporary file in the target's place; rename(2) unless given.
    using RenameFunction = std::function<bool(const QString& temporary, const QString& target)>;

    // Resolves path's links once and notes the file that lies there now (or
    // that none does yet).
    explicit UserFileReplacement(const QString& path);
    // The same for a file already opened for reading through path: the file
    // found must be the one the descriptor reads, else Moved.
    UserFileReplacement(const QString& path, int readFd);
    // A temporary file not committed is removed.
    ~UserFileReplacement();
    UserFileReplacement(const UserFileReplacement&) = delete;
    UserFileReplacement& operator=(const UserFileReplacement&) = delete;

    Status GetStatus() const { return m_status; }
    bool IsReady() const { return m_status == Ready; }
    // The path as named, and the file a replacement lands on.
    const QString& Path() const { return m_path; }
    const QString& Target() const { return m_target; }
    bool TargetExists() const { return m_exists; }

    // A new, empty file beside the target, open for writing: its descriptor
    // (owned here), or -1 with the status Failed. After a failed step it
    // starts the write again; after a refusal it gives none.
    int OpenTemporary();
    const QString& TemporaryPath() const { return m_temporary; }
    // Removes the temporary file, written or not; the status stays.
    void DiscardTemporary();

    // The temporary file, written whole, is synced, given the old file's
    // owner, group and mode, and renamed over the target while the path
    // still leads to the file found. False with the reason otherwise; the
    // old file is then as it was.
    bool Commit(const RenameFunction& rename = {});

    // Why the last step failed, as a sentence the caller may show.
    QString ErrorString() const;
    // The same as a system error number (ESTALE for a file that moved,
    // EPERM for an owner that cannot be kept).
    int SystemError() const { return m_error; }

    // Why the last replacement begun on this thread was refused or failed,
    // as ErrorString() said it; empty once one went in. A caller several
    // layers above the writer (the bulk check-in's report) says why a write
    // was refused without every layer between passing the reason along.
    static QString LastErrorString();

    // For tests: runs after the temporary file is written, right before the
    // file is checked and replaced.
    static void SetBeforeReplaceHook(std::function<void()> hook);

private:
    bool fail(Status status, int error);
    bool stillTheFileFound() const;
    void closeTemporary();

    QString m_path;
    QString m_target;
    bool m_exists = false;
    // The file (or its absence) was found: a failed step may be retried.
    bool m_found = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    mode_t m_mode = 0;
    QString m_temporary;
    int m_fd = -1;
    Status m_status = Ready;
    int m_error = 0;
};

// While one lives on this thread, a replacement of the file that path names
// (or of file, the file it led to) goes through only while the file there is
// still the one of this device and inode: a writer that opened the path anew
// cannot land on a file other than the one the caller found.
class UserFileWriteScope
{
public:
    UserFileWriteScope(const QString& path, const QString& file, dev_t device, ino_t inode);
    ~UserFileWriteScope();
    UserFileWriteScope(const UserFileWriteScope&) = delete;
    UserFileWriteScope& operator=(const UserFileWriteScope&) = delete;

    // False when a scope of this thread covers the path or target and the
    // file found there is not its file.
    static bool Allows(const QString& path, const QString& target, bool exists, dev_t device, ino_t inode);
    // A replacement went in: a scope covering it expects the new file from
    // now on, and notes it as written.
    static void Replaced(const QString& path, const QString& target, dev_t device, ino_t inode);

    // Whether a write in the scope replaced its file, and the file it left.
    bool Wrote() const { return m_wrote; }
    dev_t Device() const { return m_device; }
    ino_t Inode() const { return m_inode; }

private:
    bool covers(const QString& path, const QString& target) const;

    QString m_path;
    QString m_file;
    dev_t m_device;
    ino_t m_inode;
    bool m_wrote = false;
    UserFileWriteScope* m_outer;
};

// Gives the open file the owner and group (when it lacks them) and then the
// mode; false, with errno, when the owner or group cannot be had (only a
// privileged process gives a file away, and a group only to its members).
bool KeepOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode);
