#pragma once
// A file whose reads and writes go straight to a connected socket, so the
// framework archive can be laid over a connection. It never owns the socket.

#include "platform/CFile.h"
#include "platform/Socket.h"

#include <memory>

class kestRawSocketFile : public CFile
{
public:
    // Fill mode waits until the whole count arrived (or the peer closed);
    // single-receive mode returns what one receive delivers. Buffered mode
    // fills like fill mode but receives ahead into a buffer of its own, so a
    // reply read value by value costs a few receives instead of one or more
    // per value; it is only for exchanges where nothing but this file reads
    // the socket afterwards, since the bytes taken ahead live in the file.
    enum ReadMode
    {
        fill = 0,
        singleReceive = 1,
        buffered = 2
    };

    // At least the archive's own 4096 bytes; larger, so a long reply on
    // loopback comes in a few receives.
    static constexpr quint32 kReadAhead = 65536;

    kestRawSocketFile() = default;
    kestRawSocketFile(SOCKET socket, int readMode) : m_readMode(readMode), m_socket(socket) {}
    ~kestRawSocketFile() override;

    bool Attach(SOCKET socket, int readMode);
    void Detach() { m_socket = 0; }
    SOCKET GetSocket() const { return m_socket; }

    quint32 Read(void* buffer, quint32 count) override;
    void Write(const void* buffer, quint32 count) override;
    // Writes both parts, sent together as far as the socket takes them.
    void WriteParts(const void* first, quint32 firstCount, const void* second, quint32 secondCount);
    qint64 Seek(qint64 offset, int from) override;
    void Flush() override {}
    void Close() override {}

private:
    // One receive through the socket layer, so its time-out and errors
    // apply; 0 when the peer closed, a file exception on a failure.
    quint32 receiveOnce(char* buffer, quint32 count);
    quint32 readBuffered(char* out, quint32 count);

    int m_readMode = fill;
    SOCKET m_socket = 0;
    std::unique_ptr<char[]> m_ahead;
    quint32 m_aheadStart = 0;
    quint32 m_aheadEnd = 0;
};
