#include "platform/ShellLook.h"

#include "platform/DetachedLook.h"
#include "platform/ShellLookProgram.h"
#include "platform/ShellLookRecords.h"

#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ShellLook {

namespace {

using namespace ShellLookRecords;
using Clock = std::chrono::steady_clock;

thread_local WaitScope* t_scope = nullptr;
// When this thread's events last ran, where it tells (the window's thread
// does): its looks ask their wait kPollMs after that at the latest, however
// many looks come one after another.
thread_local std::optional<Clock::time_point> t_eventsRan;

// The tests' seams, passed to each looking program.
QByteArray g_hangAt;
int g_startDelayMs = 0;
bool g_kindsUntold = false;
std::function<void(int going)> g_lookEnded;
QByteArray g_breakAt;
bool g_lookerMissing = false;
// The threads RunOffThread may still make; negative: as many as the
// system gives.
std::atomic<int> g_threadsLeft{-1};

// Takes one of the threads left, where the tests count them.
bool threadLeft()
{
    int left = g_threadsLeft.load();
    while (left > 0 && !g_threadsLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

// A looking program that is not there cannot look: never taken for a
// folder that is not there.
int lookError(int error)
{
    return error == ENOENT ? ENOEXEC : error;
}

// Asks for the looking program's start at a look: 0, or why it could not
// be asked for. A program that then cannot be started fails the look.
int startLook(DetachedLook* look, const char* what, unsigned options, const QByteArray& path,
              const QByteArray* name = nullptr)
{
    // Without its looking program the program cannot look: told once, and
    // never taken for a folder that is not there.
    const QByteArray& looker = LookerToRun();
    if (looker.isEmpty() || g_lookerMissing)
        return ENOEXEC;
    QList<QByteArray> arguments = {looker,
                                   QByteArray::number(qint64(::getpid())),
                                   g_hangAt,
                                   QByteArray::number(g_startDelayMs),
                                   g_breakAt,
                                   what,
                                   QByteArray::number(options),
                                   path};
    if (name)
        arguments.append(*name);
    return look->Spawn(looker, arguments) ? 0 : lookError(look->error());
}

bool givesUp()
{
    return t_scope && t_scope->GivesUp();
}

// Waits for the looks together until each is over, until none has brought
// anything for kSilenceMs, or until the thread's wait gives up; the looks
// still going are then left behind. Silence counts only once every look
// runs (its first byte came): on a busy machine a look may wait long to
// begin, and a volume is never marked for that. Beginning has a bound of
// its own, kStartMs.
Answer waitFor(const std::vector<DetachedLook*>& looks)
{
    // A wait given up (its Cancel pressed) gives up each look made after
    // at once: a look begun under it would otherwise hold the window until
    // it first asks, a whole kPollMs, with the window's events not run.
    if (t_scope && t_scope->GaveUp()) {
        for (DetachedLook* look : looks)
            look->Abandon();
        return Answer::GivenUp;
    }
    const auto begun = Clock::now();
    auto heard = begun;
    // Looks that each answer within kPollMs, made one after another, would
    // otherwise never run the window's events between them.
    auto asked = t_eventsRan && t_scope ? std::min(*t_eventsRan, begun) : begun;
    const auto every = std::chrono::milliseconds(DetachedLook::kPollMs);
    std::vector<pollfd> waiting;
    for (;;) {
        waiting.clear();
        bool allRunning = true;
        bool ended = false;
        for (DetachedLook* look : looks) {
            if (look->Descriptor() < 0)
                continue;
            const qint64 before = look->Size();
            // A look that writes as fast as it is read is read until the
            // wait is due, and on after it asked.
            const bool over = look->ReadAvailable(asked + every);
            ended = ended || over;
            if (over || look->Size() != before)
                heard = Clock::now();
            if (!over) {
                waiting.push_back({look->Descriptor(), POLLIN, 0});
                allRunning = allRunning && look->Size() > 0;
            }
        }
        if (ended && g_lookEnded)
            g_lookEnded(int(waiting.size()));
        if (waiting.empty())
            return Answer::Answered;
        const auto now = Clock::now();
        const auto since = [now](Clock::time_point then) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count();
        };
        const qint64 left = allRunning ? kSilenceMs - since(heard) : kStartMs - since(begun);
        Answer end = Answer::Answered;
        if (left <= 0) {
            end = Answer::NotAnswering;
        } else if (now - asked >= every) {
            if (givesUp())
                end = Answer::GivenUp;
            // Counted from the end of the ask: where the window's events
            // take long to run, the looks are still read between them.
            asked = Clock::now();
        }
        if (end != Answer::Answered) {
            for (DetachedLook* look : looks)
                look->Abandon();
            return end;
        }
        // A look that writes does not put off the next ask: the window's
        // events run every kPollMs however the looks write.
        const auto due = std::chrono::ceil<std::chrono::milliseconds>(asked + every - Clock::now()).count();
        const int slice = int(std::min<qint64>(due, left));
        ::poll(waiting.data(), nfds_t(waiting.size()), std::max(slice, 1));
    }
}

// What a look wrote after its first byte, which only says that it runs:
// empty when it is not that byte.
QByteArrayView written(const DetachedLook& look)
{
    const QByteArray& bytes = look.Bytes();
    if (bytes.isEmpty() || bytes.at(0) != kStarted)
        return QByteArrayView();
    return QByteArrayView(bytes).sliced(1);
}

// Reads a record's fields from `at`, which the caller made sure holds them.
template <typename Record> Record readFields(const char* at)
{
    Record record;
    Record::Fields(record, [&at](auto& field) {
        memcpy(&field, at, sizeof field);
        at += sizeof field;
    });
    return record;
}

} // namespace

WaitScope::WaitScope(std::function<bool()> poll) : m_poll(std::move(poll)), m_outer(t_scope)
{
    t_scope = this;
}

WaitScope::~WaitScope()
{
    t_scope = m_outer;
}

bool WaitScope::GivesUp()
{
    if (!m_gaveUp && m_poll && m_poll())
        m_gaveUp = true;
    // Asked, its events ran (the window's wait runs them): the next ask is
    // due kPollMs from now, also on a thread whose event loop tells nothing.
    t_eventsRan = Clock::now();
    return m_gaveUp;
}

void EventsRan()
{
    t_eventsRan = Clock::now();
}

std::chrono::milliseconds UntilEventsDue()
{
    const auto poll = std::chrono::milliseconds(DetachedLook::kPollMs);
    if (!t_eventsRan)
        return poll;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *t_eventsRan);
    return std::clamp(poll - since, std::chrono::milliseconds(0), poll);
}

