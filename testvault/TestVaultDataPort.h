#pragma once
// The server's side of the data port: a raw int32 command and its values,
// with no header. Uploads are kept in the vault's file store until a request
// registers them; downloads answer the result, for documents two times, the
// size, and then the bytes, and the server closes the connection to end
// them. The server version queries are answered here too.

#include "testvault/TestVaultConnection.h"

#include <QByteArray>

class TestVaultSource;
class TestVaultState;
struct TestVaultRecord;

// Where one data-port exchange reads and answers: a live connection, or a
// buffer when the parser is driven without a socket.
class TestVaultDataChannel
{
public:
    virtual ~TestVaultDataChannel() = default;
    virtual TestVaultSource& Input() = 0;
    virtual void Reply(const QByteArray& bytes) = 0;
    virtual void ReplyStream(qint64 size, const TestVaultConnection::Fill& fill) = 0;
    // Off while file contents pass, so they are not kept in the record.
    virtual void SetRecording(bool on) = 0;
};

class TestVaultDataPort
{
public:
    static constexpr int kPutFile = 2000;
    static constexpr int kGetDocumentFile = 2001;
    static constexpr int kGetDocumentFileAlt = 2002;
    static constexpr int kGetAssociatedFile = 2003;
    static constexpr int kDownloadUpdater = 3000;
    static constexpr int kServerVersion = 3002;
    static constexpr int kServerVersionEx = 3004;
    static constexpr int kServerVersionInfo = 3005;
    // The longest name, revision or extension accepted, in bytes.
    static constexpr qint32 kMaxNameBytes = 32768;

    static void Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record);
    // Carries out one command. True when the answer is ended by the server's
    // close (a download); false when the client is to close first.
    // mayStore is false for a client whose address never logged in: its
    // upload is received and answered, but nothing of it is kept.
    static bool Run(TestVaultDataChannel& channel, TestVaultState& state, TestVaultRecord& record,
                    bool mayStore = true);
};
