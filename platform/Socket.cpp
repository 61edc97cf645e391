#include "platform/Socket.h"

#include <QByteArray>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <limits>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

thread_local int t_lastError = 0;
thread_local Socket::ExchangeFailure t_failure;
thread_local Socket::WaiterScope* t_waiter = nullptr;
thread_local Socket::WaitHook* t_hook = nullptr;
thread_local quint64 t_transfers = 0;
thread_local int t_openEnded = 0;
// When the thread's hook or waiter was last called: the window is called
// again once a slice has passed since, whether or not bytes moved meanwhile.
thread_local Clock::time_point t_lastPoll;
std::atomic<int> g_receiveTimeoutMs{600000};
// Five minutes: a slow line still fetches a large document, and a silent
// server is given up on long before anyone reaches for the power switch.
std::atomic<int> g_exchangeTimeoutMs{300000};

// What the layer knows of each client socket that has anything to know:
// its exchange deadline, and whether its abortive close is set already (so
// the close does not set it again). Sockets are plain descriptors, so this
// lives beside them until the close.
struct SocketState
{
    Clock::time_point deadline = Clock::time_point::max();
    bool abortiveSet = false;
    // The first call that met the connection's end, and what it met: the
    // peer's close (0) or the error. A connection the kernel gave up on
    // reports its error once, and reads as closed ever after, so only the
    // first end tells who ended it.
    bool ended = false;
    int endError = 0;
    // While the bytes of a file go out (followBlock > 0): what the layer
    // handed to the kernel, and how much of it the peer had taken when last
    // looked at. Bytes still in the send queue have not reached the peer.
    int followBlock = 0;
    qint64 handed = 0;
    qint64 taken = 0;
    // What each block taken gives: the Exchange Timeout the upload began
    // with, whatever the setting says meanwhile.
    int followTimeoutMs = 0;
    // When the upload began, and whether its last byte has been handed
    // (and the answer's room given once the queue was empty after it).
    Clock::time_point followStart;
    bool followHandedAll = false;
    bool answerRoomGiven = false;
    // Whether any byte has left on the connection: until one has, a send
    // does not call the thread's window first.
    bool spoken = false;
    // When the exchange last moved on: it began, a block of a file moved,
    // or the last of an upload was taken. What a wait that fails on the
    // deadline has waited is counted from here.
    Clock::time_point movedOn;
    // The deadline the late bytes were counted for, and how many of them
    // are left to take: what had arrived by the time a receive first found
    // that deadline passed.
    Clock::time_point lateFor = Clock::time_point::min();
    qint64 lateBytes = 0;
};
std::mutex g_deadlineMutex;
std::unordered_map<SOCKET, SocketState> g_sockets;

constexpr int kWaiterSliceMs = 50;
// How often a wait looks at a send queue that is draining: the peer's
// taking wakes nothing, so it is looked for.
constexpr int kQueueLookMs = 50;

// How long an open-ended exchange lets the connection stand idle before it
// probes it, the time between probes, and the probes unanswered before the
// connection counts as lost: a computer that is gone is noticed within two
// minutes, while a server busy with its work answers every probe.
constexpr int kKeepAliveIdleSeconds = 30;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 6;

// The bound of one receive or send wait on the thread.
int waitBound()
{
    return t_openEnded > 0 ? std::numeric_limits<int>::max() : Socket::ReceiveTimeout();
}

void watchConnection(SOCKET s)
{
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    int idle = kKeepAliveIdleSeconds;
    ::setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    int interval = kKeepAliveIntervalSeconds;
    ::setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    int probes = kKeepAliveProbes;
    ::setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

int fail(int error)
{
    t_lastError = error;
    return SOCKET_ERROR;
}

quint16 peerPort(SOCKET s)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return 0;
    return ntohs(peer.sin_port);
}

void noteFailure(Socket::Failure kind, quint16 port)
{
    t_failure = Socket::ExchangeFailure{kind, port};
}

// A wait given up on its deadline or bound, which had waited since then.
void noteTimedOut(quint16 port, Clock::time_point since)
{
    noteFailure(Socket::Failure::TimedOut, port);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    t_failure.waitedMs = qint64(std::max<qint64>(waited, 0));
}

// A connect that failed with this error: a refusal is the computer's own
// answer that nothing listens on the port.
void noteConnectFailure(int error, quint16 port)
{
    noteFailure(error == ECONNREFUSED ? Socket::Failure::Refused : Socket::Failure::Unreachable, port);
}

// The thread's hook, unless a scope of the thread speaks for it.
Socket::WaitHook* activeHook()
{
    return t_waiter ? nullptr : t_hook;
}

// Whether the thread's requests have been given up (the scope's Cancel, or
// the hook's).
bool abandoned()
{
    if (t_waiter)
        return t_waiter->Cancelled();
    return t_hook && t_hook->Abandoned();
}

// Between WaitBegins and WaitEnds of the thread's hook, when there is one.
class HookedWait
{
public:
    HookedWait() : m_hook(activeHook())
    {
        if (m_hook)
            m_hook->WaitBegins();
    }
    ~HookedWait()
    {
        if (m_hook)
            m_hook->WaitEnds();
    }
    HookedWait(const HookedWait&) = delete;
    HookedWait& operator=(const HookedWait&) = delete;

