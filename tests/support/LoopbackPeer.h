#pragma once
// A small scripted TCP peer on loopback: it accepts connections one after the
// other and runs a script on each, so a test can check the client's bytes and
// answer them exactly as the protocol's layouts say, including wrong answers.

#include <QByteArray>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace peer {

// Exactly count bytes, or fewer when the client closed or went quiet for 5 s.
inline QByteArray Receive(int fd, int count)
{
    QByteArray bytes;
    while (bytes.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, size_t(std::min<qsizetype>(count - bytes.size(), sizeof buffer)), 0);
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

// A length word and the block behind it, the word included.
inline QByteArray ReceiveBlock(int fd)
{
    const QByteArray head = Receive(fd, 4);
    if (head.size() < 4)
        return head;
    return head + Receive(fd, qFromLittleEndian<qint32>(head.constData()));
}

// Everything until the client closes (or resets) the connection.
inline QByteArray ReceiveRest(int fd)
{
    return Receive(fd, 1 << 20);
}

// Whether every byte went out before the connection failed.
inline bool Send(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

inline void SendHex(int fd, const char* hex)
{
    Send(fd, QByteArray::fromHex(hex));
}

// A port on loopback where nothing listens.
inline quint16 DeadPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket stays bound, never listening, for the rest of the run: a
    // connect to its port is refused, and no other test's server (nor a
    // client's own port) can take the port meanwhile, as it could once a
    // closed socket had let it go.
    return ntohs(address.sin_port);
}

} // namespace peer

class LoopbackPeer
{
public:
    // The script gets the accepted socket and the connection's number (0, 1, ...).
    using Script = std::function<void(int fd, int index)>;

    explicit LoopbackPeer(Script script) : m_script(std::move(script))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~LoopbackPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    quint16 Port() const { return m_port; }
    // Options set here before the client connects hold for its connection.
    int Listener() const { return m_listener; }
    int Accepted() const { return m_accepted.load(); }

    // Waits until the scripts of count connections have finished.
    bool WaitHandled(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_done.wait_for(lock, std::chrono::seconds(20), [&] { return m_handled >= count; });
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            const int index = m_accepted++;
            m_script(fd, index);
            ::close(fd);
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_handled;
            m_done.notify_all();
        }
    }

    Script m_script;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_handled = 0;
    std::thread m_thread;
};