bool RunOffThread(std::function<void()> work, QString* notStarted)
{
    if (notStarted)
        notStarted->clear();
    if (t_scope && t_scope->GaveUp())
        return false;
    struct Shared
    {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        // Set once the waiting thread gave up: the work's looks give up too.
        std::atomic<bool> abandoned{false};
    };
    const auto shared = std::make_shared<Shared>();
    try {
        if (!threadLeft())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::thread([shared, work = std::move(work)] {
            {
                const WaitScope scope([&shared] { return shared->abandoned.load(); });
                work();
            }
            const std::lock_guard<std::mutex> hold(shared->lock);
            shared->done = true;
            shared->ended.notify_all();
        }).detach();
    } catch (const std::system_error& refused) {
        if (notStarted)
            *notStarted = QString::fromStdString(refused.code().message());
        return false;
    }
    std::unique_lock<std::mutex> hold(shared->lock);
    // Its first wait ends when the thread's events are due, as a look's
    // does: works that each end sooner, one after another, still run them.
    while (!shared->ended.wait_for(hold, UntilEventsDue(), [&shared] { return shared->done; })) {
        hold.unlock();
        const bool gaveUp = givesUp();
        hold.lock();
        if (gaveUp && !shared->done) {
            shared->abandoned = true;
            return false;
        }
    }
    return true;
}

void HangAt(const QByteArray& native)
{
    g_hangAt = native;
}

void DelayStarts(int milliseconds)
{
    g_startDelayMs = milliseconds;
}

void SetKindsUntold(bool untold)
{
    g_kindsUntold = untold;
}

void SetLookEndedHook(std::function<void(int going)> hook)
{
    g_lookEnded = std::move(hook);
}

