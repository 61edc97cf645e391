#pragma once
// Writing a user's file whole, and only the file that was found.
//
// The path a user names may run through links, to the file or to a folder on
// the way, and any of them may be pointed elsewhere while a writer works. A
// write therefore resolves the whole path once, when it starts or when it
// reads the file, opens the folder it leads to, and does every later step
// through that open folder: it notes which file lies there (device and
// inode), writes the new content into a temporary file, and puts it in only
// while that file is still the one found and the path still leads to it. A
// file that another took the place of meanwhile, or a path leading elsewhere
// now, is refused with a sentence the caller shows, and nothing is
// overwritten. Only a regular file is written: a named pipe, a device, a
// socket or a folder is refused and left as it is.
//
// The new content goes in one of two ways, and either way nothing about the
// file changes but its content, and a link to it stays a link:
// - By rename, where the new copy can be the old file in every respect (its
//   owner, group, mode and every extended attribute, its access lists among
//   them), the file has no other name, and its folder takes a new file. The
//   copy and the old file swap names in one step, and the file swapped out
//   is checked to be the one found: a save another program made by rename
//   in that instant is swapped back and kept, and the write refused; a swap
//   back the system refuses leaves the new content in place, and the save
//   beside it for the user, and says so (ReplacedOverChange). Where
//   the file system cannot swap two names, a plain rename follows the check.
//   The folder is synced after, so a power cut leaves the old file or the
//   new one, whole.
// - In place otherwise (a file of another user that this one may write, a
//   folder this user may not write, a file with other names, an attribute
//   the system will not give a new file): the old content is copied aside
//   and synced, the new content written over it and synced, and the old put
//   back should the write fail half-way.

#include "platform/FileAttributes.h"
#include "platform/KeptCopyRecord.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

class UserFileReplacement
{
public:
    enum Status
    {
        Ready,      // found: a temporary file may be written
        Gone,       // a link leading nowhere: nothing may take the file's place
        Loop,       // links leading round in a loop
        Moved,      // the path no longer leads to the file found
        NotRegular, // a named pipe, a device, a socket or a folder: never written
        NotPutBack, // the write failed half-way, and so did putting the old content back
        Failed,     // the system refused a step; SystemError() says which
        Replaced,   // the new content is in place
        // The new content took the file's place, and what came out of it was
        // another program's change, which could not be swapped back
        // (SystemError() says why): the file may hold the new content, and
        // what came out lies for the user where ErrorString() says.
        ReplacedOverChange,
        // Another program holds the file open for writing: nothing is
        // written or removed, and the file stays as that program leaves it.
        OpenElsewhere,
    };
    // The step that swaps the temporary file in, and back should what came
    // out be another program's, as renameat2(2) within the open folder (0,
    // or -1 with errno); the system's call unless given.
    using RenameFunction =
        std::function<int(int folder, const char* temporary, const char* target, unsigned int flags)>;

    // Resolves path's links once and notes the file that lies there now (or
    // that none does yet).
    explicit UserFileReplacement(const QString& path);
    // The same for a file already opened for reading through path: the file
    // found must be the one the descriptor reads, else Moved, and it is
    // written only while it is as it was read (its size, modification and
    // change times as asRead gives them, else as the descriptor's now): a
    // write another program made since is kept, and this one refused. A
    // caller that read the file before this gives the look it took before
    // the read, taken by FileClock::SettledLook, so that a change in the
    // same tick of the clock is not the same look, and says whether
    // another program held the file open for writing right after that look
    // (OpenForWriting): a save under way then may land after the read, and
    // the file is not written. Asked again here, and right before the new
    // content goes in or the file is removed.
    UserFileReplacement(const QString& path, int readFd, const struct stat* asRead = nullptr,
                        bool openForWritingAtRead = false);
    // A temporary file not committed is removed.
    ~UserFileReplacement();
    UserFileReplacement(const UserFileReplacement&) = delete;
    UserFileReplacement& operator=(const UserFileReplacement&) = delete;

    Status GetStatus() const { return m_status; }
    bool IsReady() const { return m_status == Ready; }
    // The path as named, and the real path of the file a write lands on.
    const QString& Path() const { return m_path; }
    const QString& Target() const { return m_target; }
    bool TargetExists() const { return m_exists; }
    // Whether this user may write the file found (or make it, when none is
    // there yet), as the system's rights, access lists included, say; when
    // not, the refusal is the system's reason.
    bool MayWrite();
    // The caller's write of the temporary file failed with this system
    // error (a full disk): it becomes the replacement's reason. False.
    bool WriteFailed(int error);

