#pragma once
// The note of a copy this program makes of a user's file, or for it, that
// may have to outlive the process: the old content of a file written in
// place, the original the bulk check-in keeps while it writes the vault's
// values into a file, and the new copy a save writes before it puts it in
// the file's place. Whatever ends the process (a kill, a power cut), the
// next start finds every such copy still lying about and names it, with
// what it holds.
//
// Each copy has one small file in this user's state folder, made and
// synced (with the folder) before the copy is made, naming the file's real
// path and the copy's. The writer holds a lock on it for as long as it
// works, so another instance of the program at its start leaves a living
// write alone. When the copy is no longer needed it goes, and then its
// note. A copy left for the user keeps its note, and the next start tells
// of it. A note goes only once the user was told of it.
//
// The state folder is trusted only when it is this user's own and nobody
// else may write it: another user who could change the notes could hide a
// torn file, or have the start-up remove a file of this user's.
//
// A note also holds the volume of the file's folder and of the copy's: a
// volume that is not mounted leaves its mount-point folder behind, empty,
// and only its volume tells it from the folder the copy was made in; and
// another volume may come in its place under the same device (two sticks
// given one device node, two images attached in turn to one loop device).
// A folder is known to lie on the volume noted only by what no other
// volume on the device shares (VolumeMarks: the file system's UUID, the
// birth time of the folder its mount shows), never by the device. The
// volume decides only of a copy not at its place: one whose folders are
// not known to be on the volumes noted keeps its note, told as not found.
// A copy found at its place is told whatever volume holds it now.
//
// A start looks at the places in processes of its own, one for the notes
// of each pair of volumes (as noted, and as the mount table shows their
// folders now), and one for each note of an earlier version that names no
// volume, however many: it leaves each behind when it does not answer in
// time, as a thread stuck in a file system that never answers would hold
// the program's end with it, and a look stuck on one volume would hold
// back the notes of every other.

#include "platform/VolumeMarks.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct stat;

class KeptCopyRecord
{
public:
    enum class Kind
    {
        // The old content of a file written where it lies.
        OldContent,
        // The file as it was before the bulk check-in wrote the vault's
        // values into it.
        Original,
        // The new content a save writes before it takes the file's place.
        NewCopy,
    };

    // Why the places of a note were not looked at.
    enum class Unlooked
    {
        // The look did not answer within the bound (a network volume whose
        // server is down).
        NoAnswer,
        // The system refused the look at a place (a folder this user may
        // not search, a disk's read error).
        Refused,
        // No process could be made to look.
        NoProcess,
        // The look ended before it told of the note: it was killed, or
        // failed.
        Ended,
        // The look wrote more than any answer of it can be: nothing it
        // wrote is believed.
        TooMuch,
        // What the look wrote could not be read: the read failed, or the
        // answer holds something other than the look's records.
        Unread,
    };

    // A note found at the start, of a copy that outlived its writer.
    struct Leftover
    {
        Kind kind = Kind::OldContent;
        // The copy was whole, and the file may have been changed since:
        // for the old content, the file may be half-written; for a new
        // copy, it may have taken the file's place.
        bool touched = false;
        QString file;
        QString copy;
        // The copy cannot be found now: its place holds no file, and the
        // folder of the file or of the copy is not there as it was (a
        // volume not mounted, a folder renamed); or something other than a
        // file lies at its place (notAFile: a folder, a link). The note
        // stays for a later start until the user lets it go.
        bool missing = false;
        bool notAFile = false;
        // Its places could not be looked at: nothing is known of them, and
        // the note stays. unlooked says why; lookError is the system's
        // reason, and lookFailedAt the place the system refused to look at.
        bool notLookedAt = false;
        Unlooked unlooked = Unlooked::NoAnswer;
        int lookError = 0;
        QString lookFailedAt;
        // An answer unread for what it holds (Unread, no lookError): its
        // size, and the first of its bytes that is none of the look's.
        qint64 answerBytes = 0;
        qint64 strangeAt = 0;

        bool operator==(const Leftover&) const = default;
    };

    // The notes of one start, each held (locked) until Forget or the end of
    // the object, so another start meanwhile does not tell them too.
    class Found
    {
    public:
        Found();
        ~Found();
        Found(Found&&) noexcept;
        Found& operator=(Found&&) noexcept;

