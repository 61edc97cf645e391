#include "platform/DetachedLook.h"

#include "platform/PutOrEnd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What one read takes, and what one part of a look's bytes holds while it
// goes: its room, made once at this size (a header and the closing zero
// besides), stays below the size above which the allocator maps a block of
// its own, 128 KiB where nobody set it otherwise.
constexpr qsizetype kPartBytes = qsizetype(64) << 10;

// The descriptor the child writes to: every other one of the program's is
// closed in the child.
constexpr int kChildOut = 3;

void closeAllButOut()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, unsigned(kChildOut + 1), ~0U, 0U) == 0)
        return;
#endif
    const long most = std::clamp(::sysconf(_SC_OPEN_MAX), 256L, 1L << 20);
    for (int fd = kChildOut + 1; fd < most; ++fd)
        ::close(fd);
}

[[noreturn]] void runChild(int out, pid_t parent, const DetachedLook::Work& work)
{
    // A program killed outright takes its looks with it, where the kernel
    // lets them die.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(0);
    // The program's own handlers belong to the program; a write to a
    // program that stopped reading ends the child.
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        ::signal(signal, SIG_DFL);
    if (out != kChildOut) {
        if (::dup2(out, kChildOut) < 0)
            ::_exit(1);
    } else {
        ::fcntl(out, F_SETFD, 0);
    }
    // Nor does it keep the program's own streams: a pipe the program's
    // output goes into would otherwise stay open, and its reader waiting,
    // for as long as the child is stuck.
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = 0; nothing >= 0 && stream <= 2; ++stream)
        ::dup2(nothing, stream);
    closeAllButOut();
    work(kChildOut);
    ::_exit(0);
}

// The one Owner, whose run() goes on a thread made on first use that lives
// as long as the program, and that the program's signals leave for its
// other threads; null when no thread could be made.
template <typename Owner> Owner* lifelong()
{
    static Owner* const owner = [] {
        auto* made = new Owner;
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            std::thread([made] { made->run(); }).detach();
        } catch (const std::system_error&) {
            delete made;
            made = nullptr;
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return made;
    }();
    return owner;
}

// Reaps the children killed or ended, asking after each without waiting
// for it: one may sit in the kernel for good, and holds nothing then. One
// thread for all: a thread made per look would be made by the window's
// thread, which then waits for the memory map its making takes.
class Reaper
{
public:
    void Add(pid_t child)
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_added.push_back(child);
        }
        m_anyAdded.notify_one();
    }

    [[noreturn]] void run()
    {
        std::vector<pid_t> children;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(m_lock);
                if (children.empty())
                    m_anyAdded.wait(hold, [this] { return !m_added.empty(); });
                else
                    m_anyAdded.wait_for(hold, kAskAgain);
                children.insert(children.end(), m_added.begin(), m_added.end());
                m_added.clear();
            }
            std::erase_if(children, [](pid_t child) {
                int status = 0;
                return ::waitpid(child, &status, WNOHANG) != 0;
            });
        }
    }

private:
    // How often a child that has not ended yet is asked after.
    static constexpr std::chrono::milliseconds kAskAgain{100};

    std::mutex m_lock;
    std::condition_variable m_anyAdded;
    std::vector<pid_t> m_added;
};

// The child, once killed or ended, is reaped at once where it is over,
// else by the reaper.
void reap(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != 0)
        return;
    if (auto* reaper = lifelong<Reaper>())
        reaper->Add(child);
    // Without one it is left a zombie until the program ends: nothing else
    // is lost.
}

} // namespace

struct DetachedLook::Launch
{
    std::mutex lock;
    // The program started; -1 again once the look took it.
    pid_t child = -1;
    // Why the program could not be started.
    int error = 0;
    // Started, or not: the look takes the child from here.
    bool over = false;
    // The look was given up first: its program is killed once it runs, or
    // never started when it was not yet.
    bool left = false;
};

namespace {

struct ProgramStart
{
    std::string path;
    std::vector<std::string> arguments;
    int out = -1;
    std::shared_ptr<DetachedLook::Launch> launch;
};

int spawnProgram(const ProgramStart& start, pid_t* child)
{
    std::vector<char*> argv;
    for (const std::string& argument : start.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char* const noEnvironment[] = {nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, start.out, kChildOut);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildOut + 1);
    // The program's own handlers and blocked signals are the program's; a
    // write to a program that stopped reading ends the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int failed = ::posix_spawn(child, start.path.c_str(), &actions, &attributes, argv.data(), noEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed;
}

// Starts the looks' programs one after another. Never ended nor freed: the
// programs it started die when it does, so it lives as long as the program,
// and the program's end never waits for it.
class Starter
{
public:
    void Ask(ProgramStart start)
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_asked.push_back(std::move(start));
        }
        m_anyAsked.notify_one();
    }

    [[noreturn]] void run()
    {
        for (;;) {
            std::unique_lock<std::mutex> hold(m_lock);
            m_anyAsked.wait(hold, [this] { return !m_asked.empty(); });
            ProgramStart start = std::move(m_asked.front());
            m_asked.pop_front();
            hold.unlock();
            begin(start);
        }
    }

