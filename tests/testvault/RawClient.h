/*
 * Opens one blocking TCP connection to a loopback port and offers it both as raw send and receive
 * calls and as a TestVaultSource, so a TestVaultReader can decode replies straight off the socket.
 * Take loops until it has the exact count and throws TestVaultClosed on a close or on the
 * 30-second receive time-out, while ReadToEnd and HasBytesWaiting read without throwing. The free
 * functions build request bytes: WithLength puts an int32 length before a body, and RequestHeader
 * and AdminRequest fill a TestVaultHeader and wrap its positional or admin form in that length.
 */
#pragma once
// A bare loopback client for talking to the test vault byte by byte.

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultWriter.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class RawClient : public TestVaultSource
{
public:
    // Connects at once and never throws here: a failed socket or connect only leaves Connected
    // false, and later sends then stop quietly while reads throw.
    explicit RawClient(quint16 port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Only against a server that never answers: a burst of clients on a
        // busy machine may wait seconds for theirs.
        timeval timeout{30, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() override { Close(); }

    bool Connected() const { return m_connected; }

    // Loops because send may take fewer bytes than asked. An error or a zero return stops it
    // silently with the rest unsent, so a test notices only through the reply. MSG_NOSIGNAL keeps
    // a closed peer from raising SIGPIPE in the test process.
    void Send(const QByteArray& bytes)
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_socket, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }

    // Fills exactly count bytes for TestVaultReader and retries after a signal interruption. A
    // closed peer or the SO_RCVTIMEO time-out ends in TestVaultClosed, so a reply that never comes
    // fails the test instead of hanging it.
    void Take(char* out, qint64 count) override
    {
        qint64 done = 0;
        while (done < count) {
            const ssize_t n = ::recv(m_socket, out + done, size_t(count - done), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw TestVaultClosed("peer closed or timed out");
            done += n;
        }
    }
    // Answers -1 rather than a count of bytes left, because a socket's remaining length is not
    // known ahead.
    qint64 Remaining() const override { return -1; }

    // Allocates count bytes and fills them through Take, so a short reply throws rather than
    // returning partial data.
    QByteArray ReadExactly(qint64 count)
    {
        QByteArray out(count, '\0');
        Take(out.data(), count);
        return out;
    }

    // Whether any reply bytes have come, without waiting for them.
    bool HasBytesWaiting() const
    {
        char byte;
        // MSG_PEEK leaves the byte for later reads, and MSG_DONTWAIT makes an empty socket return
        // at once with a negative value, which counts as false.
        return ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    // Everything until the server closes (or the receive time-out).
    QByteArray ReadToEnd()
    {
        QByteArray out;
        char chunk[4096];
        ssize_t n;
        // A zero from recv (orderly close) and a negative one (time-out or error) end the loop
        // alike, so an empty result looks the same for a silent server and a closed one.
        while ((n = ::recv(m_socket, chunk, sizeof chunk, 0)) > 0)
            out.append(chunk, n);
        return out;
    }

    // Sets the socket to -1 so that the destructor's second Close does nothing. Tests call it
    // early to end the connection before asking the server what it sent.
    void Close()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket = -1;
    bool m_connected = false;
};

// Frames a body as an int32 length followed by the bytes, so a 20-byte body becomes 4 + 20 bytes.
inline QByteArray WithLength(const QByteArray& body)
{
    TestVaultWriter out;
    out.Int(qint32(body.size()));
    out.Raw(body);
    return out.Bytes();
}

// Fills a client-type-2 header with build 12000 and writes its positional form inside one length
// frame. The project is empty unless one is given.
inline QByteArray RequestHeader(const QString& user, const QString& password, qint32 request,
                                const QString& project = QString())
{
    TestVaultHeader header;
    header.User = user;
    header.Password = password;
    header.Project = project;
    header.Request = request;
    header.Build = 12000;
    header.ClientType = 2;
    TestVaultWriter out;
    header.WritePositional(out);
    return WithLength(out.Bytes());
}

// The admin header block behind its length, then the parameters (streamed,
// or as a blob counted in BodyLength).
inline QByteArray AdminRequest(const QString& user, const QString& password, qint32 request,
                               const QByteArray& parameters = {}, bool blob = false, qint32 mode = 1)
{
    // BodyLength counts the parameters only when blob is set and is 0 otherwise. Either way the
    // parameters are appended after the framed header, outside its length prefix, unlike in
    // RequestHeader.
    TestVaultHeader header;
    header.User = user;
    header.Password = password;
    header.Request = request;
    header.Build = 12000;
    header.BodyLength = blob ? qint32(parameters.size()) : 0;
    header.ClientType = 3;
    header.Mode = mode;
    TestVaultWriter out;
    header.WriteAdmin(out);
    return WithLength(out.Bytes()) + parameters;
}
