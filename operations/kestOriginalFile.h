#pragma once
// Keeps a user's file as it was while the bulk check-in writes the vault's
// values into it, so that a check-in that fails leaves the file as the user
// had it, and never puts it back over a save the user made meanwhile.
//
// The original is kept as a copy: beside the file under a hidden name where
// the folder takes one, else in this user's state folder, where a restart
// leaves it. Never as a second name of the file itself: a file of two names
// is written in place, and the write would change the kept bytes with it.
// The copy is noted before it is made, so one that outlives the program (a
// kill, a power cut) is named at the next start. Beside the file it gets
// the file's owner, group, mode and access lists before its bytes go in
// (where they cannot be had, it is this user's alone), so an original left
// for the user can be opened by the person it is kept for, and by nobody
// who could not read the file; in the state folder it is private to the
// file's owner (or this user). The check-in notes each time it has written
// the file; a
// failed check-in then writes the original's bytes back into the file only
// while it is still the one it wrote (same inode, size and modification
// time), through the writers' own road, so the file keeps its owner, mode
// and whatever else a write keeps, and gets the original's times back. A
// file the check-in never wrote needs nothing back.
// A file the user saved or removed meanwhile is left as the user has it, and
// the original stays beside it under a plain name, and the next start names
// it again. A save another program made in the very instant the original
// went back, which the system then would not put back in the file's place,
// lies beside the file under the hidden name it came out under, and the
// answer names it. A kept original goes only once it is not needed: it was
// put back, the check-in went in, or the file was never written.
//
// A path that is a link stands for the file the link names, as it does for
// the writers: that file's original is kept beside it and goes back to it,
// and the link stays as the user made it. The link is resolved once, at
// Keep: the check-in writes and sends only that file, and a link pointed
// elsewhere since (or a file the user saved in its place) is neither written
// nor sent.

#include "platform/KeptCopyRecord.h"
#include "platform/UserFileReplacement.h"

#include <QString>

#include <sys/types.h>

// What tells one state of a file from another.
struct kestFileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool operator==(const kestFileIdentity&) const = default;
    static kestFileIdentity Of(const QString& path);
};

class kestOriginalFile
{
public:
    enum RestoreResult
    {
        // The original is back in place.
        Restored,
        // The check-in never changed the file: nothing had to go back.
        NotWritten,
        // The user saved the file after the check-in wrote it: the save
        // stays, the original lies at KeptPath().
        KeptBesideNewer,
        // The user removed the file: it stays gone, the original lies at KeptPath().
        KeptFileGone,
        // Its bytes could not be written back (a full disk; another program
        // holds the file open for writing, as RestoreErrorString says), or
        // the file is one its writer left without saying as what: the file
        // stays as the check-in left it, the original lies at KeptPath().
        RestoreFailed,
        // Nothing was to go back (KeepBeside): the file stays as the
        // check-in left it, the original lies at KeptPath().
        KeptBeside,
        // The original is back in place, but it went in over a save another
        // program made in that instant, which could not be put back in the
        // file's place: that save lies at SavePath(), unless
        // IsSaveFound() says it was moved or removed from there since.
        RestoredOverSave,
    };

    explicit kestOriginalFile(const QString& path);
    // Removes the kept original only when it is no longer needed; one that
    // was not settled is settled here first, as a failed check-in would.
    ~kestOriginalFile();
    kestOriginalFile(const kestOriginalFile&) = delete;
    kestOriginalFile& operator=(const kestOriginalFile&) = delete;

