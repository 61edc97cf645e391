#pragma once
// A framework-archive image sent compressed over a socket: an 8-byte header
// (uncompressed length, compressed length, both int32 little-endian) and a
// zlib stream. The program only receives containers; the send side is kept so
// a peer written with this class speaks the same bytes.

#include "platform/CArchive.h"
#include "platform/CMemFile.h"
#include "platform/Socket.h"

#include <QtGlobal>

class kestNetContainer
{
public:
    enum Mode
    {
        modeStore = 0,
        modeLoad = 1
    };

    // The most a zlib stream can inflate to per compressed byte. An announced
    // image larger than this allows is not a stream this side could inflate.
    static constexpr qint64 kMaxInflateRatio = 1032;

    kestNetContainer(SOCKET socket, int mode);
    virtual ~kestNetContainer();

    kestNetContainer(const kestNetContainer&) = delete;
    kestNetContainer& operator=(const kestNetContainer&) = delete;

    CArchive& GetArchive() { return *m_pArchive; }
    // The uncompressed image a receive left, whole.
    const CMemFile& GetImage() const { return m_buffer; }

    // 0 on success (also for an empty container), 1 when misused, when the
    // body does not inflate or the reply's budget cannot hold it, 40 when the body does not arrive whole.
    int Receive();
    // 0 when sent, 1 when misused or compressing fails, 40 without a socket
    // or when a send fails.
    int Send();

    static qint32 GetCompressBound(qint32 length);

    int GetCompressionLevel() const { return m_nCompressionLevel; }
    bool GetDoCompression() const { return m_bDoCompression; }

private:
    CMemFile m_buffer{65536};
    CArchive* m_pArchive = nullptr;
    SOCKET m_socket;
    int m_nMode;
    int m_nCompressionLevel;
    bool m_bDoCompression;
};

// Receives exactly size bytes. Returns size, or -1 when the peer closed, a
// receive failed, or the peer stayed silent through every retry.
int SafeRecv(SOCKET socket, void* buffer, int size, int flags);