    // A new, empty file for the new content, open for writing: its
    // descriptor (owned here), or -1 with the status Failed. It lies beside
    // the file, or in the temporary folder when the file's folder takes no
    // new file. After a failed step it starts the write again; after a
    // refusal it gives none.
    int OpenTemporary();
    const QString& TemporaryPath() const { return m_temporary; }
    // Removes the temporary file, written or not; the status stays.
    void DiscardTemporary();

    // Puts the temporary file's content, written whole, in the place of the
    // file found, while the path still leads to it. False with the reason
    // otherwise; the old file is then as it was, but for ReplacedOverChange
    // and NotPutBack.
    bool Commit(const RenameFunction& rename = {});
    // Removes the file found instead, while it is still that file, the path
    // still leads to it and, when it was read, it is as it was read; false
    // with the reason otherwise. True when no file was found to remove.
    bool RemoveFound();
    // After a commit: the file written, opened for reading (close-on-exec)
    // through the folder found, or -1 when it is no longer there.
    int OpenWritten() const;
    // After a commit: the file as the commit left it, known from the
    // writer's own descriptor (its device, inode, size and times), never
    // looked up again by its name. A file that differs from it now was
    // changed by another program after the new content went in.
    const struct stat& Written() const { return m_written; }

    // After ReplacedOverChange or NotPutBack: where what could not go back
    // lies for the user, as ErrorString() names it; empty when it was not
    // found there.
    QString LeftAside() const { return m_leftAsideError == 0 ? m_oldContent : QString(); }
    // When it was not found there: why the look at the name it came out
    // under failed (ENOENT when nothing lies there; another error says
    // nothing of whether it is there).
    int LeftAsideLookError() const { return m_leftAsideError; }

    // Why the last step failed, as a sentence the caller may show.
    QString ErrorString() const;
    // The same as a system error number (ESTALE for a file that moved,
    // ENODEV or EISDIR for a file that is not a regular file, ETXTBSY for
    // one another program holds open for writing).
    int SystemError() const { return m_error; }

    // Why the last replacement begun on this thread was refused or failed,
    // as ErrorString() said it; empty once one went in. A caller several
    // layers above the writer (the bulk check-in's report) says why a write
    // was refused without every layer between passing the reason along.
    static QString LastErrorString();
    // Forgets it, before a write whose own reason the caller wants.
    static void ClearLastError();

    // For tests, another program acting at a given moment: runs after the
    // temporary file is written (or before a removal), right before the
    // file is checked ...
    static void SetBeforeReplaceHook(std::function<void()> hook);
    // ... and right after the check, before the new content goes in ...
    static void SetAfterCheckHook(std::function<void()> hook);
    // ... and right after the new content went in (swapped into the file's
    // place, or written where it lies), before the commit takes the file as
    // it left it.
    static void SetAfterReplaceHook(std::function<void()> hook);

private:
    void resolve();
    bool fail(Status status, int error);
    bool stillTheFileFound() const;
    // Whether a write scope of this thread lets the file found be written:
    // it is the scope's file as the scope's writes left it. Not so because
    // the same file was changed meanwhile is a change of another program's.
    bool scopeAllows();
    // The regular file of this device and inode, opened through the folder
    // with these flags; -1 with ESTALE when another file lies there now.
    int openInFolder(int flags, dev_t device, ino_t inode) const;
    // A new hidden file named after the target, in its folder, else (where
    // the folder takes none and elsewhere is allowed) in this user's state
    // folder when named is set (a copy that must survive a restart), and
    // unnamed in the temporary folder when not.
    // noting, when given, notes each name before a file is made under it
    // (false stops the making).
    using Noting = std::function<bool(const QString& copy)>;
    int makeHidden(const char* suffix, mode_t mode, bool elsewhere, bool named, QString& shown,
                   QByteArray& nameInFolder, const Noting& noting = {}) const;
    // Begins record's note of a copy of kind at copy; false, with the
    // reason kept for ErrorString, when it cannot be made.
    bool note(KeptCopyRecord& record, KeptCopyRecord::Kind kind, const QString& copy) const;
    // Whether the file, of this status now, is as it was read.
    bool asReadStill(const struct stat& now) const;
    bool replaceByRename(const RenameFunction& rename);
    // The swap back was refused (error): the new copy, of status written,
    // stays in the file's place, and what came out stays for the user.
    bool notSwappedBack(int error, const struct stat& written);
    // Whether the file under name in the folder is the file found as it
    // was when its attributes were read; its change time is not compared
    // once it has been swapped out, since the swap gives it a new one.
    // Another program holding it open for writing is no file unchanged, and
    // notes m_openElsewhere.
    bool unchangedAt(const char* name, bool swappedOut);
    // Whether another program holds the file found open for writing, asked
    // through a descriptor of its own; notes m_openElsewhere.
    bool openElsewhere(int readFd);
    bool replaceInPlace();
    void closeTemporary();

