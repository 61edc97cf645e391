/*
 * Receives, sends and waits for one accepted connection over a raw POSIX socket, with the test
 * fault applied along the way. Take reads exact byte counts through waitReadable, which polls the
 * socket and the idle watch's eventfd in 50 ms slices, so it notices a stopping server or a
 * request to give way. throwIfCutShort then turns those endings into TestVaultClosed. Reply and
 * ReplyStream count replies and, at the fault's reply index, replace, cut, stall or hold that
 * reply before sendAll. m_receivedCount and m_replyDone decide which stage each wait reports.
 */
#include "testvault/TestVaultConnection.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultGate.h"

#include <QtEndian>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Blocking calls wake this often to notice that the server is stopping.
constexpr int kSliceMs = 50;
// A request on its way is looked for this often: a poll would not wait
// while part of it is there already.
constexpr int kUnreadSliceMs = 5;
// How long a client that has begun its request may pause before the rest:
// as long as a client's own receive waits. A busy machine may hold a client
// back for seconds between the parts of one request, and only the client's
// deadlines, which the tests look at, may end that exchange.
constexpr int kInsideRequestMs = 600000;
} // namespace

// A nonblocking eventfd; if creation fails m_wake stays negative, poll ignores that entry, and a
// request to give way is only seen at the next 50 ms slice.
TestVaultIdleWatch::TestVaultIdleWatch() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

TestVaultIdleWatch::~TestVaultIdleWatch()
{
    if (m_wake >= 0)
        ::close(m_wake);
}

void TestVaultIdleWatch::Ask()
{
    // Set before the write so the wait woken by it already sees the request.
    yield = true;
    const quint64 one = 1;
    if (m_wake >= 0) {
        // Each Ask adds 1 to the eventfd counter; several Asks before one read are cleared by that
        // single read.
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    }
}

TestVaultConnection::TestVaultConnection(int socket, TestVaultFault fault, const std::atomic<bool>& stopping,
                                         int idleTimeoutMs, std::shared_ptr<TestVaultIdleWatch> watch)
    : m_socket(socket), m_fault(std::move(fault)), m_stopping(stopping), m_idleTimeoutMs(idleTimeoutMs),
      m_watch(std::move(watch))
{
}

TestVaultConnection::~TestVaultConnection() = default;

quint32 TestVaultConnection::PeerAddress() const
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // Non-IPv4 peers and failed lookups both give 0.
    if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return 0;
    return peer.sin_addr.s_addr;
}

void TestVaultConnection::ApplyAcceptFault()
{
    if (m_fault.kind == TestVaultFault::CloseAtOnce)
        throw TestVaultClosed("closed at once by fault");
}

bool TestVaultConnection::waitReadable(int timeoutMs)
{
    // Bytes already here are no wait at all.
    pollfd now{m_socket, POLLIN, 0};
    // A zero-timeout poll; an error result of -1 also counts as readable, so the following recv
    // reports the error.
    if (::poll(&now, 1, 0) != 0)
        return true;
    // Example: no byte yet gives BeforeRequest; 4 bytes of a request taken gives InsideExchange;
    // after WaitForPeerClose gives AfterReply.
    const int stage = m_replyDone            ? TestVaultIdleWatch::AfterReply
                      : m_receivedCount == 0 ? TestVaultIdleWatch::BeforeRequest
                                             : TestVaultIdleWatch::InsideExchange;
    if (m_watch) {
        m_watch->stage = stage;
        // Steady-clock milliseconds, so the server must compare against the same clock.
        m_watch->waitingSinceMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count();
    }
    const auto started = std::chrono::steady_clock::now();
    bool readable = false;
    while (!m_stopping.load()) {
        // Without a watch the second entry is -1, which poll skips.
        pollfd p[2] = {{m_socket, POLLIN, 0}, {m_watch ? m_watch->WakeDescriptor() : -1, POLLIN, 0}};
        const int r = ::poll(p, 2, kSliceMs);
        // An error is readable too: the receive then reports it.
        if ((r > 0 && p[0].revents != 0) || (r < 0 && errno != EINTR)) {
            readable = true;
            break;
        }
        if (p[1].revents != 0) {
            quint64 count = 0;
            // Draining the counter keeps the next poll from returning at once on the same wake.
            [[maybe_unused]] const auto taken = ::read(p[1].fd, &count, sizeof count);
        }
        // Asked for the place: given only between two exchanges. A client
        // in the middle of its request is never cut off for another.
        if (m_watch && m_watch->yield.load()) {
            if (stage != TestVaultIdleWatch::InsideExchange) {
                m_gaveWay = true;
                break;
            }
            // Declined: clearing yield answers the server, which may then ask again later.
            m_watch->yield = false;
        }
        // A negative timeout never expires, so only a stop, a give-way or data ends the wait.
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(timeoutMs))
            break;
    }
    // Reset after every wait, so the server reads -1 while this connection is working.
    if (m_watch) {
        m_watch->waitingSinceMs = -1;
        m_watch->yield = false;
    }
    return readable;
}

