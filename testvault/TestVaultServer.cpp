#include "testvault/TestVaultServer.h"

#include "testvault/TestVaultAdminPort.h"
#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultDataPort.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultRequestPort.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 50;
// The stop's bell among the listeners a serving thread waits on.
constexpr quint32 kStopEvent = 3;
// A burst of a few hundred clients waits in the queue instead of being refused.
constexpr int kListenBacklog = 512;
// A send to a client that reads nothing gives up after this long.
constexpr int kSendTimeoutMs = 10000;
// How long a connection whose client has sent nothing yet waits before it
// may have to give its place to a new one.
constexpr qint64 kYieldAfterMs = 500;

// A loopback socket bound to the port (0: any free one), or -1 with errno.
int boundSocket(quint16 port, int flags)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(s);
        errno = error;
        return -1;
    }
    return s;
}

int openListener(quint16 wanted, quint16* actual, QString* error)
{
    // Not blocking: of the threads a client wakes, those that come too late
    // to accept it go back to waiting.
    const int s = boundSocket(wanted, SOCK_NONBLOCK);
    if (s < 0 || ::listen(s, kListenBacklog) != 0) {
        *error = QStringLiteral("port %1: %2").arg(wanted).arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (s >= 0)
            ::close(s);
        return -1;
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    *actual = ntohs(address.sin_port);
    return s;
}

// A socket bound to the port and not listening: a connect to the port is
// refused, and the port is not given to another program asking for a free one.
int holdPort(quint16 port)
{
    return boundSocket(port, 0);
}

} // namespace

TestVaultServer::TestVaultServer() = default;

TestVaultServer::~TestVaultServer()
{
    Stop();
    releasePorts();
}

void TestVaultServer::releasePorts()
{
    for (int& s : m_held) {
        if (s >= 0)
            ::close(s);
        s = -1;
    }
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
    // Let go first: a server started again asks for the ports it held.
    releasePorts();
    const quint16 ports[3] = {wanted.Request, wanted.Data, wanted.Admin};
    for (int i = 0; i < 3; ++i) {
        m_listeners[i] = openListener(ports[i], &m_ports[i], &m_lastError);
        if (m_listeners[i] < 0) {
            closeListeners();
            return false;
        }
    }
    m_stopWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_running = true;
    {
        std::lock_guard lock(m_workerMutex);
        // A thread counts as waiting from its making: counted only once it
        // ran, a connection that ended meanwhile kept a thread too many.
        m_idleThreads = 1;
        m_threads.emplace_back(&TestVaultServer::serveLoop, this);
    }
    m_capWatch = std::thread(&TestVaultServer::watchCap, this);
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
    // Every thread waiting for a client wakes at once, not at its next look.
    const quint64 one = 1;
    if (m_stopWake >= 0) {
        [[maybe_unused]] const auto written = ::write(m_stopWake, &one, sizeof one);
    }
    m_capReached.notify_all();
    if (m_capWatch.joinable())
        m_capWatch.join();
    std::list<std::thread> threads;
    {
        std::lock_guard lock(m_workerMutex);
        for (const auto& live : m_live)
            ::shutdown(live->socket, SHUT_RDWR);
        // No thread is made from now on, and none retires: each ends on
        // seeing the stop, and is joined here.
        threads.swap(m_threads);
        if (m_retired.joinable())
            threads.push_back(std::move(m_retired));
    }
    for (std::thread& thread : threads)
        thread.join();
    closeListeners();
    // A test that stops its vault expects its client's connects refused.
    // With the ports let go, another test's vault running beside it could be
    // given one of them and answer in its place.
    for (int i = 0; i < 3; ++i)
        m_held[i] = holdPort(m_ports[i]);
    if (m_stopWake >= 0)
        ::close(m_stopWake);
    m_stopWake = -1;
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
    // A connection accepted before the clear may end and be recorded after
    // it; a busy machine made such a late record look like one made after.
    m_recordsFrom = m_nextSequence.load();
}

