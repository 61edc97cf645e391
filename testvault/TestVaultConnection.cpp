#include "testvault/TestVaultConnection.h"

#include "testvault/TestVaultError.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Blocking calls wake this often to notice that the server is stopping.
constexpr int kSliceMs = 50;
} // namespace

TestVaultConnection::TestVaultConnection(int socket, TestVaultFault fault, const std::atomic<bool>& stopping,
                                         int idleTimeoutMs)
    : m_socket(socket), m_fault(std::move(fault)), m_stopping(stopping), m_idleTimeoutMs(idleTimeoutMs)
{
}

TestVaultConnection::~TestVaultConnection() = default;

void TestVaultConnection::ApplyAcceptFault()
{
    if (m_fault.kind == TestVaultFault::CloseAtOnce)
        throw TestVaultClosed("closed at once by fault");
}

bool TestVaultConnection::waitReadable(int timeoutMs)
{
    int waited = 0;
    while (!m_stopping.load()) {
        pollfd p{m_socket, POLLIN, 0};
        const int r = ::poll(&p, 1, kSliceMs);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return true; // let the receive report the error
        waited += kSliceMs;
        if (timeoutMs >= 0 && waited >= timeoutMs)
            return false;
    }
    return false;
}

void TestVaultConnection::Take(char* out, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        qint64 want = count - done;
        if (m_fault.kind == TestVaultFault::CloseAfterBytes) {
            const qint64 allowed = m_fault.count - m_receivedCount;
            if (allowed <= 0)
                throw TestVaultClosed("closed after " + std::to_string(m_fault.count) + " bytes by fault");
            want = qMin(want, allowed);
        }
        if (!waitReadable(m_idleTimeoutMs))
            throw TestVaultClosed(m_stopping.load() ? "server stopping" : "client silent too long");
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
    if (m_fault.kind == TestVaultFault::CloseAfterBytes && m_receivedCount >= m_fault.count)
        throw TestVaultClosed("closed after " + std::to_string(m_fault.count) + " bytes by fault");
}

void TestVaultConnection::sendAll(const char* data, qint64 length)
{
    bool cut = false;
    if (m_fault.kind == TestVaultFault::CloseAfterSent && m_sentCount + length > m_fault.count) {
        length = qMax<qint64>(0, m_fault.count - m_sentCount);
        cut = true;
    }
    qint64 done = 0;
    while (done < length) {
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
    while (!m_stopping.load()) {
        if (ms > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? qMin(ms, kSliceMs) : kSliceMs));
    }
    throw TestVaultClosed("server stopping");
}

void TestVaultConnection::Reply(const QByteArray& bytes)
{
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
        sendAll(bytes.constData(), qMin<qint64>(m_fault.count, bytes.size()));
        throw TestVaultClosed("reply truncated by fault");
    case TestVaultFault::Stall:
        holdUntilStopped(m_fault.delayMs);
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
            limit = qMin(m_fault.count, size);
            break;
        case TestVaultFault::Stall:
            holdUntilStopped(m_fault.delayMs);
            break;
        default:
            break;
        }
    }
    constexpr qint64 kPiece = 256 * 1024;
    QByteArray piece(qsizetype(qMin(kPiece, qMax<qint64>(limit, 1))), Qt::Uninitialized);
    for (qint64 offset = 0; offset < limit;) {
        const qint64 count = qMin<qint64>(piece.size(), limit - offset);
        fill(piece.data(), offset, count);
        sendAll(piece.constData(), count);
        offset += count;
    }
    if (limit < size)
        throw TestVaultClosed("reply truncated by fault");
}

void TestVaultConnection::WaitForPeerClose(int timeoutMs)
{
    char sink[4096];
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
        if (out.size() + n > maximum)
            throw TestVaultError("object image larger than " + std::to_string(maximum) + " bytes");
        out.append(chunk, n);
        if (m_recording)
            m_received.append(chunk, n);
        m_receivedCount += n;
    }
    return out;
}

void TestVaultConnection::PrepareClose(bool endedByFault)
{
    if (!endedByFault || !m_fault.reset)
        return;
    linger abortive{1, 0};
    ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}