void BreakListingOf(const QByteArray& native, Breakage how)
{
    const char* const names[] = {kBreakCut, kBreakGarbled, kBreakOversized, kBreakKilled};
    g_breakAt = native.isEmpty() ? QByteArray() : QByteArray(names[int(how)]) + kBreakSeparator + native;
}

void RefuseThreadsAfter(int made)
{
    g_threadsLeft = made;
}

void SetLookerMissing(bool missing)
{
    g_lookerMissing = missing;
}

QString MissingLooker()
{
    if (!LookerToRun().isEmpty() && !g_lookerMissing)
        return QString();
    const QString refusal = LookerRefusal();
    return refusal.isEmpty() ? QStringLiteral("The program that looks at the disk, %1, is not there.").arg(LookerPath())
                             : refusal;
}

QList<RootLook> LookAtRoots(const QStringList& roots, const QList<bool>& lookInto, bool* givenUp)
{
    std::vector<std::unique_ptr<DetachedLook>> looks;
    std::vector<DetachedLook*> started;
    std::vector<bool> begun;
    for (qsizetype i = 0; i < roots.size(); ++i) {
        looks.push_back(std::make_unique<DetachedLook>());
        begun.push_back(startLook(looks.back().get(), kLookAtRoot, lookInto.value(i), QFile::encodeName(roots[i])) ==
                        0);
        if (begun.back())
            started.push_back(looks.back().get());
    }
    const Answer answer = waitFor(started);
    if (givenUp)
        *givenUp = answer == Answer::GivenUp;
    QList<RootLook> found;
    for (size_t i = 0; i < looks.size(); ++i) {
        const DetachedLook* look = looks[i].get();
        RootLook root;
        const QByteArrayView bytes = written(*look);
        // A root whose look the user gave up may answer all the same: it
        // is not taken for one that does not.
        if (!begun[i] || (answer == Answer::GivenUp && !look->IsDone())) {
            root.state = RootState::NotLooked;
        } else if (!look->IsDone() || bytes.size() != qsizetype(kRootSize)) {
            root.state = RootState::NotAnswering;
        } else {
            const auto contents = quint8(bytes.at(1));
            root.state = bytes.at(0) ? RootState::Folder : RootState::NoFolder;
            root.contentsLooked = contents & kContents;
            root.holdsShown = contents & kHoldsShown;
            root.holdsHidden = contents & kHoldsHidden;
        }
        found.append(root);
    }
    return found;
}

