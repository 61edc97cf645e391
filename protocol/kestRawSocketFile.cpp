#include "protocol/kestRawSocketFile.h"

#include "platform/CException.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The read-ahead buffer of this thread's last file, kept for its next one: a
// long operation makes several exchanges for each of thousands of documents,
// and a fresh buffer for each came from wherever the heap had room by then.
thread_local std::unique_ptr<char[]> t_spareAhead;

} // namespace

kestRawSocketFile::~kestRawSocketFile()
{
    if (m_ahead && !t_spareAhead)
        t_spareAhead = std::move(m_ahead);
}

bool kestRawSocketFile::Attach(SOCKET socket, int readMode)
{
    if (m_socket != 0)
        return false;
    m_socket = socket;
    m_readMode = readMode;
    return true;
}

quint32 kestRawSocketFile::receiveOnce(char* buffer, quint32 count)
{
    const int got = Socket::Recv(m_socket, buffer, int(std::min<quint32>(count, 0x40000000u)));
    if (got < 0)
        AfxThrowFileException(CFileException::genericException, Socket::LastError());
    return quint32(got);
}

quint32 kestRawSocketFile::readBuffered(char* out, quint32 count)
{
    quint32 done = 0;
    while (done < count) {
        if (m_aheadStart < m_aheadEnd) {
            const quint32 n = std::min(count - done, m_aheadEnd - m_aheadStart);
            std::memcpy(out + done, m_ahead.get() + m_aheadStart, n);
            m_aheadStart += n;
            done += n;
            continue;
        }
        // A large read goes straight into the caller's memory: copying it
        // through the buffer would only cost time.
        if (count - done >= kReadAhead) {
            const quint32 got = receiveOnce(out + done, count - done);
            if (got == 0)
                break;
            done += got;
            continue;
        }
        // Left unset: every byte is received before it is read, and zeroing
        // the buffer of each exchange's file once cost more than its reads.
        if (!m_ahead)
            m_ahead = t_spareAhead ? std::move(t_spareAhead) : std::make_unique_for_overwrite<char[]>(kReadAhead);
        const quint32 got = receiveOnce(m_ahead.get(), kReadAhead);
        if (got == 0)
            break;
        m_aheadStart = 0;
        m_aheadEnd = got;
    }
    return done;
}

quint32 kestRawSocketFile::Read(void* buffer, quint32 count)
{
    auto* out = static_cast<char*>(buffer);
    const quint32 wanted = std::min<quint32>(count, 0x40000000u);
    if (m_readMode == buffered)
        return readBuffered(out, wanted);
    if (m_readMode == fill) {
        quint32 received = 0;
        while (received < wanted) {
            const quint32 got = receiveOnce(out + received, wanted - received);
            if (got == 0)
                break;
            received += got;
        }
        return received;
    }

    // Blocking sockets never report "would block"; should one arrive anyway,
    // retry for no longer than a receive may wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Socket::ReceiveTimeout());
    for (;;) {
        const int got = Socket::Recv(m_socket, out, int(wanted));
        if (got >= 0)
            return quint32(got);
        if (Socket::LastError() != WSAEWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            AfxThrowFileException(CFileException::genericException, Socket::LastError());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void kestRawSocketFile::Write(const void* buffer, quint32 count)
{
    WriteParts(buffer, count, nullptr, 0);
}

void kestRawSocketFile::WriteParts(const void* first, quint32 firstCount, const void* second, quint32 secondCount)
{
    // A partial send is not a sent block: keep going until every byte is out.
    if (!Socket::SendAllParts(m_socket, first, firstCount, second, secondCount))
        AfxThrowFileException(CFileException::genericException, Socket::LastError());
}

qint64 kestRawSocketFile::Seek(qint64 offset, int from)
{
    if (offset == 0 && from == current)
        return 0;
    AfxThrowFileException(CFileException::genericException, -1);
}
