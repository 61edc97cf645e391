#pragma once
// The shell namespace's looks at the disk that may never return: whether
// each mounted volume's root answers as a folder, and a folder's listing
// with what the tree asks of each entry. Each is made by the small looking
// program (platform/looker) in a DetachedLook, so a volume that does not
// answer (a FUSE daemon that waits, a hard network mount whose server is
// down) holds neither the window nor the program's end: a look is given up
// once it has been silent for kSilenceMs, or when the thread's wait (a
// WaitScope) says the user gave it up.
//
// The looking program writes binary records (ShellLookRecords.h) that the
// program reads as outside bytes.

#include "platform/ShellLookRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <sys/types.h>

namespace ShellLook {

// How long a look may stay silent before it counts as not answering.
constexpr int kSilenceMs = 3000;
// How long a look may take to begin (its program to run) before it counts
// as not answering: only a machine far busier than any silence is this slow.
constexpr int kStartMs = 30000;

enum class Answer
{
    Answered,
    // Silent for kSilenceMs: given up and left behind.
    NotAnswering,
    // The thread's wait gave it up first.
    GivenUp,
    // The look ended before its answer was whole: its program was killed,
    // or ended early.
    CutShort,
    // The look's answer is not one the program reads.
    Unreadable,
    // The look's answer is longer than any the program takes (a folder of
    // far too many entries).
    TooLarge,
    // The looking program could not be started (see MissingLooker).
    NotStarted,
};

// While it lives, the looks this thread makes ask poll about every
// DetachedLook::kPollMs whether to give up (true gives up): the window's
// wait, which keeps painting and offers Cancel. Scopes nest; the innermost
// asks. Once given up, a scope stays so: every look made in it after that
// is given up at once, without being waited for or asking again.
class WaitScope
{
public:
    explicit WaitScope(std::function<bool()> poll);
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

