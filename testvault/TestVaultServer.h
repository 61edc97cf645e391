#pragma once
// A real vault server on loopback for tests: the request, data and admin
// ports on free ports (or given ones), each accepted connection served by a
// thread of its own while it lasts (the thread that accepts it, kept for the
// next connection while few others wait, else ended with its connection), an
// in-memory vault, per-port faults, and a record of every connection.
//
//     TestVaultServer server;
//     server.Start();
//     server.State().AddUser("ann", "pw"); server.State().SetAdminUsers({}, {"ann"});
//     server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::closeAfterBytes(10));
//     ... client talks to server.AdminPort() ...
//     server.WaitForConnections(TestVaultServer::Port::Admin, 1);
//     server.Connections(TestVaultServer::Port::Admin)[0].Received;

#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultFault.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultState.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TestVaultServer
{
public:
    using Port = TestVaultPort;

    struct Ports
    {
        quint16 Request = 0;
        quint16 Data = 0;
        quint16 Admin = 0;
    };

    TestVaultServer();
    ~TestVaultServer();

    TestVaultServer(const TestVaultServer&) = delete;
    TestVaultServer& operator=(const TestVaultServer&) = delete;

    // Listens on 127.0.0.1; a port of 0 takes a free one. False (with
    // LastError) when a port cannot be opened; nothing is left listening then.
    bool Start(Ports wanted);
    bool Start();
    // Closes the listeners, ends every connection (stalled ones too) and
    // joins all threads. Safe to call twice.
    void Stop();
    bool IsRunning() const { return m_running; }
    QString LastError() const { return m_lastError; }

    quint16 RequestPort() const { return m_ports[int(Port::Request)]; }
    quint16 DataPort() const { return m_ports[int(Port::Data)]; }
    quint16 AdminPort() const { return m_ports[int(Port::Admin)]; }
    quint16 PortNumber(Port port) const { return m_ports[int(port)]; }

    // The fault applies to the connections accepted from now on.
    void SetFault(Port port, const TestVaultFault& fault);
    void ClearFault(Port port) { SetFault(port, TestVaultFault{}); }
    void ClearFaults();

    TestVaultState& State() { return m_state; }

    // Connections on the port that have ended, oldest first.
    QList<TestVaultRecord> Connections(Port port) const;
    // Waits until at least count connections on the port have ended. The
    // bound is for a connection that never ends; a busy machine may take
    // seconds to end one that does.
    bool WaitForConnections(Port port, int count, int timeoutMs = 60000) const;
    // Forgets the connections recorded so far, and those accepted so far that
    // have not ended yet.
    void ClearConnections();
    // Connections accepted on the port since the start, ended or not.
    int Accepted(Port port) const { return m_accepted[int(port)]; }

    // Replies a hold fault keeps back now, on any port. A test waits for the
    // client's request to be held, acts while the client waits for its
    // answer, and releases it: no pause has to outlast the client's work.
    int Held() const { return m_gate.Held(); }
    bool WaitForHeld(int count, int timeoutMs = 60000) const { return m_gate.WaitForHeld(count, timeoutMs); }
    // Lets every reply held now go on; those held later wait for the next.
    void ReleaseHeld() { m_gate.ReleaseAll(); }

    // On (the default, for tests): every ended connection's bytes are kept
    // for Connections. Off: nothing is kept, so a server that runs for hours
    // holds no more than its vault; switching off drops what was kept.
    void SetRecording(bool on);
    // Connections on the port that have ended, kept or not.
    int Ended(Port port) const { return m_ended[int(port)]; }
    // Threads serving clients at most; more clients wait to be accepted.
    // As many as the listen queue holds, so a few hundred busy clients are
    // all served at once and none ever has to give way to another.
    static constexpr int kMaxConnections = 512;
    // Threads kept waiting for the next client once their own has left; any
    // more end with their connection, so a crowd that has gone leaves no
    // threads behind. Two: a client that opens its next connection before
    // the server has seen its last one close still finds a thread waiting.
    static constexpr int kSpareThreads = 2;
    // Before Start; a test makes the places few to fill them cheaply.
    void SetMaxConnections(int count) { m_maxConnections = count; }

    // A client that sends nothing for this long loses its connection. While
    // every place is taken and another client waits to be accepted, a
    // connection between two exchanges gives up its place: one whose reply
    // is sent, else the one whose client has sent nothing for longest. A
    // connection in the middle of a request never does, so idle clients
    // never lock out new ones and a slow one is never cut off.
    static constexpr int kDefaultIdleTimeoutMs = 5000;
    void SetIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds; }

private:
    // An accepted connection, from its accept until its thread has ended it.
    struct Live
    {
        Port port = Port::Admin;
        int socket = -1;
        TestVaultFault fault;
        qint64 sequence = 0;
        std::shared_ptr<TestVaultIdleWatch> watch;
    };

    // A serving thread: waits for a client on any port, accepts it and
    // serves it, until the server stops or enough others wait already.
    void serveLoop();
    // Ends the calling thread's place among the threads; the lock is held.
    // Returns the thread that ended before it, for the caller to join.
    std::thread retireCurrent();
    // Accepts a client on the first of the ready listeners that still has
    // one; its socket, or -1 when others took them all.
    int acceptOne(const int* ready, int count, Port* port);
    // While every place is taken, lets the connection that has waited
    // longest for its client give its place to a client that waits.
    void watchCap();
    void serve(Port port, int socket, TestVaultFault fault, qint64 sequence,
               std::shared_ptr<TestVaultIdleWatch> watch);
    // Asks the connection between two exchanges that suits best to end,
    // unless one asked before has not answered yet.
    void yieldLongestIdle();
    TestVaultFault takeFault(Port port);
    int liveConnections();
    void closeListeners();
    void releasePorts();

    TestVaultState m_state;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_idleTimeoutMs{kDefaultIdleTimeoutMs};
    int m_maxConnections = kMaxConnections;
    QString m_lastError;
    quint16 m_ports[3] = {0, 0, 0};
    int m_listeners[3] = {-1, -1, -1};
    // The ports of a stopped server, held until it starts again or ends.
    int m_held[3] = {-1, -1, -1};
    // Rung once by Stop: wakes every thread that waits for a client.
    int m_stopWake = -1;
    std::thread m_capWatch;
    std::atomic<int> m_accepted[3] = {0, 0, 0};
    std::atomic<qint64> m_nextSequence{0};
    std::atomic<int> m_ended[3] = {0, 0, 0};
    std::atomic<bool> m_recording{true};
    TestVaultGate m_gate;

    std::mutex m_faultMutex;
    TestVaultFault m_faults[3];

    std::mutex m_workerMutex;
    // Every accepted connection not yet ended.
    std::vector<std::unique_ptr<Live>> m_live;
    std::condition_variable m_capReached;
    std::list<std::thread> m_threads;
    // A thread that ended with its connection, joined by the next one that
    // ends (or by Stop), so ended threads never pile up unjoined.
    std::thread m_retired;
    // Threads waiting for a client.
    int m_idleThreads = 0;

    mutable std::mutex m_recordMutex;
    mutable std::condition_variable m_recordAdded;
    QList<TestVaultRecord> m_records;
    // Connections accepted before the last ClearConnections are not recorded.
    qint64 m_recordsFrom = 0;
};