    QString m_path;
    QString m_target;
    // The folder the path led to, open; every step goes through it.
    int m_folder = -1;
    QByteArray m_name;
    bool m_exists = false;
    // The file was opened for reading before it was found here.
    bool m_read = false;
    // The file (or its absence) was found: a failed step may be retried.
    bool m_found = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // What lies at the path when it is no regular file.
    mode_t m_kind = 0;
    QString m_temporary;
    // The temporary file's name in the folder; empty when it lies elsewhere.
    QByteArray m_temporaryName;
    int m_fd = -1;
    // The file as the commit left it.
    struct stat m_written = {};
    // The file found, as it was when the new copy took its attributes.
    struct stat m_oldStatus = {};
    FileAttributes m_oldAttributes;
    // Refused since another program changed the file meanwhile.
    bool m_changed = false;
    // Refused since another program holds it open for writing.
    bool m_openElsewhere = false;
    // Why what came out of the file's place was not found under its name.
    int m_leftAsideError = 0;
    // Where the old content lies when it could not be put back, or what
    // another program left in the file's place when it could not be
    // swapped back.
    QString m_oldContent;
    // The file as it was read, when it was.
    struct stat m_asRead = {};
    // The note of the new copy while it lies beside the file.
    KeptCopyRecord m_newCopyRecord;
    // Why a copy could not be noted: the state folder's refusal.
    mutable QString m_noteError;
    Status m_status = Ready;
    int m_error = 0;

    // A new file for the old content of target, beside it or in this
    // user's state folder, with target's attributes where they can be had
    // and else this user's alone; -1 with errno.
    int makeOldContentCopy(int target, KeptCopyRecord& record, QString& shown,
                           QByteArray& nameInFolder) const;
    void removeOldContentCopy(const QString& shown, const QByteArray& nameInFolder) const;
};

// While one lives on this thread, a replacement of the file that path names
// (or of file, the file it led to) goes through only while the file there is
// still the one of this device and inode, of this size and modification time
// (as a writer that read it read it): a writer that opened the path anew
// cannot land on a file other than the one the caller found, nor on that
// file once another program wrote into it.
class UserFileWriteScope
{
public:
    UserFileWriteScope(const QString& path, const QString& file, dev_t device, ino_t inode, off_t size,
                       const struct timespec& modified);
    ~UserFileWriteScope();
    UserFileWriteScope(const UserFileWriteScope&) = delete;
    UserFileWriteScope& operator=(const UserFileWriteScope&) = delete;

    // False when a scope of this thread covers the path or target and the
    // file found there (of this status, or none) is not its file as it was
    // left; changed, when given, then says whether it is its file, changed.
    static bool Allows(const QString& path, const QString& target, const struct stat* found,
                       bool* changed = nullptr);
    // A replacement went in: a scope covering it expects the new file from
    // now on, as the writer left it (written), and notes it as written.
    static void Replaced(const QString& path, const QString& target, const struct stat& written);

    // Whether a write in the scope replaced its file, and the file it left
    // as its writer knew it when the write went in.
    bool Wrote() const { return m_wrote; }
    dev_t Device() const { return m_device; }
    ino_t Inode() const { return m_inode; }
    const struct stat& Written() const { return m_written; }

private:
    bool covers(const QString& path, const QString& target) const;

    QString m_path;
    QString m_file;
    dev_t m_device;
    ino_t m_inode;
    off_t m_size;
    struct timespec m_modified;
    bool m_wrote = false;
    struct stat m_written = {};
    UserFileWriteScope* m_outer;
};