void TestVaultConnection::throwIfCutShort() const
{
    if (m_stopping.load())
        throw TestVaultClosed("server stopping");
    if (m_gaveWay)
        throw TestVaultClosed("idle, ended for a waiting client");
}

void TestVaultConnection::Take(char* out, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        qint64 want = count - done;
        if (m_fault.kind == TestVaultFault::CloseAfterBytes) {
            // Example: fault count 10, 7 received, Take(4): the first recv asks for 3; once they
            // arrive the next pass finds 0 allowed and throws, so the read never completes.
            const qint64 allowed = m_fault.count - m_receivedCount;
            if (allowed <= 0)
                throw TestVaultClosed("closed after " + std::to_string(m_fault.count) + " bytes by fault");
            want = qMin(want, allowed);
        }
        // Checked before waiting, so an oversized request fails without reading the excess.
        if (m_limit >= 0 && m_receivedCount + want > m_limit)
            throw TestVaultError("more than " + std::to_string(m_limit) + " bytes from a client not logged in");
        const bool insideRequest = m_receivedCount > 0 && !m_replyDone;
        // Mid-request waits last at least kInsideRequestMs; a larger idle timeout is kept as it
        // is.
        if (!waitReadable(insideRequest ? std::max(m_idleTimeoutMs, kInsideRequestMs) : m_idleTimeoutMs)) {
            // A stop or give-way is reported as itself rather than as silence.
            throwIfCutShort();
            throw TestVaultClosed("client silent too long");
        }
        const ssize_t n = ::recv(m_socket, out + done, size_t(want), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw TestVaultClosed("receive failed: errno " + std::to_string(errno));
        if (n == 0)
            throw TestVaultClosed("client closed after " + std::to_string(m_receivedCount) + " bytes");
        if (m_recording)
            m_received.append(out + done, n);
        m_receivedCount += n;
        done += n;
    }
    // A read that ends exactly at the fault count also throws, so that request is never handled.
    if (m_fault.kind == TestVaultFault::CloseAfterBytes && m_receivedCount >= m_fault.count)
        throw TestVaultClosed("closed after " + std::to_string(m_fault.count) + " bytes by fault");
}

void TestVaultConnection::sendAll(const char* data, qint64 length)
{
    bool cut = false;
    // Example: count 100, 80 already sent, a 30-byte reply: 20 bytes go out, then the close is
    // thrown.
    if (m_fault.kind == TestVaultFault::CloseAfterSent && m_sentCount + length > m_fault.count) {
        length = qMax<qint64>(0, m_fault.count - m_sentCount);
        cut = true;
    }
    qint64 done = 0;
    while (done < length) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error rather than SIGPIPE.
        const ssize_t n = ::send(m_socket, data + done, size_t(length - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TestVaultClosed("send failed: errno " + std::to_string(errno));
        if (m_recording)
            m_sent.append(data + done, n);
        m_sentCount += n;
        done += n;
    }
    if (cut)
        throw TestVaultClosed("closed after sending " + std::to_string(m_fault.count) + " bytes by fault");
}

void TestVaultConnection::holdUntilStopped(int ms)
{
    const auto start = std::chrono::steady_clock::now();
    // ms 0 waits until the server stops; a positive ms returns normally once it has passed. Only
    // stopping throws.
    while (!m_stopping.load()) {
        if (ms > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? qMin(ms, kSliceMs) : kSliceMs));
    }
    throw TestVaultClosed("server stopping");
}

void TestVaultConnection::holdAtGate()
{
    // A fault that names its own gate waits there; otherwise at the
    // server's gate, and without one until the server stops.
    TestVaultGate* gate = m_fault.gate ? m_fault.gate.get() : m_gate;
    // Hold returning false means the server stopped before the gate opened.
    if (!gate)
        holdUntilStopped(0);
    else if (!gate->Hold(m_stopping))
        throw TestVaultClosed("server stopping");
}

bool TestVaultConnection::waitUnread(qint64 count)
{
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        int unread = 0;
        // FIONREAD gives the bytes queued but not yet read.
        if (::ioctl(m_socket, FIONREAD, &unread) == 0 && unread >= count)
            return true;
        if (m_stopping.load())
            throw TestVaultClosed("server stopping");
        pollfd p{m_socket, POLLRDHUP, 0};
        // POLLRDHUP or a hang-up means the rest of the request will never come.
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return false;
        // A request slower than the idle time gives false, and AwaitRequest then sends the reply
        // without holding.
        if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(m_idleTimeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kUnreadSliceMs));
    }
}

