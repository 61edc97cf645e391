#pragma once
// A relay on loopback between a client and a server, as a tunnel or a
// forwarding proxy is: it takes what the client sends at the pace of a slow
// hop and keeps it in a buffer of its own, so the client's computer counts
// it as delivered before the server has any of it, and passes it on as far
// as the test lets it; the server's bytes go back as they come. It serves
// one connection at a time, each on a connection of its own to the server.

#include "support/LoopbackPeer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

class ThrottlingRelay
{
public:
    using Clock = std::chrono::steady_clock;

    // Relays to the server's port on loopback, taking the client's bytes at
    // bytesPerSecond (0: as fast as they come).
    ThrottlingRelay(quint16 serverPort, qint64 bytesPerSecond)
        : m_serverPort(serverPort), m_rate(bytesPerSecond), m_peer([this](int client, int) { relay(client); })
    {
        // A small receive window of real segments, so that what the relay has
        // not taken stays with the client instead of in the relay's kernel:
        // the relay, not the kernel, sets the pace at which the bytes leave.
        const int window = kPiece;
        ::setsockopt(m_peer.Listener(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        const int segment = 1460;
        ::setsockopt(m_peer.Listener(), IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    }

    ~ThrottlingRelay() { m_stop = true; }

    ThrottlingRelay(const ThrottlingRelay&) = delete;
    ThrottlingRelay& operator=(const ThrottlingRelay&) = delete;

    quint16 Port() const { return m_peer.Port(); }

    // From now on the client's bytes are taken and kept, and none go on to
    // the server until Release.
    void Hold() { m_held = true; }
    void Release() { m_held = false; }

    // Waits until the relay has taken count bytes of the client's in all;
    // when it took the last of them, or nothing when it did not within a
    // minute (a bound for a client that never sends them, not a pace).
    std::optional<Clock::time_point> WaitForTaken(qint64 count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_taken >= count; }))
            return std::nullopt;
        return m_lastTaken;
    }

    // The longest the relay's own thread was kept from running (between two
    // of its turns, each at most a short poll apart) while it relayed.
    Clock::duration LongestStill()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_longestStill;
    }

private:
    static constexpr int kPiece = 16384;

    // What the pace lets the relay take now, of a connection that began at start.
    qint64 allowance(Clock::time_point start, qint64 takenHere) const
    {
        if (m_rate <= 0)
            return kPiece;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        return std::min<qint64>(kPiece, m_rate * elapsed.count() / 1000000 - takenHere);
    }

    // Sends what the socket takes now; false when the connection failed.
    static bool pass(int fd, QByteArray& bytes)
    {
        const ssize_t sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0)
            bytes.remove(0, sent);
        return sent >= 0 || errno == EAGAIN;
    }

    // The client's connection, relayed on one of the relay's own to the server.
    void relay(int client)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(m_serverPort);
        if (::connect(server, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
            pump(client, server);
        ::close(server);
    }

    // Moves what one side has sent and the other may have, until both sides
    // have closed, either fails, or the relay stops.
    void pump(int client, int server)
    {
        const Clock::time_point start = Clock::now();
        QByteArray toServer;
        QByteArray toClient;
        qint64 takenHere = 0;
        bool clientDone = false;
        bool serverDone = false;
        bool serverShut = false;
        char buffer[kPiece];
        Clock::time_point lastTurn = start;
        while (!m_stop) {
            {
                const Clock::time_point now = Clock::now();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_longestStill = std::max(m_longestStill, now - lastTurn);
                lastTurn = now;
            }
            const qint64 may = allowance(start, takenHere);
            pollfd p[2] = {{client, 0, 0}, {server, 0, 0}};
            if (!clientDone && may > 0)
                p[0].events |= POLLIN;
            if (!toClient.isEmpty())
                p[0].events |= POLLOUT;
            if (!serverDone)
                p[1].events |= POLLIN;
            if (!toServer.isEmpty() && !m_held)
                p[1].events |= POLLOUT;
            // Short, so that a release, the pace and the stop are seen soon.
            if (::poll(p, 2, 10) < 0 && errno != EINTR)
                return;
            if ((p[0].revents & POLLIN) != 0) {
                const ssize_t got = ::recv(client, buffer, size_t(may), MSG_DONTWAIT);
                if (got < 0 && errno != EAGAIN)
                    return;
                clientDone = got == 0;
                if (got > 0) {
                    toServer.append(buffer, got);
                    takenHere += got;
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_taken += got;
                    m_lastTaken = Clock::now();
                    m_changed.notify_all();
                }
            }
            if ((p[1].revents & POLLIN) != 0) {
                const ssize_t got = ::recv(server, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got < 0 && errno != EAGAIN)
                    return;
                serverDone = got == 0;
                if (got > 0)
                    toClient.append(buffer, got);
            }
            if ((p[1].revents & POLLOUT) != 0 && !m_held && !pass(server, toServer))
                return;
            if ((p[0].revents & POLLOUT) != 0 && !pass(client, toClient))
                return;
            if (clientDone && toServer.isEmpty() && !serverShut) {
                ::shutdown(server, SHUT_WR);
                serverShut = true;
            }
            if (serverDone && toClient.isEmpty())
                return;
        }
    }

    quint16 m_serverPort;
    qint64 m_rate;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_taken = 0;
    Clock::time_point m_lastTaken;
    Clock::duration m_longestStill{};
    // Last: its thread starts at once and runs the relay on what is above.
    LoopbackPeer m_peer;
};