    bool Sliced() const { return t_waiter || m_hook; }
    bool Poll()
    {
        if (!Sliced())
            return false;
        t_lastPoll = Clock::now();
        return t_waiter ? t_waiter->Poll() : m_hook->Poll();
    }

private:
    Socket::WaitHook* m_hook;
};

// How long until the thread's window is due its next call (0: due now).
int msUntilPollDue(Clock::time_point now)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                          t_lastPoll + std::chrono::milliseconds(kWaiterSliceMs) - now)
                          .count();
    return int(std::clamp<qint64>(left, 0, kWaiterSliceMs));
}

// The bytes the kernel still holds for the peer: not sent yet, or sent and
// not acknowledged. -1 when the kernel does not tell.
int queuedForPeer(SOCKET s)
{
    int queued = 0;
    return ::ioctl(s, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// What a wait on the socket is bounded by now.
struct SocketLook
{
    Clock::time_point deadline = Clock::time_point::max();
    // The peer took another block of what was sent, or the last of it.
    bool moved = false;
    // Some of what was sent has still to reach the peer.
    bool draining = false;
    // When the exchange last moved on (SocketState::movedOn).
    Clock::time_point movedOn;
};

// The socket's deadline, once what the peer took of a followed send queue
// since the last look has pushed it out.
SocketLook lookAtSocket(SOCKET s)
{
    SocketLook look;
    if (s == INVALID_SOCKET)
        return look;
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found == g_sockets.end())
        return look;
    SocketState& state = found->second;
    if (state.followBlock > 0) {
        // Where the kernel cannot tell, what it was handed counts as taken.
        const int queued = std::max(queuedForPeer(s), 0);
        const qint64 taken = state.handed - queued;
        if (taken > state.taken) {
            // The answer's own deadline starts once the queue is empty.
            look.moved = taken / state.followBlock != state.taken / state.followBlock || queued == 0;
            state.taken = taken;
        }
        look.draining = queued > 0;
        const auto now = Clock::now();
        auto room = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(state.followTimeoutMs));
        // A relay (a tunnel, a proxy) takes the bytes at once and passes
        // them on at the pace of the slower hops behind it: once the last
        // of the upload has left, the answer is given the time the bytes
        // took to leave on top of the timeout, for what may still be on
        // its way.
        if (state.followHandedAll && !state.answerRoomGiven && queued == 0) {
            state.answerRoomGiven = true;
            look.moved = true;
            room += now - state.followStart;
        }
        if (look.moved && state.deadline != Clock::time_point::max()) {
            state.deadline = std::max(state.deadline, now + room);
            state.movedOn = now;
        }
    }
    look.deadline = state.deadline;
    look.movedOn = state.movedOn;
    return look;
}

// Notes that a send handed bytes to the kernel: the connection has spoken,
// and a followed socket counts them.
void noteHanded(SOCKET s, ssize_t sent)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found == g_sockets.end())
        return;
    found->second.spoken = true;
    if (found->second.followBlock > 0)
        found->second.handed += sent;
}

// Whether bytes have left on the socket; one the layer did not connect is
// taken to have spoken.
bool hasSpoken(SOCKET s)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    return found == g_sockets.end() || found->second.spoken;
}

// Waits until the socket is ready for the events (none: for the time alone),
// for at most timeoutMs and never past the socket's exchange deadline; 1 when
// ready (what the socket reported in revents, when asked), else SOCKET_ERROR
// with ETIMEDOUT, ECANCELED or the poll's error. The peer taking a block of a
// followed send queue starts both bounds again.
int waitReady(SOCKET s, short events, int timeoutMs, int knownPort = -1, short* revents = nullptr)
{
    // Asked only on a failure: a receive that succeeds costs no extra call.
    const auto portForFailure = [&] { return knownPort >= 0 ? quint16(knownPort) : peerPort(s); };
    const auto bound = std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto waitEnd = Clock::now() + bound;
    HookedWait wait;
    for (bool first = true;; first = false) {
        if (abandoned()) {
            noteFailure(Socket::Failure::Cancelled, portForFailure());
            return fail(ECANCELED);
        }
        // The time is read before the socket is looked at: a thread kept
        // from running between the two must not judge a look older than
        // the time it judges by.
        auto now = Clock::now();
        const SocketLook look = lookAtSocket(s);
        if (look.moved)
            waitEnd = std::max(waitEnd, now + bound);
        const auto end = std::min(waitEnd, look.deadline);
        // A socket ready at once is no wait, and one that became ready
        // while this thread was kept from running is no failure: a bound
        // passed is judged only once a look at the socket has found nothing.
        const bool passed = !first && now >= end;
        int slice = 0;
        if (!passed) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
            slice = int(std::clamp<qint64>(left, 0, 0x7FFFFFFF));
            if (wait.Sliced())
                slice = std::min(slice, msUntilPollDue(now));
            if (look.draining)
                slice = std::min(slice, kQueueLookMs);
        }
        pollfd p{s, events, 0};
        const int ready = ::poll(&p, s == INVALID_SOCKET ? 0 : 1, slice);
        if (ready > 0) {
            if (revents)
                *revents = p.revents;
            return 1;
        }
        if (ready < 0 && errno != EINTR)
            return fail(errno);
        if (passed && ready == 0) {
            noteTimedOut(portForFailure(), end == look.deadline ? look.movedOn : waitEnd - bound);
            return fail(ETIMEDOUT);
        }
        now = Clock::now();
        if (!wait.Sliced() || msUntilPollDue(now) > 0)
            continue;
        // What became ready as the slice ran out is taken before the window
        // is called: a connection made meanwhile carries its first bytes
        // before whatever the window runs can hold the thread.
        if (s != INVALID_SOCKET && ::poll(&p, 1, 0) > 0) {
            if (revents)
                *revents = p.revents;
            return 1;
        }
        if (wait.Poll()) {
            noteFailure(Socket::Failure::Cancelled, portForFailure());
            return fail(ECANCELED);
        }
    }
}