    // Asks poll, unless it gave up before; the thread's events count as
    // run now (see EventsRan).
    bool GivesUp();
    bool GaveUp() const { return m_gaveUp; }

private:
    std::function<bool()> m_poll;
    WaitScope* m_outer;
    bool m_gaveUp = false;
};

// Tells that this thread's events ran just now (the window's thread, each
// time its event loop runs): its looks then ask their wait kPollMs after
// that at the latest, also where each answers sooner and many come one
// after another.
void EventsRan();
// How long a wait that runs the events of this thread may wait before it
// runs them: kPollMs after they last ran (as far as EventsRan tells), never
// less than none.
std::chrono::milliseconds UntilEventsDue();

// Runs `work` on a thread of its own, whose looks give up once this thread's
// wait does, and waits for it, asking the wait (the innermost WaitScope) as
// a look asks it, from kPollMs after the thread's events last ran; without
// a wait it waits for the work to end. False where the wait gave up first,
// or had given up before, or no thread could be made: the work is then left
// to end on its own (or never ran), and must hold nothing of the caller's.
// Where no thread could be made, `notStarted` (when given) says why, as the
// system told it; it is left empty otherwise.
bool RunOffThread(std::function<void()> work, QString* notStarted = nullptr);

// For tests: the looks made from now on never return from a look at this
// path (a volume's root, a folder listed, an entry of a listing); an empty
// one restores them.
void HangAt(const QByteArray& native);
// For tests: the looks made from now on begin this long after their
// program was started, as on a machine too busy to run them (0 restores
// them).
void DelayStarts(int milliseconds);
// For tests: the listings made from now on tell no kind of their entries
// (DT_UNKNOWN), as some file systems' (FUSE ones among them) do.
void SetKindsUntold(bool untold);
// For tests: called on the waiting thread once a look waited for has ended
// and all it wrote has been read, with how many of the looks waited for
// together are still going; empty: nothing is called.
void SetLookEndedHook(std::function<void(int going)> hook);

// For tests: the listings of this folder made from now on go wrong in their
// looking program, as `how` says; an empty folder restores them.
enum class Breakage
{
    CutShort,
    Garbled,
    Oversized,
    Killed,
};
void BreakListingOf(const QByteArray& native, Breakage how);
// For tests: the looks made from now on find no looking program, as where
// it was not installed; false restores it.
void SetLookerMissing(bool missing);
// For tests: RunOffThread makes `made` more threads from now on, and then
// none, as where the system has none left to give; a negative count
// restores it.
void RefuseThreadsAfter(int made);

// Why no look can be made, naming where the looking program was looked for,
// as a plain sentence (every look then answers NotStarted); empty while it
// can be run.
QString MissingLooker();

enum class RootState
{
    Folder,
    // Answered, and is no folder (or its file system tells no sizes).
    NoFolder,
    NotAnswering,
    // Its look was given up before it answered, or could not be started:
    // nothing is known of it.
    NotLooked,
};

// What a look at a volume's root found.
struct RootLook
{
    RootState state = RootState::Folder;
    // Where the look went into the root as well: whether it holds an entry
    // whose name has no leading dot, one whose name has.
    bool contentsLooked = false;
    bool holdsShown = false;
    bool holdsHidden = false;
};

// Looks at every root at once, each in a look of its own (one that does not
// answer keeps no other from being seen); a root not seen in time is
// NotAnswering. The roots `lookInto` marks are looked into as well.
// `givenUp`, when given, tells whether the thread's wait gave the looks up.
QList<RootLook> LookAtRoots(const QStringList& roots, const QList<bool>& lookInto, bool* givenUp = nullptr);

// How far a listing's look came with an entry. The look writes every name
// first and then looks at each in turn: when it goes silent on one entry
// (a mount point whose volume does not answer), that one is NotAnswering
// and those after it are NotAsked, known by their name and kind alone.
enum class EntryAnswer
{
    Answered,
    NotAnswering,
    NotAsked,
};

// One entry of a listing, as its look found it.
struct Entry
{
    QByteArray name;
    // The listing's own kind (DT_*).
    unsigned char type = 0;
    // The fields below hold a look only where it Answered.
    EntryAnswer answer = EntryAnswer::Answered;
    // The entry itself (lstat), and where it is a link, what it leads to.
    bool looked = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool reached = false;
    mode_t targetMode = 0;
    uid_t targetUid = 0;
    gid_t targetGid = 0;
    // st_mtime, in seconds, of what the entry leads to, where `looked` and
    // `reached`.
    qint64 modified = 0;
    // For a folder (or a link to one) the look went into: whether it holds
    // a folder one sees, an entry whose name has no leading dot, one whose
    // name has.
    bool contentsLooked = false;
    bool hasSubfolder = false;
    bool holdsShown = false;
    bool holdsHidden = false;
};

struct Listing
{
    // Answered once every name came, even where the look then went silent
    // on one entry (see EntryAnswer).
    Answer answer = Answer::Answered;
    // The folder could be opened; else error holds why not.
    bool opened = false;
    int error = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    QList<Entry> entries;
};

// What ListFolder lists and looks at.
enum ListOption : unsigned
{
    ListHidden = ShellLookRecords::kListHidden,
    ListFolders = ShellLookRecords::kListFolders,
    ListNonFolders = ShellLookRecords::kListNonFolders,
    // Folders are looked into for subfolders even where a link stands for them.
    LookForSubfolders = ShellLookRecords::kLookForSubfolders,
};

// Lists a folder on disk ("." and ".." left out): each entry that the
// options list is looked at (and a folder among them looked into) in the
// same look. A folder is a folder by its listing's kind, or by its look
// where the listing does not tell.
Listing ListFolder(const QString& path, unsigned options);

// Looks at one entry of a folder on disk as ListFolder looks at each of its
// own, in a look of its own: the listing holds that entry alone, not looked
// at (its `looked` false) where it does not exist.
Listing LookAtEntry(const QString& folder, const QByteArray& name, unsigned options);

// The records' reader, for the fuzz target and tests: false when the bytes
// are not a whole listing. Of a look that went silent (`silent`), the bytes
// are taken up to the last whole record once every name came; the entries
// whose look did not come are then marked so.
bool ReadListing(QByteArrayView bytes, Listing* listing, bool silent = false);

} // namespace ShellLook