    // False when the original cannot be kept: the file must not be changed.
    // KeepError() then says why as a system error number (ENODEV for a file
    // that is no regular file).
    bool Keep();
    int KeepError() const { return m_nKeepError; }
    // The same as a sentence, where the system's error does not say it (the
    // state folder refused the note of the copy); else empty.
    const QString& KeepErrorString() const { return m_strKeepError; }
    // After the writes made within scope (from WriteScope): the file as
    // their writer left it, as that writer knew it when its write went in,
    // is the check-in's own; never a file the user saved in its place or
    // into it since. Nothing about it is set back: the writers keep what
    // they must, and anything else changed since is another program's.
    void NoteWritten(const UserFileWriteScope& scope);
    // After a write made by other means than the writers (no writer tells
    // what it left): the file as it is now is the check-in's when it changed.
    void NoteWritten();
    bool IsWritten() const { return m_bWritten; }
    // The check-in went in: the original is not needed any more.
    void Discard();
    RestoreResult Restore();
    // Settles without putting anything back: another program holds the
    // file, or the vault may hold what the check-in wrote. A written file
    // keeps its original beside it under a plain name (KeptBeside); one
    // never written needs nothing (NotWritten).
    RestoreResult KeepBeside();
    // The file is still the one the check-in last wrote (or, unwritten, the
    // original): nobody saved or removed it since.
    bool IsAsWritten() const;
    // The same, and the path as the user named it still leads to it.
    bool LeadsToWritten() const;
    // The file as the check-in last wrote it (or, unwritten, the original),
    // opened for reading and judged by that descriptor, while the path as
    // the user named it still leads to it: the descriptor, which the caller
    // closes, or -1 when the file is no longer that one.
    int OpenWritten() const;
    // While it lives, a writer given the path replaces only the file kept,
    // exactly as the check-in last wrote it (or, unwritten, as kept); any
    // other file it finds there, or that file changed since, is refused and
    // left as it is.
    UserFileWriteScope WriteScope() const;

    // The path as the user named it, a link or not.
    const QString& GetPath() const { return m_strPath; }
    // Where the original lies while it is kept; empty once it went.
    const QString& KeptPath() const { return m_strKept; }
    // Where a save that the put-back took the place of, and could not put
    // back, was left: the hidden name it came out under; empty when the
    // put-back took the place of no save.
    const QString& SavePath() const { return m_strSave; }
    // Whether that save was still found there, and when not, why the look
    // at it failed (ENOENT: nothing lies there now).
    bool IsSaveFound() const { return m_bSaveFound; }
    int SaveLookError() const { return m_nSaveLookError; }
    // Why the original did not go back, where the file's state does not
    // say it (another program holds it open for writing); else empty.
    const QString& RestoreErrorString() const { return m_strRestoreError; }

    // The plain name beside the file that an original left for the user
    // takes: "name (original).ext", numbered when that is taken.
    static QString PlainKeptName(const QString& path, int attempt);

    // --- seams, so a test reaches the state folder's road and the system's
    // refusals of a put-back
    // Whether the copy is made beside the file first.
    bool m_bTryBeside = true;
    // The step that swaps the original in as a put-back's writer takes it
    // (UserFileReplacement::Commit), for every put-back of the process; the
    // system's when empty.
    static void SetPutBackRename(UserFileReplacement::RenameFunction rename);

private:
    // What a put-back did.
    struct PutBack
    {
        enum Outcome
        {
            // Nothing went in: the file is as it was found.
            NotBack,
            // The original is in the file.
            Back,
            // The original is in the file, over a save that came out of it
            // and could not go back.
            BackOverSave,
            // The original went in over such a save, and the file has
            // changed again since.
            ChangedAfter,
        };
        Outcome outcome = NotBack;
        // For the last two: the hidden name the save came out under, and
        // whether it still lies there.
        QString save;
        bool saveFound = false;
        int saveLookError = 0;
        // Why nothing went in, where the file's state does not say it.
        QString refusal;
    };
    // The kept bytes written back into the file, while it is the one the
    // check-in wrote.
    PutBack putBack() const;
    // And the original's times, onto the file while it is as the put-back
    // left it (left: its device, inode, size and modification time).
    void putBackTimes(const struct stat& left) const;
    // Gives the kept original a plain name the user can find (beside the
    // file where possible), so it is not mistaken for litter.
    void setAside();
    void removeKept();
    // Keeps the original of the open file source beside the file, or in
    // this user's state folder when not beside.
    bool keepIn(int source, bool beside);

    QString m_strPath;
    // The file the path names, its links followed: the one written and kept.
    QString m_strFile;
    QString m_strKept;
    QString m_strSave;
    bool m_bSaveFound = false;
    int m_nSaveLookError = 0;
    QString m_strRestoreError;
    int m_nKeepError = 0;
    bool m_bSettled = false;
    bool m_bWritten = false;
    QString m_strKeepError;
    kestFileIdentity m_kept;
    kestFileIdentity m_written;
    // The note of the kept original, for as long as it lies about.
    KeptCopyRecord m_record;
    // The original's times, which go back with its bytes.
    qint64 m_accessedNs = 0;
    qint64 m_modifiedNs = 0;
};