// Bytes that keep moving never make a receive or a send wait, yet the
// thread's window must still paint and see its Cancel: once a slice has
// passed since its last call, it is called here as a wait would call it.
// False (ECANCELED) when that gave the thread's requests up.
bool keepWindowAlive(SOCKET s)
{
    if (!t_waiter && !t_hook)
        return true;
    if (msUntilPollDue(Clock::now()) > 0)
        return true;
    HookedWait wait;
    if (!wait.Poll())
        return true;
    noteFailure(Socket::Failure::Cancelled, peerPort(s));
    fail(ECANCELED);
    return false;
}

// How much of length a receive may take now, and whether the socket's
// exchange deadline has passed. Bytes that had arrived by the time a
// receive first found the deadline passed are taken all the same: this
// thread, not the peer, was late for them (a busy machine kept it from
// running). Once they are taken, no more are: a peer that keeps bytes
// coming never makes a receive wait, and would otherwise hold the exchange
// for as long as it likes.
int receivable(SOCKET s, int length, bool* late, Clock::time_point* movedOn)
{
    const auto now = Clock::now();
    const SocketLook look = lookAtSocket(s);
    *late = now >= look.deadline;
    if (!*late)
        return length;
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found == g_sockets.end())
        return length;
    SocketState& state = found->second;
    *movedOn = state.movedOn;
    if (state.lateFor != state.deadline) {
        state.lateFor = state.deadline;
        int waiting = 0;
        state.lateBytes = ::ioctl(s, FIONREAD, &waiting) == 0 ? std::max(waiting, 0) : 0;
    }
    return int(std::min<qint64>(length, state.lateBytes));
}

// Counts bytes a late receive took against what had arrived in time.
void takeLate(SOCKET s, ssize_t taken)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found != g_sockets.end() && found->second.lateFor == found->second.deadline)
        found->second.lateBytes = std::max<qint64>(found->second.lateBytes - taken, 0);
}

// Forgets what was known of the socket; whether its abortive close was set.
bool forgetSocket(SOCKET s)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found == g_sockets.end())
        return false;
    const bool abortive = found->second.abortiveSet;
    g_sockets.erase(found);
    return abortive;
}

// Whether a call's error means the connection is over (rather than a wait,
// an interruption or a shortage that passes).
bool endsConnection(int error)
{
    switch (error) {
    case ECONNRESET:
    case EPIPE:
    case ETIMEDOUT:
    case ECONNABORTED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case ENETRESET:
    case ENOTCONN:
        return true;
    default:
        return false;
    }
}

// Keeps what a receive or send met, when it is the first end of the connection.
void noteCall(SOCKET s, ssize_t result, int error)
{
    if (result == 0)
        Socket::NoteConnectionEnd(s, 0);
    else if (result < 0 && endsConnection(error))
        Socket::NoteConnectionEnd(s, error);
}

// One send call of the two parts, as if they were one buffer.
ssize_t sendParts(SOCKET s, const void* first, size_t firstLength, const void* second, size_t secondLength)
{
    if (secondLength == 0)
        return ::send(s, first, firstLength, MSG_NOSIGNAL | MSG_DONTWAIT);
    iovec parts[2] = {{const_cast<void*>(first), firstLength}, {const_cast<void*>(second), secondLength}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = firstLength == 0 ? 1 : 2;
    if (firstLength == 0)
        message.msg_iov = parts + 1;
    return ::sendmsg(s, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

Socket::WaiterScope::WaiterScope(Waiter waiter) : m_waiter(std::move(waiter)), m_outer(t_waiter)
{
    t_waiter = this;
    // A new waiter is first called a slice from now, as a new wait's would be.
    t_lastPoll = Clock::now();
}

Socket::WaiterScope::~WaiterScope()
{
    t_waiter = m_outer;
}

bool Socket::WaiterScope::Poll()
{
    // The waiter dispatches events, which may start a wait of their own; that
    // one must not call back into the waiter it runs inside.
    if (!m_cancelled && !m_inWaiter && m_waiter) {
        m_inWaiter = true;
        m_cancelled = m_waiter();
        m_inWaiter = false;
    }
    return m_cancelled;
}

quint64 Socket::ThreadTransfers()
{
    return t_transfers;
}

void Socket::SetThreadWaitHook(WaitHook* hook)
{
    t_hook = hook;
}

Socket::WaitHook* Socket::ThreadWaitHook()
{
    return t_hook;
}

bool Socket::Pause(int milliseconds)
{
    if (abandoned())
        return false;
    if (!t_waiter && !t_hook) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
        return true;
    }
    // No socket: the wait runs its whole time unless it is given up.
    const int savedError = t_lastError;
    const ExchangeFailure savedFailure = t_failure;
    const bool cancelled = waitReady(INVALID_SOCKET, 0, milliseconds, 0) < 0 && t_lastError == ECANCELED;
    if (!cancelled) {
        t_lastError = savedError;
        t_failure = savedFailure;
    }
    return !cancelled;
}

void Socket::SetExchangeTimeout(int milliseconds)
{
    g_exchangeTimeoutMs.store(milliseconds);
}

int Socket::ExchangeTimeout()
{
    return g_exchangeTimeoutMs.load();
}

Socket::OpenEndedScope::OpenEndedScope()
{
    ++t_openEnded;
}

Socket::OpenEndedScope::~OpenEndedScope()
{
    --t_openEnded;
}

bool Socket::IsOpenEnded()
{
    return t_openEnded > 0;
}

void Socket::StartExchange(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return;
    if (t_openEnded > 0) {
        // No deadline: the exchange lasts as long as its connection.
        watchConnection(s);
        return;
    }
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    SocketState& state = g_sockets[s];
    state.deadline = now + std::chrono::milliseconds(ExchangeTimeout());
    state.movedOn = now;
}

void Socket::ExtendExchange(SOCKET s)
{
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found != g_sockets.end() && found->second.deadline != Clock::time_point::max()) {
        found->second.deadline =
            std::max(found->second.deadline, now + std::chrono::milliseconds(ExchangeTimeout()));
        found->second.movedOn = now;
    }
}

int Socket::RemainingWait(SOCKET s)
{
    qint64 left = ReceiveTimeout();
    const Clock::time_point deadline = lookAtSocket(s).deadline;
    if (deadline != Clock::time_point::max())
        left = std::min<qint64>(
            left, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
    return int(std::max<qint64>(left, 1));
}

void Socket::FollowSendQueue(SOCKET s, int blockBytes)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found == g_sockets.end() || blockBytes <= 0)
        return;
    // Counted from here: what went out before is the peer's already or not.
    SocketState& state = found->second;
    state.followBlock = blockBytes;
    state.handed = std::max(queuedForPeer(s), 0);
    state.taken = 0;
    state.followTimeoutMs = ExchangeTimeout();
    state.followStart = Clock::now();
    state.followHandedAll = false;
    state.answerRoomGiven = false;
}

