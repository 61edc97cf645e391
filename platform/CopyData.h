#pragma once
// What stands in for the window message that hands a block of bytes to
// another program (WM_COPYDATA): each program that accepts such blocks
// listens on a socket of the user's runtime folder named after itself and
// its process id. A block travels as three little-endian 32-bit values (the
// block's kind, the sender's window, the data's size) and then the data.
// Only the user's own processes are heard, and a block larger than the
// receiver allows is refused before anything is allocated for it.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

struct CopyDataMessage
{
    quint32 kind = 0;   // dwData
    quint32 window = 0; // the sender's window (wParam)
    QByteArray data;
    bool operator==(const CopyDataMessage&) const = default;
};

constexpr qsizetype kCopyDataHeaderSize = 12;

QByteArray EncodeCopyData(const CopyDataMessage& message);

enum class CopyDataDecode
{
    Complete,
    Incomplete, // more bytes are needed
    Bad,        // the size is beyond what the receiver allows
};
// Reads one block from the start of bytes; on Complete, used says how many bytes it took.
CopyDataDecode DecodeCopyData(QByteArrayView bytes, qsizetype maxData, CopyDataMessage* message, qsizetype* used);

// The socket of a program's process, below the user's runtime folder; empty without one.
QString CopyDataSocketPath(const QString& program, qint64 processId);
// Sends one block to the socket; false when nobody listens there or it could not all be sent.
bool SendCopyData(const QString& socketPath, const CopyDataMessage& message);

class CopyDataListener : public QObject
{
public:
    using Handler = std::function<void(const CopyDataMessage&)>;

    // How long one sender may take to hand over its block.
    static constexpr int kReadTimeoutMs = 1000;

    CopyDataListener(qsizetype maxData, Handler handler);
    ~CopyDataListener() override;

    // Listens at the path (an old socket left there is replaced); false when it cannot.
    bool Listen(const QString& socketPath);
    void Close();
    // Takes one waiting sender's block, when there is one; called by the event loop.
    void AcceptOne();

private:
    qsizetype m_nMaxData;
    Handler m_handler;
    int m_fd = -1;
    QString m_strPath;
    QSocketNotifier* m_pNotifier = nullptr;
};
