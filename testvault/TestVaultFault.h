#pragma once
// How a port of the test vault misbehaves, so every error path of a client
// can be reached on a real socket.

#include <QByteArray>

#include <memory>

class TestVaultGate;

enum class TestVaultPort
{
    Request = 0,
    Data = 1,
    Admin = 2
};

struct TestVaultFault
{
    enum Kind
    {
        None,
        // Close the connection as soon as it is accepted, reading nothing.
        CloseAtOnce,
        // Close once count bytes have arrived (what arrived is recorded).
        CloseAfterBytes,
        // Send bytes in place of reply number reply, then close.
        SendInstead,
        // Send only the first count bytes of reply number reply, then close.
        TruncateReply,
        // Hold the connection without answering reply number reply (the
        // request has been read and carried out by then): for delayMs
        // milliseconds and then go on, or (delayMs 0) until the server stops.
        Stall,
        // Close once count bytes have been sent, whichever replies they
        // belong to: every prefix of a connection's answer in turn.
        CloseAfterSent,
        // Hold reply number reply (the request has been read and carried
        // out by then) at the fault's own gate until the test opens it, or
        // else until the test releases the server's held replies
        // (TestVaultServer::ReleaseHeld), or the server stops.
        Hold,
        // Leave the request that reply number reply answers unread once it
        // has arrived whole, at the fault's gate as Hold does: the vault reads
        // it late, after its client may have given it up. What a client sent
        // before it closed is still read, and a request read whole is carried
        // out; one cut short by the close is not.
        HoldUnread
    };

    Kind kind = None;
    qint64 count = 0;
    QByteArray bytes;
    // Which reply of the connection is hit, counted from 0. The request port
    // answers the header first (reply 0) and the body after (reply 1).
    int reply = 0;
    int delayMs = 0;
    // How many further connections the fault hits; -1 for all of them.
    int connections = -1;
    // How many further connections pass untouched before it hits any.
    int skip = 0;
    // A closing fault resets the connection (linger on, zero seconds)
    // instead of closing it in order, so the client's receive fails.
    bool reset = false;
    // Where a Hold waits.
    std::shared_ptr<TestVaultGate> gate;

    static TestVaultFault make(Kind kind, qint64 count = 0, QByteArray bytes = {}, int reply = 0, int delayMs = 0)
    {
        TestVaultFault fault;
        fault.kind = kind;
        fault.count = count;
        fault.bytes = std::move(bytes);
        fault.reply = reply;
        fault.delayMs = delayMs;
        return fault;
    }
    static TestVaultFault closeAtOnce() { return make(CloseAtOnce); }
    static TestVaultFault closeAfterBytes(qint64 n) { return make(CloseAfterBytes, n); }
    static TestVaultFault sendInstead(QByteArray b, int reply = 0) { return make(SendInstead, 0, std::move(b), reply); }
    static TestVaultFault truncateReply(qint64 n, int reply = 0) { return make(TruncateReply, n, {}, reply); }
    static TestVaultFault stall(int reply = 0, int ms = 0) { return make(Stall, 0, {}, reply, ms); }
    static TestVaultFault closeAfterSent(qint64 n) { return make(CloseAfterSent, n); }
    static TestVaultFault hold(std::shared_ptr<TestVaultGate> gate, int reply = 0)
    {
        TestVaultFault fault = make(Hold, 0, {}, reply);
        fault.gate = std::move(gate);
        return fault;
    }
    static TestVaultFault hold(int reply = 0) { return make(Hold, 0, {}, reply); }
    static TestVaultFault holdUnread(std::shared_ptr<TestVaultGate> gate, int reply)
    {
        TestVaultFault fault = make(HoldUnread, 0, {}, reply);
        fault.gate = std::move(gate);
        return fault;
    }
    TestVaultFault withReset() const
    {
        TestVaultFault fault = *this;
        fault.reset = true;
        return fault;
    }
    TestVaultFault afterConnections(int count) const
    {
        TestVaultFault fault = *this;
        fault.skip = count;
        return fault;
    }
};
