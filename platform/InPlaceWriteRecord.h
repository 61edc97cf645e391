#pragma once
// The note a write in place leaves while it works, so that a write cut short
// (the process killed, a power cut) is found at the next start and the user
// told where the file's old content lies.
//
// Each write in place has one small file in this user's state folder, made
// and synced (with the folder) before the copy of the old content is made
// whole; it names the file's real path and where that copy lies, and says
// whether the file may have been touched yet. The writer holds a lock on it
// for as long as the write lasts, so another instance of the program at its
// start leaves a living write alone. When the write ends (written whole, or
// the old content put back) the copy goes and then the note. A write whose
// old content could not be put back leaves its note, and the next start
// tells of it as of one cut short.

#include <QList>
#include <QString>

class InPlaceWriteRecord
{
public:
    // A write in place that did not end: its file may hold part of the new
    // content over the old, and the old content lies whole in oldContent.
    struct Leftover
    {
        QString file;
        QString oldContent;

        bool operator==(const Leftover&) const = default;
    };

    // This user's state folder: $XDG_STATE_HOME/kestBrenlow, else
    // ~/.local/state/kestBrenlow; KEST_STATE_FOLDER, when set, instead.
    static QString StateFolder();
    // The same, made (private to this user) where it is missing; empty,
    // with errno, when it cannot be.
    static QString MadeStateFolder();

    InPlaceWriteRecord() = default;
    // Lets the lock go and leaves the note as it is: a write that did not
    // say it ended is found at the next start.
    ~InPlaceWriteRecord();
    InPlaceWriteRecord(const InPlaceWriteRecord&) = delete;
    InPlaceWriteRecord& operator=(const InPlaceWriteRecord&) = delete;

    // Notes, synced, that file is about to be written in place with its old
    // content copied to oldContent; false, with errno, when the note cannot
    // be made (the write must not go on).
    bool Begin(const QString& file, const QString& oldContent);
    // The copy is whole and synced, and the file is about to be touched;
    // false, with errno, when that cannot be noted.
    bool Writing();
    // The write ended with the file whole and its copy removed.
    void End();
    // The write ended with the file part-written: the note stays, for the
    // next start.
    void Keep();

    // The writes in place of this user that ended without ending well, and
    // whose copy of the old content is still there; their notes go, so each
    // is told once. A write still going on (its writer holds its note) is
    // left alone. A note whose write never touched its file goes silently,
    // with the part-made copy; so does one whose copy is gone, removed
    // after the write ended. A copy that holds a file's old content is
    // never removed here.
    static QList<Leftover> TakeLeftovers();

private:
    void close();

    int m_folder = -1;
    int m_fd = -1;
    QByteArray m_name;
};
