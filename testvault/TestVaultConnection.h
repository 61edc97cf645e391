#pragma once
// One accepted connection of the test vault: exact receives that give up when
// the server stops or the peer stays silent too long, replies that pass
// through the port's fault, and a record of every byte each way.

#include "testvault/TestVaultFault.h"
#include "testvault/TestVaultGate.h"
#include "testvault/TestVaultReader.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>

// What the server sees of one connection's waiting: since when it has been
// waiting for the client (-1 while it works), whether that wait lies between
// two exchanges or inside one, and the server's request to give its place to
// a client that waits to be accepted. The connection itself answers the
// request, on its own thread, so it never gives way once its client spoke.
struct TestVaultIdleWatch
{
    enum Stage
    {
        // Between two parts of one request: the client is on its way.
        InsideExchange,
        // Nothing received yet: the client may never send anything.
        BeforeRequest,
        // The whole reply is sent; only the client's close is awaited.
        AfterReply
    };

    TestVaultIdleWatch();
    ~TestVaultIdleWatch();
    TestVaultIdleWatch(const TestVaultIdleWatch&) = delete;
    TestVaultIdleWatch& operator=(const TestVaultIdleWatch&) = delete;

    // The server's request; wakes the connection's wait at once.
    void Ask();
    // Read by the connection's wait beside its socket.
    int WakeDescriptor() const { return m_wake; }

    std::atomic<qint64> waitingSinceMs{-1};
    std::atomic<int> stage{InsideExchange};
    // Set by the server, cleared by the connection once it has answered
    // (given way, or declined because its client spoke or is mid-request).
    std::atomic<bool> yield{false};

private:
    int m_wake = -1;
};

class TestVaultConnection : public TestVaultSource
{
public:
    TestVaultConnection(int socket, TestVaultFault fault, const std::atomic<bool>& stopping, int idleTimeoutMs,
                        std::shared_ptr<TestVaultIdleWatch> watch = nullptr);
    ~TestVaultConnection() override;

    TestVaultConnection(const TestVaultConnection&) = delete;
    TestVaultConnection& operator=(const TestVaultConnection&) = delete;

    void Take(char* out, qint64 count) override;
    qint64 Remaining() const override { return -1; }
    qint64 Allowance() const override { return m_limit < 0 ? -1 : qMax<qint64>(0, m_limit - m_receivedCount); }
    // From now on the client may send at most bytes more; beyond that its
    // request is a protocol error, so a client the server does not know
    // cannot make it hold more than that.
    void LimitReceive(qint64 bytes) { m_limit = m_receivedCount + bytes; }

    // Before the server reads a request: a HoldUnread fault for the reply
    // that answers it waits here until the request has arrived whole, then
    // at the gate.
    void AwaitRequest();
    // Sends one reply (the fault may replace, cut or hold it).
    void Reply(const QByteArray& bytes);
    // Sends one reply of size bytes that fill produces piece by piece
    // (offset, count), so a large file never has to be in memory whole. The
    // fault applies to it as to one reply.
    using Fill = std::function<void(char* out, qint64 offset, qint64 count)>;
    void ReplyStream(qint64 size, const Fill& fill);
    // Off: bytes still pass and count towards the faults, but are not kept
    // in Received and Sent (file contents of any size).
    void SetRecording(bool on) { m_recording = on && m_keepsRecords; }
    // For a server that keeps no records: nothing is kept, whatever a
    // handler later asks of SetRecording.
    void KeepNoRecords() { m_keepsRecords = m_recording = false; }
    // Waits, at most timeoutMs, for the client to close: the client ends every
    // exchange, so the server never resets a reply the client is still reading.
    static constexpr int kDrainMs = 10000;
    void WaitForPeerClose(int timeoutMs = kDrainMs);
    // Whatever the client sends until it pauses for quietMs (or closes); more
    // than maximum bytes is a protocol error.
    QByteArray TakeAvailable(int quietMs, qint64 maximum);
    // Throws TestVaultClosed when the fault says to close before reading.
    void ApplyAcceptFault();
    // Where a reply the fault holds waits for the test's release; without
    // one a held reply waits until the server stops.
    void SetGate(TestVaultGate* gate) { m_gate = gate; }

    const QByteArray& Received() const { return m_received; }
    const QByteArray& Sent() const { return m_sent; }
    int Socket() const { return m_socket; }
    // The client's IPv4 address in network order, 0 when it cannot be told.
    quint32 PeerAddress() const;
    // Called when the connection ends: a resetting fault arms the abortive
    // close before the socket is closed.
    void PrepareClose(bool endedByFault);

private:
    // Waits until the socket is readable; false when the server stops, the
    // peer was silent for the idle time or the server asked for its place.
    bool waitReadable(int timeoutMs);
    // After a wait that was not readable: throws when the server stops or
    // asked for the place, so that is never taken for a quiet client.
    void throwIfCutShort() const;
    void sendAll(const char* data, qint64 length);
    void holdUntilStopped(int ms);
    // A Hold fault's wait; throws when the server stops first.
    void holdAtGate();
    // Until count bytes wait unread (true), or the client has closed or gone
    // silent before sending them (false); throws when the server stops.
    bool waitUnread(qint64 count);

    int m_socket;
    TestVaultFault m_fault;
    const std::atomic<bool>& m_stopping;
    int m_idleTimeoutMs;
    std::shared_ptr<TestVaultIdleWatch> m_watch;
    TestVaultGate* m_gate = nullptr;
    int m_replies = 0;
    bool m_replyDone = false;
    bool m_gaveWay = false;
    bool m_recording = true;
    bool m_keepsRecords = true;
    qint64 m_receivedCount = 0;
    qint64 m_limit = -1;
    qint64 m_sentCount = 0;
    QByteArray m_received;
    QByteArray m_sent;
};