void Socket::FollowedSendEnds(SOCKET s)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found != g_sockets.end() && found->second.followBlock > 0)
        found->second.followHandedAll = true;
}

Socket::ExchangeFailure Socket::LastExchangeFailure()
{
    return t_failure;
}

void Socket::ClearExchangeFailure()
{
    t_failure = ExchangeFailure();
}

void Socket::SetLastExchangeFailure(ExchangeFailure failure)
{
    t_failure = failure;
}

int Socket::LastError()
{
    return t_lastError;
}

void Socket::SetReceiveTimeout(int milliseconds)
{
    g_receiveTimeoutMs.store(milliseconds);
}

int Socket::ReceiveTimeout()
{
    return g_receiveTimeoutMs.load();
}

namespace {

// The system's name service: the first IPv4 address of the name.
int askNameService(const QByteArray& name, quint32* addressNetworkOrder)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(name.constData(), nullptr, &hints, &found);
    if (result != 0)
        return result;
    if (!found)
        return EAI_NONAME;
    *addressNetworkOrder = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return 0;
}

std::atomic<Socket::NameService> g_nameService{&askNameService};

// One name being asked, shared by its worker and every lookup waiting for
// the answer. The worker holds its share for as long as it runs, so nothing
// it touches goes away under it when the lookups have given up.
struct NameQuestion
{
    explicit NameQuestion(QByteArray asked) : name(std::move(asked)) {}
    ~NameQuestion()
    {
        if (answered >= 0)
            ::close(answered);
    }
    NameQuestion(const NameQuestion&) = delete;
    NameQuestion& operator=(const NameQuestion&) = delete;

    const QByteArray name;
    const Clock::time_point asked = Clock::now();
    // Readable once the answer is in, and never read: every lookup waiting
    // for it sees it.
    const int answered = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Both under the questions' mutex.
    int result = EAI_AGAIN;
    quint32 address = 0;
};

// The names whose worker still asks. Never destroyed: a worker the name
// server keeps may end after the program's statics are gone.
std::mutex& questionsMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::unordered_map<std::string, std::shared_ptr<NameQuestion>>& questionsUnderway()
{
    static auto* underway = new std::unordered_map<std::string, std::shared_ptr<NameQuestion>>;
    return *underway;
}

void settle(const std::shared_ptr<NameQuestion>& question, int result, quint32 address)
{
    {
        std::lock_guard<std::mutex> lock(questionsMutex());
        question->result = result;
        question->address = address;
        auto& underway = questionsUnderway();
        const auto found = underway.find(question->name.toStdString());
        if (found != underway.end() && found->second == question)
            underway.erase(found);
    }
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(question->answered, &one, sizeof one);
}

// The question of the name now underway, asked afresh when none is.
std::shared_ptr<NameQuestion> ask(const QByteArray& name)
{
    const std::string key = name.toStdString();
    {
        std::lock_guard<std::mutex> lock(questionsMutex());
        const auto found = questionsUnderway().find(key);
        if (found != questionsUnderway().end())
            return found->second;
    }
    auto question = std::make_shared<NameQuestion>(name);
    if (question->answered < 0)
        return nullptr;
    // A descriptor number closed without our close may come back here; no
    // socket's deadline bounds the wait for the answer.
    forgetSocket(question->answered);
    {
        std::lock_guard<std::mutex> lock(questionsMutex());
        const auto [found, added] = questionsUnderway().try_emplace(key, question);
        if (!added)
            return found->second;
    }
    try {
        std::thread([question] {
            quint32 address = 0;
            const int result = g_nameService.load()(question->name, &address);
            settle(question, result, address);
        }).detach();
    } catch (...) {
        settle(question, EAI_SYSTEM, 0);
    }
    return question;
}