void TestVaultConnection::AwaitRequest()
{
    // m_replies counts replies already begun, so it equals the index of the reply that answers the
    // request now arriving.
    if (m_fault.kind != TestVaultFault::HoldUnread || m_replies != m_fault.reply)
        return;
    // A block is its length word and as many bytes after it.
    char head[4];
    // MSG_PEEK leaves the length word queued for Take to read.
    if (!waitUnread(sizeof head) || ::recv(m_socket, head, sizeof head, MSG_PEEK) != qint64(sizeof head))
        return;
    // Example: a length word of 12 waits for 16 unread bytes; a negative length skips the hold.
    const qint32 length = qFromLittleEndian<qint32>(head);
    if (length >= 0 && waitUnread(qint64(sizeof head) + length))
        holdAtGate();
}

void TestVaultConnection::Reply(const QByteArray& bytes)
{
    // Counted before the fault acts, so a fault that throws still uses up its index.
    const int index = m_replies++;
    if (index != m_fault.reply) {
        sendAll(bytes.constData(), bytes.size());
        return;
    }
    switch (m_fault.kind) {
    case TestVaultFault::SendInstead:
        sendAll(m_fault.bytes.constData(), m_fault.bytes.size());
        throw TestVaultClosed("sent the given bytes in place of the reply");
    case TestVaultFault::TruncateReply:
        // A count at or above the reply size sends the whole reply but still closes.
        sendAll(bytes.constData(), qMin<qint64>(m_fault.count, bytes.size()));
        throw TestVaultClosed("reply truncated by fault");
    case TestVaultFault::Stall:
        holdUntilStopped(m_fault.delayMs);
        // Stall and Hold only delay: the full reply follows.
        break;
    case TestVaultFault::Hold:
        holdAtGate();
        break;
    default:
        break;
    }
    sendAll(bytes.constData(), bytes.size());
}

void TestVaultConnection::ReplyStream(qint64 size, const Fill& fill)
{
    const int index = m_replies++;
    qint64 limit = size;
    if (index == m_fault.reply) {
        switch (m_fault.kind) {
        case TestVaultFault::SendInstead:
            sendAll(m_fault.bytes.constData(), m_fault.bytes.size());
            throw TestVaultClosed("sent the given bytes in place of the reply");
        case TestVaultFault::TruncateReply:
            // Unlike Reply, a count at or above size sends everything and does not close.
            limit = qMin(m_fault.count, size);
            break;
        case TestVaultFault::Stall:
            holdUntilStopped(m_fault.delayMs);
            break;
        case TestVaultFault::Hold:
            holdAtGate();
            break;
        default:
            break;
        }
    }
    constexpr qint64 kPiece = 256 * 1024;
    // One buffer of at most 256 KiB, at least 1 byte; a 600 KiB reply goes out as 256, 256 and 88
    // KiB.
    QByteArray piece(qsizetype(qMin(kPiece, qMax<qint64>(limit, 1))), Qt::Uninitialized);
    for (qint64 offset = 0; offset < limit;) {
        const qint64 count = qMin<qint64>(piece.size(), limit - offset);
        // fill receives the offset within the whole reply, not within the piece.
        fill(piece.data(), offset, count);
        sendAll(piece.constData(), count);
        offset += count;
    }
    if (limit < size)
        throw TestVaultClosed("reply truncated by fault");
}

void TestVaultConnection::WaitForPeerClose(int timeoutMs)
{
    // From here every wait reports AfterReply, and later Take waits do not use the mid-request
    // minimum.
    m_replyDone = true;
    char sink[4096];
    // Ends on close, error, timeout, stop or give-way alike; nothing is thrown.
    while (waitReadable(timeoutMs)) {
        const ssize_t n = ::recv(m_socket, sink, sizeof sink, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // Whatever the client still sends is drained, never kept: a client
        // that streams for hours after its reply must not fill the server.
        m_receivedCount += n;
    }
}

QByteArray TestVaultConnection::TakeAvailable(int quietMs, qint64 maximum)
{
    QByteArray out;
    char chunk[4096];
    while (waitReadable(quietMs)) {
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Checked before appending, so the image never exceeds either the maximum or the receive
        // limit.
        if (out.size() + n > maximum || (m_limit >= 0 && m_receivedCount + n > m_limit))
            throw TestVaultError("object image larger than " + std::to_string(maximum) + " bytes");
        out.append(chunk, n);
        if (m_recording)
            m_received.append(chunk, n);
        m_receivedCount += n;
    }
    // Only a quiet client ends the image; a wait cut short leaves it unfinished.
    throwIfCutShort();
    return out;
}

void TestVaultConnection::PrepareClose(bool endedByFault)
{
    // Only a connection ended by its fault, and only when the fault asks for a reset.
    if (!endedByFault || !m_fault.reset)
        return;
    // Linger on with zero time makes the coming close send a reset instead of a normal shutdown.
    linger abortive{1, 0};
    ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}