        const QList<Leftover>& Leftovers() const { return m_leftovers; }
        // The user was told: the notes of copies found go; those of copies
        // that could not be found stay unless forgetMissing; those not
        // looked at stay, for a start that can look.
        void Forget(bool forgetMissing);

    private:
        friend class KeptCopyRecord;
        struct Held;
        QList<Leftover> m_leftovers;
        std::unique_ptr<Held> m_held;
    };

    // This user's state folder: $XDG_STATE_HOME/kestBrenlow, else
    // ~/.local/state/kestBrenlow; KEST_STATE_FOLDER, when set, instead.
    static QString StateFolder();
    // Where the note of a copy for file goes: the state folder, or for a
    // file of one run of scripts/run (under KEST_RUN_FOLDER) a folder of
    // that run's, so it goes with the run.
    static QString StateFolderFor(const QString& file);
    // The same, made (private to this user) where it is missing; empty when
    // it cannot be, or is not this user's alone: StateFolderError() says why.
    static QString MadeStateFolder();
    static QString StateFolderError();

    KeptCopyRecord() = default;
    // Lets the lock go and leaves the note as it is: a copy that was not
    // said to be gone is named at the next start.
    ~KeptCopyRecord();
    KeptCopyRecord(const KeptCopyRecord&) = delete;
    KeptCopyRecord& operator=(const KeptCopyRecord&) = delete;

    // Notes, synced, that a copy of kind is about to be made at copy for
    // file; false when the note cannot be made (the copy must not be
    // made): ErrorString() says why, naming the state folder.
    bool Begin(Kind kind, const QString& file, const QString& copy);
    // The copy is whole, and the file may be changed from now on; false,
    // with errno, when that cannot be noted.
    bool Touching();
    // The copy now lies at copy (a plain name the user can find): noted
    // anew, synced; false, with errno, when it cannot be.
    bool Moved(const QString& copy);
    // The copy is gone, or was never made: the note goes.
    void End();
    // The copy stays for the user: the note stays for the next start.
    void Keep();
    bool IsActive() const { return m_fd >= 0; }

    // Why Begin failed, as a sentence naming the state folder.
    const QString& ErrorString() const { return m_error; }
    // Why the copy noted last, in a state folder, could not be made whole
    // (error, from that step), as a sentence naming the state folder; empty
    // when the copy lies elsewhere or was whole, so the system's reason
    // alone says it.
    QString CopyErrorString(int error) const;

    // The notes of this user's copies that outlived their writers. A note
    // whose writer still works is left alone; one never written whole (a
    // kill as it was made) goes. One whose copy was being made when its
    // writer ended, with the file untouched, goes with the part-made copy
    // while its folders are known to be there as they were, on the volumes
    // noted; one whose copy is known to be gone (the system says there is
    // no such file) while its folders are known so (the copy was put in
    // place or removed) goes silently. Every other is returned: a copy at
    // its place is found whatever volume holds it. The places are looked at
    // in other processes, for at most the bound: a note not looked at by
    // then, or whose look failed otherwise, is returned as such, with why.
    static Found TakeLeftovers();

    // What a look that follows a folder tells of its volume: its file
    // system's own identity (statfs's f_fsid, 0 where the file system gives
    // none), and what no other volume on its device shares.
    struct VolumeSeen
    {
        quint64 fileSystem = 0;
        VolumeMarks::Marks marks;
    };

    // Seams for tests: how a place is looked at, in the process that looks
    // (SystemStatus when empty), and how long a start waits for the
    // looking.
    using StatusLook =
        std::function<int(const QByteArray& path, struct stat& status, VolumeSeen& volume, bool follow)>;
    static void SetStatusLook(StatusLook look);
    // The program's own look: stat, with the volume, when following; lstat
    // when not. Made of system calls alone, so a forked child may make it.
    static int SystemStatus(const QByteArray& path, struct stat& status, VolumeSeen& volume, bool follow);
    static void SetLookBound(int milliseconds);
    static int LookBound();
    static constexpr int kLookBoundMs = 3000;

private:
    void close();
    bool writeNote(int fd, const QString& copy);

    int m_folder = -1;
    int m_fd = -1;
    QByteArray m_name;
    Kind m_kind = Kind::OldContent;
    QString m_file;
    QString m_folderPath;
    QString m_copy;
    bool m_touched = false;
    QString m_error;
};