Socket::Failure lookupFailure(int result)
{
    switch (result) {
    case 0:
        return Socket::Failure::None;
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return Socket::Failure::NameNotFound;
    default:
        // EAI_AGAIN, EAI_FAIL, EAI_SYSTEM and the like: the name server was
        // not there to ask, which says nothing of the name.
        return Socket::Failure::NameServerSilent;
    }
}

} // namespace

Socket::NameService Socket::SetNameService(NameService service)
{
    return g_nameService.exchange(service ? service : &askNameService);
}

Socket::Failure Socket::LookUpIPv4(const QString& host, quint32* addressNetworkOrder, int timeoutMs)
{
    const QByteArray name = host.trimmed().toUtf8();
    if (name.isEmpty())
        return Failure::NameNotFound;
    in_addr parsed{};
    if (inet_pton(AF_INET, name.constData(), &parsed) == 1) {
        *addressNetworkOrder = parsed.s_addr;
        return Failure::None;
    }
    if (abandoned())
        return Failure::Cancelled;
    const std::shared_ptr<NameQuestion> question = ask(name);
    if (!question)
        return Failure::NameServerSilent;
    const qint64 left = std::chrono::ceil<std::chrono::milliseconds>(
                            question->asked + std::chrono::milliseconds(timeoutMs) - Clock::now())
                            .count();
    const int savedError = t_lastError;
    const ExchangeFailure savedFailure = t_failure;
    const bool answered =
        waitReady(question->answered, POLLIN, int(std::clamp<qint64>(left, 0, 0x7FFFFFFF)), 0) > 0;
    const bool cancelled = !answered && t_lastError == ECANCELED;
    t_lastError = savedError;
    t_failure = savedFailure;
    if (!answered)
        return cancelled ? Failure::Cancelled : Failure::NameServerSilent;
    std::lock_guard<std::mutex> lock(questionsMutex());
    const Failure failure = lookupFailure(question->result);
    if (failure == Failure::None)
        *addressNetworkOrder = question->address;
    return failure;
}

bool Socket::ResolveIPv4(const QString& host, quint32* addressNetworkOrder)
{
    return LookUpIPv4(host, addressNetworkOrder) == Failure::None;
}

SOCKET Socket::Connect(const QString& host, quint16 port, int timeoutMs)
{
    quint32 address = 0;
    const Failure lookup = LookUpIPv4(host, &address, timeoutMs);
    if (lookup != Failure::None) {
        t_lastError = lookup == Failure::Cancelled ? ECANCELED : EHOSTUNREACH;
        noteFailure(lookup, port);
        return INVALID_SOCKET;
    }
    return ConnectAddress(address, port, timeoutMs);
}

