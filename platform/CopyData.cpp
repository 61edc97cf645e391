/*
 * Carries a block of bytes between the user's own processes over local stream sockets, one
 * connection per block. A sender connects, writes a 12-byte header and the data, and closes. The
 * listener's notifier wakes AcceptOne for each waiting peer, which checks the peer's user, reads
 * one block with DecodeCopyData under a timeout and passes it to the handler.
 */
#include "platform/CopyData.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool toAddress(const QString& path, sockaddr_un* address)
{
    // The path must fit sun_path with room for the terminating zero that the zeroed address
    // supplies; an empty path is refused.
    const QByteArray local = QFile::encodeName(path);
    *address = sockaddr_un{};
    if (local.isEmpty() || local.size() >= qsizetype(sizeof(address->sun_path)))
        return false;
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, local.constData(), size_t(local.size()));
    return true;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a receiver that closed early an error return rather than a SIGPIPE
        // that would end the program.
        const ssize_t sent = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // A send of zero bytes counts as failure, so the loop cannot spin without progress.
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

// Reads up to the whole block from one sender, waiting at most timeoutMs in all.
bool readBlock(int fd, qsizetype maxData, int timeoutMs, CopyDataMessage* message)
{
    QByteArray bytes;
    int waited = 0;
    constexpr int step = 50;
    for (;;) {
        qsizetype used = 0;
        // Decoding runs before each wait, so an oversized header is refused as soon as its 12
        // bytes are in.
        switch (DecodeCopyData(bytes, maxData, message, &used)) {
        case CopyDataDecode::Complete:
            return true;
        case CopyDataDecode::Bad:
            return false;
        case CopyDataDecode::Incomplete:
            break;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, step);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        // Only polls that end with nothing to read add 50 ms to waited; time spent receiving does
        // not count toward timeoutMs.
        if (ready == 0) {
            waited += step;
            if (waited >= timeoutMs)
                return false;
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes.append(buffer, got);
    }
}

} // namespace

QByteArray EncodeCopyData(const CopyDataMessage& message)
{
    // A 5-byte block becomes 17 bytes: kind at 0, window at 4, the size 05 00 00 00 at 8, then the
    // data.
    QByteArray bytes(kCopyDataHeaderSize, '\0');
    qToLittleEndian<quint32>(message.kind, bytes.data());
    qToLittleEndian<quint32>(message.window, bytes.data() + 4);
    qToLittleEndian<quint32>(quint32(message.data.size()), bytes.data() + 8);
    return bytes + message.data;
}

CopyDataDecode DecodeCopyData(QByteArrayView bytes, qsizetype maxData, CopyDataMessage* message, qsizetype* used)
{
    if (bytes.size() < kCopyDataHeaderSize)
        return CopyDataDecode::Incomplete;
    const quint32 size = qFromLittleEndian<quint32>(bytes.data() + 8);
    // The size is judged before the data is awaited, so a claimed size beyond maxData never makes
    // the reader wait for it.
    if (qint64(size) > qint64(maxData))
        return CopyDataDecode::Bad;
    if (bytes.size() - kCopyDataHeaderSize < qsizetype(size))
        return CopyDataDecode::Incomplete;
    message->kind = qFromLittleEndian<quint32>(bytes.data());
    message->window = qFromLittleEndian<quint32>(bytes.data() + 4);
    message->data = bytes.sliced(kCopyDataHeaderSize, qsizetype(size)).toByteArray();
    *used = kCopyDataHeaderSize + qsizetype(size);
    return CopyDataDecode::Complete;
}

QString CopyDataSocketPath(const QString& program, qint64 processId)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    // For program "app" and process 1234 this is "app-1234" in the runtime folder.
    return QDir(folder).filePath(QStringLiteral("%1-%2").arg(program).arg(processId));
}

bool SendCopyData(const QString& socketPath, const CopyDataMessage& message)
{
    sockaddr_un address;
    if (!toAddress(socketPath, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                      sendAll(fd, EncodeCopyData(message));
    ::close(fd);
    return sent;
}

CopyDataListener::CopyDataListener(qsizetype maxData, Handler handler)
    : m_nMaxData(maxData), m_handler(std::move(handler))
{
}

CopyDataListener::~CopyDataListener()
{
    Close();
}

bool CopyDataListener::Listen(const QString& socketPath)
{
    Close();
    sockaddr_un address;
    if (!toAddress(socketPath, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_strPath = socketPath;
    // The notifier fires while a connection waits on the listening socket; this object owns it and
    // Close deletes it.
    m_pNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { AcceptOne(); });
    return true;
}

void CopyDataListener::Close()
{
    delete m_pNotifier;
    m_pNotifier = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        // The file is removed only when a socket was open, so closing an idle listener touches no
        // file.
        QFile::remove(m_strPath);
    }
    m_fd = -1;
    m_strPath.clear();
}

void CopyDataListener::AcceptOne()
{
    if (m_fd < 0)
        return;
    // The listening socket is nonblocking, so a wake-up with nobody waiting returns here without
    // blocking the event loop.
    const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    CopyDataMessage message;
    // Another user's process is not heard, whatever the folder's rights.
    const bool ownUser = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                         credentials.uid == ::getuid();
    const bool read = ownUser && readBlock(peer, m_nMaxData, kReadTimeoutMs, &message);
    ::close(peer);
    // The handler runs after the peer is closed, so a slow handler does not hold the sender's
    // connection.
    if (read && m_handler)
        m_handler(message);
}