private:
    static void begin(const ProgramStart& start)
    {
        Launch& launch = *start.launch;
        bool left = false;
        {
            const std::lock_guard<std::mutex> hold(launch.lock);
            left = launch.left;
        }
        pid_t child = -1;
        const int failed = left ? 0 : spawnProgram(start, &child);
        {
            const std::lock_guard<std::mutex> hold(launch.lock);
            launch.over = true;
            launch.error = failed;
            left = launch.left;
            if (!left)
                launch.child = child;
        }
        if (left && failed == 0 && child > 0) {
            ::kill(child, SIGKILL);
            reap(child);
        }
        // Closed once the start is told: a look that reads its end of the
        // pipe to the end knows by then how the start went.
        ::close(start.out);
    }

    using Launch = DetachedLook::Launch;

    std::mutex m_lock;
    std::condition_variable m_anyAsked;
    std::deque<ProgramStart> m_asked;
};

} // namespace

DetachedLook::~DetachedLook()
{
    Abandon();
}

bool DetachedLook::begin(int ends[2])
{
    Abandon();
    m_bytes.clear();
    m_parts.clear();
    m_size = 0;
    m_done = false;
    m_error = 0;
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        m_error = errno;
        return false;
    }
    return true;
}

bool DetachedLook::Start(const Work& work)
{
    int ends[2];
    if (!begin(ends))
        return false;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        m_error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        errno = m_error;
        return false;
    }
    if (child == 0)
        runChild(ends[1], parent, work);
    ::close(ends[1]);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    m_child = child;
    m_in = ends[0];
    return true;
}

bool DetachedLook::Spawn(const QByteArray& path, const QList<QByteArray>& arguments)
{
    Starter* const starter = lifelong<Starter>();
    int ends[2];
    if (!begin(ends))
        return false;
    if (!starter) {
        m_error = EAGAIN;
        ::close(ends[0]);
        ::close(ends[1]);
        errno = m_error;
        return false;
    }
    // Room for a folder's records in blocks: the program then reads a
    // large listing in few reads.
    ::fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    ProgramStart start;
    start.path = path.toStdString();
    for (const QByteArray& argument : arguments)
        start.arguments.push_back(argument.toStdString());
    start.out = ends[1];
    start.launch = std::make_shared<Launch>();
    m_launch = start.launch;
    m_in = ends[0];
    starter->Ask(std::move(start));
    return true;
}

bool DetachedLook::ReadAvailable(Clock::time_point until)
{
    if (m_in < 0)
        return true;
    char block[kPartBytes];
    for (bool first = true;; first = false) {
        if (!first && Clock::now() >= until)
            return false;
        const ssize_t got = ::read(m_in, block, sizeof block);
        if (got > 0) {
            if (m_size + got > kMaxBytes) {
                m_error = EFBIG;
                // Not joined: nothing of it is taken.
                m_parts.clear();
                Abandon();
                return true;
            }
            keep(block, got);
            continue;
        }
        if (got == 0) {
            takeLaunched();
            m_done = m_error == 0;
            finish();
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return false;
        m_error = errno;
        Abandon();
        return true;
    }
}

void DetachedLook::keep(const char* block, qsizetype size)
{
    m_size += size;
    while (size > 0) {
        if (m_parts.isEmpty() || m_parts.last().size() == kPartBytes) {
            m_parts.append(QByteArray());
            m_parts.last().reserve(kPartBytes);
        }
        QByteArray& part = m_parts.last();
        const qsizetype taken = std::min(size, kPartBytes - part.size());
        part.append(block, taken);
        block += taken;
        size -= taken;
    }
}

DetachedLook::Outcome DetachedLook::Wait(int boundMs, const std::function<bool()>& poll)
{
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(boundMs, 0));
    const auto every = std::chrono::milliseconds(kPollMs);
    auto asked = Clock::now();
    for (;;) {
        if (ReadAvailable(poll ? std::min(asked + every, end) : end))
            return m_done ? Outcome::Done : Outcome::Failed;
        auto now = Clock::now();
        if (poll && now - asked >= every) {
            if (poll()) {
                Abandon();
                return Outcome::GivenUp;
            }
            asked = now = Clock::now();
        }
        if (now >= end) {
            Abandon();
            return Outcome::TimedOut;
        }
        const auto due = poll ? std::min(asked + every, end) : end;
        pollfd ready{m_in, POLLIN, 0};
        const auto slice = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
        if (::poll(&ready, 1, int(std::max<qint64>(slice, 0))) < 0 && errno != EINTR) {
            m_error = errno;
            Abandon();
            return Outcome::Failed;
        }
    }
}

void DetachedLook::Abandon()
{
    takeLaunched();
    if (m_child > 0 && !m_done)
        ::kill(m_child, SIGKILL);
    finish();
}

void DetachedLook::takeLaunched()
{
    if (!m_launch)
        return;
    {
        const std::lock_guard<std::mutex> hold(m_launch->lock);
        if (m_launch->over) {
            m_child = m_launch->child;
            m_error = m_launch->error != 0 ? m_launch->error : m_error;
        } else {
            m_launch->left = true;
        }
    }
    m_launch.reset();
}

void DetachedLook::finish()
{
    takeLaunched();
    if (m_parts.size() == 1) {
        m_bytes = std::move(m_parts.first());
    } else if (!m_parts.isEmpty()) {
        m_bytes.reserve(m_size);
        for (const QByteArray& part : std::as_const(m_parts))
            m_bytes.append(part);
    }
    m_parts.clear();
    if (m_in >= 0)
        ::close(m_in);
    m_in = -1;
    if (m_child > 0)
        reap(m_child);
    m_child = -1;
}

void DetachedLook::Put(int out, const void* data, size_t size)
{
    PutOrEnd(out, data, size);
}