namespace {

// What one connect came to: the socket, or why there is none, and how many
// of its first bytes were handed to it.
struct ConnectOutcome
{
    SOCKET s = INVALID_SOCKET;
    // The connect's error where there is no socket.
    int error = 0;
    // The connect was refused or failed at once, rather than given up on.
    bool answered = false;
    qint64 handed = 0;
    // Why the first send handed nothing, when it failed for good.
    int sendError = 0;
};

// Hands the first bytes to a socket just connected: one send that never
// waits. The caller sends whatever the socket's buffer did not take.
void handFirstBytes(ConnectOutcome& outcome, const QByteArray& firstBytes)
{
    if (firstBytes.isEmpty())
        return;
    ssize_t sent = -1;
    do
        sent =
            ::send(outcome.s, firstBytes.constData(), size_t(firstBytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    if (sent > 0)
        outcome.handed = sent;
    else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        outcome.sendError = errno;
}

// Starts a connect: the socket, made or still connecting (*inProgress), or
// none and why in the outcome.
SOCKET startConnect(quint32 addressNetworkOrder, quint16 port, ConnectOutcome& outcome, bool* inProgress)
{
    *inProgress = false;
    // Non-blocking from the start and for good: every send and receive of
    // the layer waits in its own bounded, cancellable poll, so the mode is
    // never switched back and forth.
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        outcome.error = errno;
        return INVALID_SOCKET;
    }
    // A descriptor number closed without our close may come back here; no
    // old socket's deadline bounds its connect.
    forgetSocket(s);
    // Set before the first bytes can leave.
    Socket::SetNoDelay(s);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = addressNetworkOrder;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return s;
    if (errno == EINPROGRESS) {
        *inProgress = true;
        return s;
    }
    outcome.error = errno;
    outcome.answered = true;
    ::close(s);
    return INVALID_SOCKET;
}

// Whether a connect that was under way and is now writable (revents) made
// a connection; the outcome says why not.
bool connectionMade(SOCKET s, short revents, ConnectOutcome& outcome)
{
    // Writable with no error or hang-up is a connection made; only
    // otherwise is the connect's own outcome asked for.
    int error = 0;
    socklen_t length = sizeof error;
    if ((revents & (POLLERR | POLLHUP)) == 0 ||
        (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0))
        return true;
    outcome.error = error ? error : errno;
    outcome.answered = true;
    return false;
}

// Waits for a connect under way until giveUp or until stop (an eventfd, or
// -1) is readable, with nothing of the calling thread's own, so it runs on
// any thread; the socket is closed where no connection was made. The first
// bytes are not handed here: whoever runs it decides whether the request
// still stands.
ConnectOutcome finishConnect(SOCKET s, Clock::time_point giveUp, int stop)
{
    ConnectOutcome outcome;
    pollfd waits[2] = {{s, POLLOUT, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now()).count();
        const int ready = ::poll(waits, stop >= 0 ? 2 : 1, int(std::clamp<qint64>(left, 0, 0x7FFFFFFF)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (ready == 0 && left <= 0) || (ready > 0 && waits[1].revents != 0)) {
            outcome.error = ready < 0 ? errno : ready == 0 ? ETIMEDOUT : ECANCELED;
            ::close(s);
            return outcome;
        }
        if (ready > 0)
            break;
    }
    if (!connectionMade(s, waits[0].revents, outcome)) {
        ::close(s);
        return outcome;
    }
    outcome.s = s;
    return outcome;
}

// A connect finished on a thread of its own while the thread that asked for
// it waits, calling its window. Shared by both: the worker holds its share
// for as long as it runs, so nothing it touches goes away when the asking
// thread has given up.
struct ConnectErrand
{
    ConnectErrand(SOCKET connecting, Clock::time_point until, QByteArray bytes)
        : s(connecting), giveUp(until), firstBytes(std::move(bytes))
    {
    }
    ~ConnectErrand()
    {
        for (const int fd : {done, stop})
            if (fd >= 0)
                ::close(fd);
    }
    ConnectErrand(const ConnectErrand&) = delete;
    ConnectErrand& operator=(const ConnectErrand&) = delete;

    void Run()
    {
        ConnectOutcome made = finishConnect(s, giveUp, stop);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The request was given up while the connect was under way: the
            // server hears nothing of it.
            if (givenUp && made.s != INVALID_SOCKET) {
                ::close(made.s);
                made.s = INVALID_SOCKET;
            }
            if (made.s != INVALID_SOCKET)
                handFirstBytes(made, firstBytes);
            outcome = made;
            finished = true;
        }
        signal(done);
    }

    // The asking thread stops waiting: a connection made meanwhile is closed,
    // and one still under way ends now.
    void GiveUp()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            givenUp = true;
            if (finished && outcome.s != INVALID_SOCKET) {
                ::close(outcome.s);
                outcome.s = INVALID_SOCKET;
            }
        }
        signal(stop);
    }

    static void signal(int fd)
    {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }

    const SOCKET s;
    const Clock::time_point giveUp;
    const QByteArray firstBytes;
    // Readable once the worker is done; readable once the asker gave up.
    const int done = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex mutex;
    // Under the mutex.
    bool finished = false;
    bool givenUp = false;
    ConnectOutcome outcome;
};

// How much longer than the connect's own time-out the asking thread waits
// for its worker: a busy machine may run the worker late, and a connection
// it made in time is still a connection.
constexpr int kErrandGraceMs = 5000;

// The connect under way finished on a worker while this thread's wait calls
// its window; false where no worker could be started (the socket is then
// still this thread's).
bool finishOnWorker(SOCKET s, quint16 port, Clock::time_point giveUp, const QByteArray& firstBytes,
                    ConnectOutcome* outcome)
{
    auto errand = std::make_shared<ConnectErrand>(s, giveUp, firstBytes);
    if (errand->done < 0 || errand->stop < 0)
        return false;
    // A descriptor number closed without our close may come back here; no
    // socket's deadline bounds the wait for the worker.
    forgetSocket(errand->done);
    try {
        std::thread([errand] { errand->Run(); }).detach();
    } catch (...) {
        return false;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now()).count() + kErrandGraceMs;
    if (waitReady(errand->done, POLLIN, int(std::clamp<qint64>(left, 0, 0x7FFFFFFF)), port) < 0) {
        const int error = t_lastError;
        errand->GiveUp();
        *outcome = ConnectOutcome();
        outcome->error = error;
        return true;
    }
    std::lock_guard<std::mutex> lock(errand->mutex);
    *outcome = errand->outcome;
    return true;
}

// How long a connect may keep the thread's window waiting before a worker
// takes it over: a connection on the local network stands well within it,
// and a thread costs more than the wait.
constexpr int kQuickConnectMs = 10;

