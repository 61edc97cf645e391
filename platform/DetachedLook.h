#pragma once
// A look at the disk that may never return, made in a process of its own.
//
// A file system that does not answer (a FUSE daemon stopped, a hard network
// mount whose server is down) keeps whoever asks it in the kernel, where no
// signal reaches: a thread of ours stuck there holds the window, and even
// the program's end, for as long as the volume keeps silent. A child
// process stuck there holds nothing of ours: the program reads what the
// child wrote for as long as it cares to, then leaves it behind, killed
// where the kernel lets it die, and never waits for it.
//
// The child is either a fork of a threaded program (Start), whose work
// makes system calls only (stat, statfs, getdents, unlink, write),
// allocates nothing, takes no lock and writes what it found to the
// descriptor it is given, through Put; or a small program of its own
// (Spawn), which costs far less to start than a copy of this one and
// writes to descriptor 3. Either holds no other descriptor of ours (a
// server's connection stays the program's alone, its standard streams lead
// nowhere), and dies with the program where it can.
//
// A program is started by a thread that lives as long as the program: the
// start holds the thread that starts it until the program runs, which on a
// busy machine is long enough to stop the window, and the program dies with
// the thread that started it, not with the program.

#include <QByteArray>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <sys/types.h>

class DetachedLook
{
public:
    // What the child does with the descriptor it writes to.
    using Work = std::function<void(int out)>;

    enum class Outcome
    {
        // The child wrote all it found and ended.
        Done,
        // The bound passed first: Bytes() holds what came by then.
        TimedOut,
        // The caller's poll gave the look up.
        GivenUp,
        // No child could be made, or it wrote more than the look may
        // take: error() says why.
        Failed,
    };

    // The most one look may bring back: far beyond any folder's listing.
    static constexpr qint64 kMaxBytes = qint64(64) << 20;
    // How often a wait asks its poll.
    static constexpr int kPollMs = 50;

    DetachedLook() = default;
    // Leaves a look still going behind (see Abandon).
    ~DetachedLook();
    DetachedLook(const DetachedLook&) = delete;
    DetachedLook& operator=(const DetachedLook&) = delete;

    // Starts work in a child process; false with errno when none could be
    // made (the look then never ran).
    bool Start(const Work& work);
    // Starts the program at `path` with `arguments` (its own name first)
    // without waiting for it to run; false with errno when no start could
    // be asked for. A program that could not be started ends the look
    // Failed, error() saying why (ENOENT: there is no such program). The
    // program makes sure itself that it dies with ours.
    bool Spawn(const QByteArray& path, const QList<QByteArray>& arguments);
    // Readable whenever the child wrote, and at its end; -1 once the look
    // is over. For a caller that watches it in its event loop.
    int Descriptor() const { return m_in; }
    // Takes what the child wrote so far without waiting, and stops taking
    // once `until` has passed (after one read at least): a child that writes
    // as fast as it is read never leaves the pipe empty, and would hold the
    // caller, and the window's events with it, for as long as it writes.
    // The rest is taken by the next call. True once the look is over (done,
    // or failed: see IsDone).
    bool ReadAvailable(std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    // Waits until the look is over, for at most boundMs, asking poll about
    // every kPollMs (true gives the look up), also while the child writes.
    Outcome Wait(int boundMs, const std::function<bool()>& poll = {});
    // Stops caring: the child is killed and left to end on its own.
    void Abandon();

    // What the child wrote, whole records or not, once the look is over;
    // none of a look that wrote more than it may take.
    const QByteArray& Bytes() const { return m_bytes; }
    // How many bytes the child wrote so far, while the look goes as well.
    qint64 Size() const { return m_size; }
    // Done once the child closed its end; Failed with error() after Start
    // or a read failed, or past kMaxBytes.
    bool IsDone() const { return m_done; }
    int error() const { return m_error; }

    // For the child's work: writes all of size bytes, or ends the child
    // when the program no longer reads (it gave the look up).
    static void Put(int out, const void* data, size_t size);

    // A program's start, shared by its look and the thread that makes it.
    struct Launch;

private:
    bool begin(int ends[2]);
    void keep(const char* block, qsizetype size);
    void takeLaunched();
    void finish();

    pid_t m_child = -1;
    std::shared_ptr<Launch> m_launch;
    int m_in = -1;
    QByteArray m_bytes;
    // What came while the look goes, in parts of what one read takes: one
    // room grown for all of it would be copied, or made, whole at a time,
    // tens of MiB in one go for a large look. Each part's room is made at
    // its size and filled, never grown: it then stays below the size the
    // allocator maps on its own and comes from its pools, so a large look
    // dropped is not a thousand blocks unmapped one by one. Joined into
    // m_bytes at the look's end.
    QList<QByteArray> m_parts;
    qint64 m_size = 0;
    bool m_done = false;
    int m_error = 0;
};