namespace {

enum class Read
{
    Whole,
    // The bytes end before the listing does.
    Short,
    // The bytes are not a listing's.
    Bad,
};

Read readListing(QByteArrayView bytes, Listing* listing, bool silent);

Listing listInLook(const QString& path, const QByteArray* only, unsigned options)
{
    Listing listing;
    DetachedLook look;
    listing.error = startLook(&look, only ? kLookAtEntry : kListFolder,
                              options | (g_kindsUntold ? unsigned(kKindsUntold) : 0u), QFile::encodeName(path), only);
    // A look that never began is told apart from a folder that could not
    // be opened: it says nothing of the folder.
    if (listing.error != 0) {
        listing.answer = Answer::NotStarted;
        return listing;
    }
    listing.answer = waitFor({&look});
    // A look that went silent once every name came lists them all.
    Listing named;
    if (listing.answer == Answer::NotAnswering && ReadListing(written(look), &named, true))
        return named;
    if (listing.answer != Answer::Answered)
        return listing;
    // What the look brought and the program refuses is no answer of the
    // folder's: the folder is told so, and looked at again when asked.
    Answer refused = Answer::Answered;
    if (!look.IsDone())
        refused = look.error() == EFBIG ? Answer::TooLarge : Answer::CutShort;
    else if (const Read read = readListing(written(look), &listing, false); read != Read::Whole)
        refused = read == Read::Short ? Answer::CutShort : Answer::Unreadable;
    if (refused != Answer::Answered) {
        listing = Listing();
        listing.answer = refused;
        listing.error = look.error() != 0 ? lookError(look.error()) : EIO;
    }
    return listing;
}

Read readListing(QByteArrayView bytes, Listing* listing, bool silent)
{
    constexpr qsizetype headSize = qsizetype(SizeOf<Head>());
    constexpr qsizetype nameSize = qsizetype(SizeOf<Name>());
    constexpr qsizetype lookSize = qsizetype(SizeOf<Look>());
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    *listing = Listing();
    if (size > 0 && data[0] != kHead)
        return Read::Bad;
    if (size < 1 + headSize)
        return Read::Short;
    const auto head = readFields<Head>(data + 1);
    listing->opened = head.opened != 0;
    listing->error = head.error;
    listing->mode = head.mode;
    listing->uid = head.uid;
    listing->gid = head.gid;
    qsizetype at = 1 + headSize;
    while (at < size && data[at] == kName) {
        if (!listing->opened)
            return Read::Bad;
        if (size - at - 1 < nameSize)
            return Read::Short;
        const auto name = readFields<Name>(data + at + 1);
        if (name.size == 0 || name.size > kMaxName)
            return Read::Bad;
        if (size - at - 1 - nameSize < name.size)
            return Read::Short;
        Entry entry;
        entry.type = name.type;
        entry.name = QByteArray(data + at + 1 + nameSize, name.size);
        // A name is a name: one that could lead elsewhere is no listing's.
        if (entry.name.contains('/') || entry.name.contains('\0') || entry.name == "." || entry.name == "..")
            return Read::Bad;
        listing->entries.append(std::move(entry));
        at += 1 + nameSize + name.size;
    }
    // Without every name there is no listing, even of a silent look.
    if (at >= size)
        return Read::Short;
    if (data[at] != kNamesEnd)
        return Read::Bad;
    ++at;
    qsizetype looked = 0;
    QList<qsizetype> leftOut;
    while (at < size && data[at] == kLook) {
        if (looked == listing->entries.size())
            return Read::Bad;
        if (size - at - 1 < lookSize)
            return Read::Short;
        const auto look = readFields<Look>(data + at + 1);
        Entry& entry = listing->entries[looked];
        entry.looked = look.flags & kLooked;
        entry.mode = look.mode;
        entry.uid = look.uid;
        entry.gid = look.gid;
        entry.reached = look.flags & kReached;
        entry.targetMode = look.targetMode;
        entry.targetUid = look.targetUid;
        entry.targetGid = look.targetGid;
        entry.modified = look.modified;
        entry.contentsLooked = look.flags & kContents;
        entry.hasSubfolder = look.flags & kHasSubfolder;
        entry.holdsShown = look.flags & kHoldsShown;
        entry.holdsHidden = look.flags & kHoldsHidden;
        if (look.flags & kLeftOut)
            leftOut.append(looked);
        ++looked;
        at += 1 + lookSize;
    }
    if (at < size) {
        if (data[at] != kEnd || at != size - 1 || looked != listing->entries.size())
            return Read::Bad;
    } else if (!silent) {
        return Read::Short;
    }
    for (qsizetype i = looked; i < listing->entries.size(); ++i)
        listing->entries[i].answer = i == looked ? EntryAnswer::NotAnswering : EntryAnswer::NotAsked;
    // Taken out in one pass: one at a time, a large folder's entries would
    // be moved once for each taken out before them.
    if (!leftOut.isEmpty()) {
        QList<Entry>& entries = listing->entries;
        qsizetype kept = 0;
        for (qsizetype i = 0, next = 0; i < entries.size(); ++i) {
            if (next < leftOut.size() && leftOut[next] == i) {
                ++next;
                continue;
            }
            if (kept != i)
                entries[kept] = std::move(entries[i]);
            ++kept;
        }
        entries.resize(kept);
    }
    return Read::Whole;
}

} // namespace

Listing ListFolder(const QString& path, unsigned options)
{
    return listInLook(path, nullptr, options);
}

Listing LookAtEntry(const QString& folder, const QByteArray& name, unsigned options)
{
    return listInLook(folder, &name, options);
}

bool ReadListing(QByteArrayView bytes, Listing* listing, bool silent)
{
    if (readListing(bytes, listing, silent) == Read::Whole)
        return true;
    // Nothing of a listing that is not whole is taken.
    *listing = Listing();
    return false;
}

} // namespace ShellLook