// One connect and its first bytes, made as the calling thread's waits are:
// the thread's window is called only once the connect has lasted until the
// window is due, and from then on the connect is finished on a worker, which
// hands the first bytes over the moment the connection stands.
ConnectOutcome connectAndHand(quint32 addressNetworkOrder, quint16 port, Clock::time_point giveUp,
                              const QByteArray& firstBytes)
{
    ConnectOutcome outcome;
    bool inProgress = false;
    const SOCKET s = startConnect(addressNetworkOrder, port, outcome, &inProgress);
    if (s == INVALID_SOCKET)
        return outcome;
    if (inProgress) {
        // Most connects stand within moments: those need no worker. The wait
        // here ends when the window is due (or at once where there is none
        // to call: then the whole connect waits here).
        const bool sliced = t_waiter || activeHook();
        const auto now = Clock::now();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - now).count();
        const qint64 untilWindow = std::max<qint64>(msUntilPollDue(now), kQuickConnectMs);
        const int firstWait =
            int(std::clamp<qint64>(sliced ? std::min<qint64>(left, untilWindow) : left, 0, 0x7FFFFFFF));
        pollfd p{s, POLLOUT, 0};
        int ready = 0;
        do
            ready = ::poll(&p, 1, firstWait);
        while (ready < 0 && errno == EINTR);
        if (ready > 0) {
            if (!connectionMade(s, p.revents, outcome)) {
                ::close(s);
                return outcome;
            }
        } else if (ready < 0 || !sliced) {
            outcome.error = ready < 0 ? errno : ETIMEDOUT;
            ::close(s);
            return outcome;
        } else if (!finishOnWorker(s, port, giveUp, firstBytes, &outcome)) {
            // No worker: the connect is waited for as the thread's waits
            // are, its window kept painting and its Cancel in reach.
            const int bound = int(std::clamp<qint64>(
                std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now()).count(), 0, 0x7FFFFFFF));
            if (waitReady(s, POLLOUT, bound, port, &p.revents) < 0) {
                outcome.error = t_lastError;
                ::close(s);
                return outcome;
            }
            if (!connectionMade(s, p.revents, outcome)) {
                ::close(s);
                return outcome;
            }
        } else {
            return outcome;
        }
    }
    outcome.s = s;
    handFirstBytes(outcome, firstBytes);
    return outcome;
}

} // namespace

SOCKET Socket::ConnectAddress(quint32 addressNetworkOrder, quint16 port, int timeoutMs,
                              const QByteArray& firstBytes, qint64* handed)
{
    if (handed)
        *handed = 0;
    // A request given up must not reach the server: a connect that
    // succeeds at once would otherwise carry it there before any wait
    // could stop it.
    if (abandoned()) {
        t_lastError = ECANCELED;
        noteFailure(Failure::Cancelled, port);
        return INVALID_SOCKET;
    }
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // A wait that calls the thread's window may find the connection made
    // only once a call of the window returns, seconds later for all it
    // knows: all that time the connection would sit silent, and a server
    // may end a client that asks nothing for that long. So a connect that
    // outlasts the first moments is finished on a worker, which hands the
    // first bytes over the moment the connection stands, while this thread
    // waits for it.
    const ConnectOutcome outcome = connectAndHand(addressNetworkOrder, port, giveUp, firstBytes);
    if (outcome.s == INVALID_SOCKET) {
        t_lastError = outcome.error;
        if (outcome.error == ECANCELED)
            noteFailure(Failure::Cancelled, port);
        else if (outcome.answered)
            noteConnectFailure(outcome.error, port);
        else if (outcome.error == ETIMEDOUT)
            noteFailure(Failure::Unreachable, port);
        return INVALID_SOCKET;
    }
    const SOCKET s = outcome.s;
    {
        std::lock_guard<std::mutex> lock(g_deadlineMutex);
        // A descriptor number closed without our close may come back here;
        // it starts without the old socket's deadline.
        g_sockets[s] = SocketState();
    }
    // The first bytes count as this thread's send, wherever they were handed.
    if (outcome.handed > 0) {
        noteHanded(s, outcome.handed);
        ++t_transfers;
    }
    if (outcome.sendError != 0)
        noteCall(s, -1, outcome.sendError);
    if (handed)
        *handed = outcome.handed;
    // An attempt that failed before this one no longer explains anything.
    t_failure = ExchangeFailure();
    return s;
}

