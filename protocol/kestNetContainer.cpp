#include "protocol/kestNetContainer.h"

#include "platform/CException.h"
#include "platform/DebugOutput.h"
#include "protocol/RegistrySettings.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kRetrySleepMs = 200;
constexpr int kMaxRetries = 12000;
// The body is taken in pieces of growing size, so a header that announces
// more than the peer sends costs no more memory than what really arrived.
constexpr qint64 kFirstPiece = 1 << 20;

} // namespace

int SafeRecv(SOCKET socket, void* buffer, int size, int /*flags*/)
{
    OutputDebugString(QStringLiteral("SafeRecv Enter (%1) \r\n").arg(size));
    auto* out = static_cast<char*>(buffer);
    int received = 0;
    int retries = 0;
    while (received < size) {
        const int got = Socket::Recv(socket, out + received, size - received);
        if (got > 0) {
            received += got;
            continue;
        }
        const int error = got < 0 ? Socket::LastError() : 0;
        OutputDebugString(QStringLiteral("Error: %1\r\n").arg(error));
        if (got == 0 || (error != 0 && error != WSAEWOULDBLOCK)) {
            OutputDebugString(QStringLiteral("SafeRecv Hit error"));
            return -1;
        }
        if (retries++ >= kMaxRetries) {
            OutputDebugString(QStringLiteral("SafeRecv Exceed Count"));
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetrySleepMs));
    }
    return size;
}

kestNetContainer::kestNetContainer(SOCKET socket, int mode)
    : m_socket(socket), m_nMode(mode),
      m_nCompressionLevel(int(GetServerDword(QStringLiteral("Compression Level"), 1))),
      m_bDoCompression(GetServerDword(QStringLiteral("Do Compression"), 1) != 0)
{
    m_pArchive = new CArchive(&m_buffer, mode == modeStore ? CArchive::store : CArchive::load);
}

kestNetContainer::~kestNetContainer()
{
    if (m_nMode == modeStore) {
        // A container that was never sent drops its records.
        m_pArchive->Abort();
    }
    delete m_pArchive;
}

qint32 kestNetContainer::GetCompressBound(qint32 length)
{
    return qint32(double(length) * 1.1 + 12);
}

int kestNetContainer::Receive()
{
    if (m_nMode != modeLoad)
        return 1;
    if (m_socket == INVALID_SOCKET)
        return 40;
    if (m_buffer.GetLength() > 0)
        return 1;

    quint8 header[8];
    qint32 imageLength = 0;
    qint32 bodyLength = 0;
    if (SafeRecv(m_socket, header, 8, 0) == 8) {
        imageLength = qFromLittleEndian<qint32>(header);
        bodyLength = qFromLittleEndian<qint32>(header + 4);
    }
    if (imageLength == 0 || bodyLength == 0)
        return 0;
    if (imageLength < 0 || bodyLength < 0)
        return 40;
    // No zlib stream of this length inflates to the announced image.
    if (qint64(imageLength) > qint64(bodyLength) * kMaxInflateRatio + 1024)
        return 1;
    // The body and the image it inflates to are held together, and what the
    // image decodes to counts against the same budget; a container the
    // budget cannot hold is refused before a byte of it is kept.
    ReplyBudget& budget = m_pArchive->Budget();
    if (!budget.Take(quint64(bodyLength)) || !budget.Take(quint64(imageLength)))
        return 1;

    quint8* body = nullptr;
    qint64 have = 0;
    while (have < bodyLength) {
        const qint64 capacity = std::min<qint64>(bodyLength, std::max(kFirstPiece, have * 2));
        auto* grown = static_cast<quint8*>(std::realloc(body, size_t(capacity)));
        if (!grown) {
            std::free(body);
            return 40;
        }
        body = grown;
        if (SafeRecv(m_socket, body + have, int(capacity - have), 0) != int(capacity - have)) {
            std::free(body);
            return 40;
        }
        have = capacity;
    }

    // The announced length is bounded by what arrived, and the pages are only
    // touched as far as the stream really inflates.
    auto* image = static_cast<quint8*>(std::malloc(size_t(imageLength)));
    if (!image) {
        std::free(body);
        return 1;
    }
    uLongf inflated = uLongf(imageLength);
    const int status = uncompress(image, &inflated, body, uLong(bodyLength));
    std::free(body);
    if (status != Z_OK) {
        std::free(image);
        return 1;
    }
    m_buffer.Attach(image, size_t(inflated));
    return 0;
}

int kestNetContainer::Send()
{
    if (m_nMode != modeStore)
        return 1;
    if (m_socket == INVALID_SOCKET)
        return 40;
    m_pArchive->Close();
    const qint64 imageLength = m_buffer.GetLength();
    if (imageLength > 0x7FFFFFFF)
        return 1;
    // At least zlib's own bound, so a tiny image always fits.
    const uLong capacity =
        std::max<uLong>(uLong(GetCompressBound(qint32(imageLength))), compressBound(uLong(imageLength)));
    auto* body = static_cast<quint8*>(std::malloc(capacity));
    if (!body)
        return 1;
    quint8* image = m_buffer.Detach();
    uLongf bodyLength = capacity;
    const int status =
        compress2(body, &bodyLength, image ? image : body, uLong(imageLength), m_nCompressionLevel);
    std::free(image);
    if (status != Z_OK) {
        std::free(body);
        return 1;
    }
    quint8 header[8];
    qToLittleEndian(qint32(imageLength), header);
    qToLittleEndian(qint32(bodyLength), header + 4);
    const bool sent =
        Socket::SendAll(m_socket, header, 8) && Socket::SendAll(m_socket, body, qint64(bodyLength));
    std::free(body);
    return sent ? 0 : 40;
}
