#include "platform/DetachedLook.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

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

// The child, once killed or ended, is reaped by a thread of its own: it may
// sit in the kernel for good, and a thread waiting for a child holds
// nothing, not even the program's end.
void reap(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != 0)
        return;
    try {
        std::thread([child] {
            int ended = 0;
            while (::waitpid(child, &ended, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Left a zombie until the program ends: nothing else is lost.
    }
}

} // namespace

DetachedLook::~DetachedLook()
{
    Abandon();
}

bool DetachedLook::Start(const Work& work)
{
    Abandon();
    m_bytes.clear();
    m_done = false;
    m_error = 0;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        m_error = errno;
        return false;
    }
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

bool DetachedLook::ReadAvailable()
{
    if (m_in < 0)
        return true;
    char block[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_in, block, sizeof block);
        if (got > 0) {
            if (m_bytes.size() + got > kMaxBytes) {
                m_error = EFBIG;
                Abandon();
                return true;
            }
            m_bytes.append(block, got);
            continue;
        }
        if (got == 0) {
            m_done = true;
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

DetachedLook::Outcome DetachedLook::Wait(int boundMs, const std::function<bool()>& poll)
{
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(boundMs, 0));
    for (;;) {
        if (ReadAvailable())
            return m_done ? Outcome::Done : Outcome::Failed;
        const auto now = Clock::now();
        if (now >= end) {
            Abandon();
            return Outcome::TimedOut;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        pollfd ready{m_in, POLLIN, 0};
        const int slice = int(std::min<qint64>(left, poll ? kPollMs : left));
        if (::poll(&ready, 1, slice) < 0 && errno != EINTR) {
            m_error = errno;
            Abandon();
            return Outcome::Failed;
        }
        if (ready.revents == 0 && poll && poll()) {
            Abandon();
            return Outcome::GivenUp;
        }
    }
}

void DetachedLook::Abandon()
{
    if (m_child > 0 && !m_done)
        ::kill(m_child, SIGKILL);
    finish();
}

void DetachedLook::finish()
{
    if (m_in >= 0)
        ::close(m_in);
    m_in = -1;
    if (m_child > 0)
        reap(m_child);
    m_child = -1;
}

void DetachedLook::Put(int out, const void* data, size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(out, next, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            ::_exit(0);
        next += put;
        size -= size_t(put);
    }
}
