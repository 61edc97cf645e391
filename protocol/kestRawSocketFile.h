#pragma once
// A file whose reads and writes go straight to a connected socket, so the
// framework archive can be laid over a connection. It never owns the socket.

#include "platform/CFile.h"
#include "platform/Socket.h"

class kestRawSocketFile : public CFile
{
public:
    // Fill mode waits until the whole count arrived (or the peer closed);
    // single-receive mode returns what one receive delivers.
    enum ReadMode
    {
        fill = 0,
        singleReceive = 1
    };

    kestRawSocketFile() = default;
    kestRawSocketFile(SOCKET socket, int readMode) : m_readMode(readMode), m_socket(socket) {}
    ~kestRawSocketFile() override = default;

    bool Attach(SOCKET socket, int readMode);
    void Detach() { m_socket = 0; }
    SOCKET GetSocket() const { return m_socket; }

    quint32 Read(void* buffer, quint32 count) override;
    void Write(const void* buffer, quint32 count) override;
    qint64 Seek(qint64 offset, int from) override;
    void Flush() override {}
    void Close() override {}

private:
    int m_readMode = fill;
    SOCKET m_socket = 0;
};