void TestVaultServer::watchCap()
{
    std::unique_lock lock(m_workerMutex);
    while (!m_stopping) {
        m_capReached.wait_for(lock, std::chrono::milliseconds(kSliceMs),
                              [this] { return m_stopping || int(m_live.size()) >= m_maxConnections; });
        if (m_stopping || int(m_live.size()) < m_maxConnections)
            continue;
        lock.unlock();
        // Every place is taken: further clients wait in the listen queue
        // until a connection ends, so a flood cannot make threads without
        // bound; an idle connection gives up its place to a waiting client.
        pollfd p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = pollfd{m_listeners[i], POLLIN, 0};
        if (::poll(p, 3, kSliceMs) > 0) {
            yieldLongestIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        lock.lock();
    }
}

int TestVaultServer::acceptOne(const int* ready, int count, Port* port)
{
    for (int i = 0; i < count; ++i) {
        const int s = ::accept4(m_listeners[ready[i]], nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0)
            continue;
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        timeval sendTimeout{kSendTimeoutMs / 1000, 0};
        ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        *port = Port(ready[i]);
        return s;
    }
    return -1;
}

void TestVaultServer::serveLoop()
{
    // Every waiting thread watches the three listeners; a client wakes one
    // of them, which accepts it and serves it itself. One client after
    // another is served by the threads already there, none made or ended
    // for a connection and none handing a connection to another.
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < 3; ++i) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLEXCLUSIVE;
        event.data.u32 = quint32(i);
        ::epoll_ctl(poller, EPOLL_CTL_ADD, m_listeners[i], &event);
    }
    // The stop's bell rings in every thread's wait: never read, it stays rung.
    epoll_event stopEvent{};
    stopEvent.events = EPOLLIN;
    stopEvent.data.u32 = kStopEvent;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, m_stopWake, &stopEvent);
    while (!m_stopping) {
        epoll_event events[4];
        const int n = ::epoll_wait(poller, events, 4, kSliceMs);
        if (n < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
        if (n <= 0)
            continue;
        int ready[3];
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u32 != kStopEvent)
                ready[count++] = int(events[i].data.u32);
        }
        Live* live = nullptr;
        {
            std::unique_lock lock(m_workerMutex);
            if (m_stopping)
                continue;
            // Every place is taken: the client is left to the cap's watch.
            if (int(m_live.size()) >= m_maxConnections) {
                lock.unlock();
                m_capReached.notify_all();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            Port port = Port::Admin;
            const int accepted = acceptOne(ready, count, &port);
            if (accepted < 0)
                continue;
            auto made = std::make_unique<Live>();
            made->port = port;
            made->socket = accepted;
            made->fault = takeFault(made->port);
            made->sequence = m_nextSequence++;
            made->watch = std::make_shared<TestVaultIdleWatch>();
            ++m_accepted[int(made->port)];
            live = made.get();
            m_live.push_back(std::move(made));
            --m_idleThreads;
            // Another thread stays ready for the next client.
            if (m_idleThreads == 0 && int(m_threads.size()) < m_maxConnections) {
                ++m_idleThreads;
                m_threads.emplace_back(&TestVaultServer::serveLoop, this);
            }
        }
        // serve removes the entry once the connection has ended.
        serve(live->port, live->socket, live->fault, live->sequence, live->watch);
        std::unique_lock lock(m_workerMutex);
        if (!m_stopping && m_idleThreads >= kSpareThreads) {
            // Enough threads wait for the next client: this one ends with
            // its connection.
            std::thread previous = retireCurrent();
            lock.unlock();
            ::close(poller);
            if (previous.joinable())
                previous.join();
            return;
        }
        ++m_idleThreads;
    }
    ::close(poller);
}

std::thread TestVaultServer::retireCurrent()
{
    const auto self = std::find_if(m_threads.begin(), m_threads.end(),
                                   [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
    std::thread previous = std::move(m_retired);
    if (self != m_threads.end()) {
        m_retired = std::move(*self);
        m_threads.erase(self);
    }
    return previous;
}

void TestVaultServer::yieldLongestIdle()
{
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::lock_guard lock(m_workerMutex);
    Live* chosen = nullptr;
    bool chosenDone = false;
    qint64 since = 0;
    for (const auto& live : m_live) {
        if (live->watch->yield.load())
            return;
        const qint64 waiting = live->watch->waitingSinceMs.load();
        if (waiting < 0)
            continue;
        // A connection whose reply is sent costs its client nothing; one
        // whose client has sent nothing yet may be a client that only just
        // connected, so it is given a moment; one inside a request is never
        // asked.
        const int stage = live->watch->stage.load();
        const bool done = stage == TestVaultIdleWatch::AfterReply;
        if (!done && (stage != TestVaultIdleWatch::BeforeRequest || now - waiting < kYieldAfterMs))
            continue;
        if (!chosen || (done && !chosenDone) || (done == chosenDone && waiting < since)) {
            chosen = live.get();
            chosenDone = done;
            since = waiting;
        }
    }
    // The connection answers on its own thread at its next look, within a
    // slice, and only if its client is still silent by then.
    if (chosen)
        chosen->watch->Ask();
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
        connection.SetGate(&m_gate);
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
    if (recording && record.Sequence >= m_recordsFrom)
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
