#include "testvault/TestVaultServer.h"

#include "testvault/TestVaultAdminPort.h"
#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultDataPort.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultRequestPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 50;
// A burst of a few hundred clients waits in the queue instead of being refused.
constexpr int kListenBacklog = 512;
// A send to a client that reads nothing gives up after this long.
constexpr int kSendTimeoutMs = 10000;
// How long a connection waits for its client before it may have to give its
// place to a new one.
constexpr qint64 kYieldAfterMs = 100;

int openListener(quint16 wanted, quint16* actual, QString* error)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *error = QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(wanted);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, kListenBacklog) != 0) {
        *error = QStringLiteral("port %1: %2").arg(wanted).arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(s);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    *actual = ntohs(address.sin_port);
    return s;
}

} // namespace

TestVaultServer::TestVaultServer() = default;

TestVaultServer::~TestVaultServer()
{
    Stop();
}

bool TestVaultServer::Start()
{
    return Start(Ports());
}

bool TestVaultServer::Start(Ports wanted)
{
    if (m_running)
        return true;
    m_stopping = false;
    {
        std::lock_guard lock(m_workerMutex);
        m_closing = false;
    }
    const quint16 ports[3] = {wanted.Request, wanted.Data, wanted.Admin};
    for (int i = 0; i < 3; ++i) {
        m_listeners[i] = openListener(ports[i], &m_ports[i], &m_lastError);
        if (m_listeners[i] < 0) {
            closeListeners();
            return false;
        }
    }
    m_running = true;
    for (int i = 0; i < 3; ++i)
        m_acceptors[i] = std::thread(&TestVaultServer::acceptLoop, this, Port(i));
    return true;
}

void TestVaultServer::closeListeners()
{
    for (int& s : m_listeners) {
        if (s >= 0)
            ::close(s);
        s = -1;
    }
}

void TestVaultServer::Stop()
{
    if (!m_running)
        return;
    m_stopping = true;
    for (std::thread& acceptor : m_acceptors) {
        if (acceptor.joinable())
            acceptor.join();
    }
    closeListeners();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_workerMutex);
        for (const auto& live : m_live)
            ::shutdown(live->socket, SHUT_RDWR);
        // Connections accepted but not yet taken are still served (they end
        // at once, the server stopping), so each leaves its record.
        m_closing = true;
        threads.swap(m_threads);
    }
    m_connectionWaiting.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    m_running = false;
}

void TestVaultServer::SetFault(Port port, const TestVaultFault& fault)
{
    std::lock_guard lock(m_faultMutex);
    m_faults[int(port)] = fault;
}

void TestVaultServer::ClearFaults()
{
    std::lock_guard lock(m_faultMutex);
    for (TestVaultFault& fault : m_faults)
        fault = TestVaultFault{};
}

TestVaultFault TestVaultServer::takeFault(Port port)
{
    std::lock_guard lock(m_faultMutex);
    TestVaultFault& fault = m_faults[int(port)];
    if (fault.skip > 0) {
        --fault.skip;
        return TestVaultFault{};
    }
    const TestVaultFault taken = fault;
    if (fault.connections > 0 && --fault.connections == 0)
        fault = TestVaultFault{};
    return taken;
}

QList<TestVaultRecord> TestVaultServer::Connections(Port port) const
{
    std::lock_guard lock(m_recordMutex);
    QList<TestVaultRecord> out;
    for (const TestVaultRecord& record : m_records) {
        if (record.Port == port)
            out.append(record);
    }
    return out;
}

bool TestVaultServer::WaitForConnections(Port port, int count, int timeoutMs) const
{
    std::unique_lock lock(m_recordMutex);
    return m_recordAdded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (const TestVaultRecord& record : m_records)
            n += record.Port == port ? 1 : 0;
        return n >= count;
    });
}

void TestVaultServer::ClearConnections()
{
    std::lock_guard lock(m_recordMutex);
    m_records.clear();
}