bool Socket::SetNoDelay(SOCKET s)
{
    int on = 1;
    return setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

int Socket::Send(SOCKET s, const void* data, int length)
{
    return SendParts(s, data, length, nullptr, 0);
}

int Socket::SendParts(SOCKET s, const void* first, int firstLength, const void* second, int secondLength)
{
    if (firstLength < 0 || secondLength < 0)
        return fail(EINVAL);
    // A peer that stops reading fills the buffers; the send then waits no
    // longer than a receive would.
    // Room in the send buffer is used at once; only a full one is waited on.
    for (;;) {
        if (abandoned()) {
            noteFailure(Failure::Cancelled, peerPort(s));
            return fail(ECANCELED);
        }
        // A connection just made carries its first bytes before the window
        // is called: what the window runs may hold the thread for seconds,
        // and the connection would sit silent all that time, long enough
        // for the server to end it as a client that never asked; a server
        // silent about the request would then be told as one that ended it.
        if (hasSpoken(s) && !keepWindowAlive(s))
            return SOCKET_ERROR;
        const ssize_t sent = sendParts(s, first, size_t(firstLength), second, size_t(secondLength));
        if (sent >= 0) {
            t_transfers += sent > 0;
            if (sent > 0)
                noteHanded(s, sent);
            return int(sent);
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            noteCall(s, -1, error);
            return fail(error);
        }
        if (waitReady(s, POLLOUT, waitBound()) < 0)
            return SOCKET_ERROR;
    }
}

bool Socket::SendAll(SOCKET s, const void* data, qint64 length)
{
    return SendAllParts(s, data, length, nullptr, 0);
}

bool Socket::SendAllParts(SOCKET s, const void* first, qint64 firstLength, const void* second, qint64 secondLength)
{
    const char* head = static_cast<const char*>(first);
    const char* tail = static_cast<const char*>(second);
    while (firstLength > 0 || secondLength > 0) {
        const int headPiece = int(std::min<qint64>(firstLength, 1 << 30));
        const int tailPiece = int(std::min<qint64>(secondLength, (1 << 30) - headPiece));
        const int sent = SendParts(s, head, headPiece, tail, tailPiece);
        if (sent <= 0)
            return false;
        const int fromHead = std::min(sent, headPiece);
        head += fromHead;
        firstLength -= fromHead;
        tail += sent - fromHead;
        secondLength -= sent - fromHead;
    }
    return true;
}

int Socket::Recv(SOCKET s, void* buffer, int length)
{
    if (length < 0)
        return fail(EINVAL);
    // Bytes already here are taken at once: a wait that would return at once
    // costs a system call per receive, which a streaming download feels. Only
    // a receive that would block waits, so every deadline still bounds the
    // waiting exactly as before; a cancelled scope receives nothing more.
    for (;;) {
        if (abandoned()) {
            noteFailure(Failure::Cancelled, peerPort(s));
            return fail(ECANCELED);
        }
        if (!keepWindowAlive(s))
            return SOCKET_ERROR;
        bool late = false;
        Clock::time_point movedOn;
        const int wanted = receivable(s, length, &late, &movedOn);
        if (late && wanted == 0) {
            // The peer's end, when it is already here, is what it did; it
            // cannot go on past the deadline the way bytes could.
            char next = 0;
            const ssize_t ended = ::recv(s, &next, 1, MSG_PEEK | MSG_DONTWAIT);
            if (ended == 0 || (ended < 0 && endsConnection(errno))) {
                const int error = ended < 0 ? errno : 0;
                noteCall(s, ended, error);
                return ended == 0 ? 0 : fail(error);
            }
            noteTimedOut(peerPort(s), movedOn);
            return fail(ETIMEDOUT);
        }
        const ssize_t got = ::recv(s, buffer, size_t(wanted), MSG_DONTWAIT);
        if (got >= 0) {
            if (late)
                takeLate(s, got);
            t_transfers += got > 0;
            if (wanted > 0)
                noteCall(s, got, 0);
            return int(got);
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            noteCall(s, -1, error);
            return fail(error);
        }
        if (waitReady(s, POLLIN, waitBound()) < 0)
            return SOCKET_ERROR;
    }
}

int Socket::Peek(SOCKET s, void* buffer, int length)
{
    if (length <= 0)
        return fail(EINVAL);
    // The low-water mark makes the wait end only once the whole length is
    // there (or the peer closed), instead of at every piece of it.
    int lowWater = 1;
    socklen_t size = sizeof lowWater;
    ::getsockopt(s, SOL_SOCKET, SO_RCVLOWAT, &lowWater, &size);
    ::setsockopt(s, SOL_SOCKET, SO_RCVLOWAT, &length, sizeof length);
    int result = SOCKET_ERROR;
    for (;;) {
        if (abandoned()) {
            noteFailure(Failure::Cancelled, peerPort(s));
            result = fail(ECANCELED);
            break;
        }
        if (!keepWindowAlive(s))
            break;
        // What is here is looked at before any deadline is judged (by the
        // wait): nothing is taken, so a peer that never pauses gains nothing.
        const ssize_t got = ::recv(s, buffer, size_t(length), MSG_PEEK | MSG_DONTWAIT);
        if (got >= length || got == 0) {
            noteCall(s, got, 0);
            result = int(got);
            break;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            noteCall(s, -1, error);
            result = fail(error);
            break;
        }
        // A part of the length is there: the peer may still close after it,
        // which the wait reports as readable too.
        if (got > 0) {
            pollfd p{s, POLLRDHUP, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                result = int(got);
                break;
            }
        }
        if (waitReady(s, POLLIN | POLLRDHUP, waitBound()) < 0)
            break;
    }
    ::setsockopt(s, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater);
    return result;
}

void Socket::HardClose(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return;
    if (!forgetSocket(s)) {
        linger abortive{1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    ::close(s);
}

bool Socket::PeerEnded(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return false;
    // The peer's close reads as the end of the stream and its reset as
    // ECONNRESET. A connection the network lost fails with an error of its
    // own, which says nothing of what the peer did; bytes still unread say
    // nothing either. The first end met decides: once the kernel has
    // reported that it gave the connection up, later reads find it closed.
    int endError = 0;
    if (!FirstConnectionEnd(s, &endError)) {
        char next = 0;
        const ssize_t got = ::recv(s, &next, 1, MSG_PEEK | MSG_DONTWAIT);
        const int error = got < 0 ? errno : 0;
        noteCall(s, got, error);
        if (got > 0 || (got < 0 && !endsConnection(error)))
            return false;
        endError = error;
    }
    return endError == 0 || endError == ECONNRESET || endError == EPIPE;
}

void Socket::NoteConnectionEnd(SOCKET s, int error)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found == g_sockets.end() || found->second.ended)
        return;
    found->second.ended = true;
    found->second.endError = error;
}

bool Socket::FirstConnectionEnd(SOCKET s, int* error)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found == g_sockets.end() || !found->second.ended)
        return false;
    if (error)
        *error = found->second.endError;
    return true;
}

bool Socket::SetAbortiveClose(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return false;
    linger abortive{1, 0};
    if (setsockopt(s, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) != 0)
        return false;
    // Noted only for the layer's own sockets, which its HardClose closes.
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    const auto found = g_sockets.find(s);
    if (found != g_sockets.end())
        found->second.abortiveSet = true;
    return true;
}
