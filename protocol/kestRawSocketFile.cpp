#include "protocol/kestRawSocketFile.h"

#include "platform/CException.h"

#include <chrono>
#include <thread>

bool kestRawSocketFile::Attach(SOCKET socket, int readMode)
{
    if (m_socket != 0)
        return false;
    m_socket = socket;
    m_readMode = readMode;
    return true;
}

quint32 kestRawSocketFile::Read(void* buffer, quint32 count)
{
    auto* out = static_cast<char*>(buffer);
    const int wanted = int(std::min<quint32>(count, 0x40000000u));
    if (m_readMode == fill) {
        if (wanted < 1)
            return 0;
        int received = 0;
        while (received < wanted) {
            const int got = Socket::Recv(m_socket, out + received, wanted - received);
            if (got == 0)
                break;
            if (got < 0)
                AfxThrowFileException(CFileException::genericException, Socket::LastError());
            received += got;
        }
        return quint32(received);
    }

    // Blocking sockets never report "would block"; should one arrive anyway,
    // retry for no longer than a receive may wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Socket::ReceiveTimeout());
    for (;;) {
        const int got = Socket::Recv(m_socket, out, wanted);
        if (got >= 0)
            return quint32(got);
        if (Socket::LastError() != WSAEWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            AfxThrowFileException(CFileException::genericException, Socket::LastError());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void kestRawSocketFile::Write(const void* buffer, quint32 count)
{
    // A partial send is not a sent block: keep going until every byte is out.
    if (!Socket::SendAll(m_socket, buffer, count))
        AfxThrowFileException(CFileException::genericException, Socket::LastError());
}

qint64 kestRawSocketFile::Seek(qint64 offset, int from)
{
    if (offset == 0 && from == current)
        return 0;
    AfxThrowFileException(CFileException::genericException, -1);
}