void TestVaultServer::acceptLoop(Port port)
{
    const int listener = m_listeners[int(port)];
    while (!m_stopping) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        // Beyond the cap, further clients wait in the listen queue until a
        // connection ends, so a flood cannot make threads without bound.
        if (liveConnections() >= kMaxConnections) {
            yieldLongestIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0)
            continue;
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        timeval sendTimeout{kSendTimeoutMs / 1000, 0};
        ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        auto live = std::make_unique<Live>();
        live->port = port;
        live->socket = s;
        live->fault = takeFault(port);
        live->sequence = m_nextSequence++;
        live->watch = std::make_shared<TestVaultIdleWatch>();
        ++m_accepted[int(port)];
        {
            std::lock_guard lock(m_workerMutex);
            m_waiting.push_back(live.get());
            m_live.push_back(std::move(live));
            // A thread is made only when none waits for work: one client
            // after another is served by the same thread, with no thread
            // made and ended for each connection.
            if (m_idleThreads < int(m_waiting.size()))
                m_threads.emplace_back(&TestVaultServer::serveLoop, this);
        }
        m_connectionWaiting.notify_one();
    }
}

void TestVaultServer::serveLoop()
{
    std::unique_lock lock(m_workerMutex);
    for (;;) {
        ++m_idleThreads;
        m_connectionWaiting.wait(lock, [this] { return !m_waiting.empty() || m_closing; });
        --m_idleThreads;
        if (m_waiting.empty())
            return;
        Live* live = m_waiting.front();
        m_waiting.pop_front();
        const Port port = live->port;
        const int socket = live->socket;
        const TestVaultFault fault = live->fault;
        const qint64 sequence = live->sequence;
        std::shared_ptr<TestVaultIdleWatch> watch = live->watch;
        lock.unlock();
        serve(port, socket, fault, sequence, std::move(watch));
        lock.lock();
    }
}

void TestVaultServer::yieldLongestIdle()
{
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::lock_guard lock(m_workerMutex);
    Live* longest = nullptr;
    qint64 since = 0;
    for (const auto& live : m_live) {
        if (live->watch->yield.load())
            return;
        // A connection that only just began to wait may be between two
        // values of one request; it is left alone.
        const qint64 waiting = live->watch->waitingSinceMs.load();
        if (waiting >= 0 && now - waiting >= kYieldAfterMs && (!longest || waiting < since)) {
            longest = live.get();
            since = waiting;
        }
    }
    if (!longest)
        return;
    longest->watch->yield = true;
    // Wakes its wait at once instead of at its next look at the flag.
    ::shutdown(longest->socket, SHUT_RDWR);
}

void TestVaultServer::serve(Port port, int socket, TestVaultFault fault, qint64 sequence,
                            std::shared_ptr<TestVaultIdleWatch> watch)
{
    TestVaultRecord record;
    record.Port = port;
    record.Sequence = sequence;
    const bool recording = m_recording.load();
    {
        TestVaultConnection connection(socket, fault, m_stopping, m_idleTimeoutMs, std::move(watch));
        if (!recording)
            connection.KeepNoRecords();
        try {
            connection.ApplyAcceptFault();
            switch (port) {
            case Port::Request:
                TestVaultRequestPort::Serve(connection, m_state, record);
                break;
            case Port::Data:
                TestVaultDataPort::Serve(connection, m_state, record);
                break;
            case Port::Admin:
                TestVaultAdminPort::Serve(connection, m_state, record);
                break;
            }
        } catch (const TestVaultClosed& closed) {
            record.Note = QString::fromStdString(closed.what());
            connection.PrepareClose(true);
        } catch (const TestVaultError& error) {
            record.Note = QStringLiteral("protocol error: ") + QString::fromStdString(error.what());
        } catch (const std::exception& error) {
            record.Note = QStringLiteral("failure: ") + QString::fromStdString(error.what());
        }
        record.Received = connection.Received();
        record.Sent = connection.Sent();
    }
    {
        std::lock_guard lock(m_workerMutex);
        std::erase_if(m_live, [socket](const auto& live) { return live->socket == socket; });
        ::close(socket);
    }
    std::lock_guard lock(m_recordMutex);
    if (recording)
        m_records.append(record);
    ++m_ended[int(port)];
    m_recordAdded.notify_all();
}

int TestVaultServer::liveConnections()
{
    std::lock_guard lock(m_workerMutex);
    return int(m_live.size());
}

void TestVaultServer::SetRecording(bool on)
{
    m_recording = on;
    if (!on)
        ClearConnections();
}
