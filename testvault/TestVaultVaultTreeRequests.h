#pragma once
// The request-port requests that hand out the whole vault: the vault answer
// (the server time, the document tree, the project list and the global
// settings, compressed in one container), the project list alone in a plain
// archive, and the single-tree answer. Their bodies are framework archives,
// not positional blocks.

#include <QByteArray>
#include <QtGlobal>

class TestVaultConnection;
class TestVaultReader;
class TestVaultState;
struct TestVaultRecord;

class TestVaultVaultTreeRequests
{
public:
    static constexpr qint32 kVaultTree = 51;
    static constexpr qint32 kProjectList = 54;
    static constexpr qint32 kSingleTree = 59;
    // The single-tree request's records are the client's own; the server
    // takes what arrives until the client pauses this long.
    static constexpr int kQuietMs = 200;
    static constexpr qint64 kMaxBody = 16 * 1024 * 1024;

    static bool Handles(qint32 request);
    // Reads the body that follows the header reply and answers it.
    static void Serve(TestVaultConnection& connection, TestVaultReader& in, TestVaultState& state,
                      TestVaultRecord& record);

    // The archive image inside the vault answer's container.
    static QByteArray VaultImage(TestVaultState& state, qint64 serverTime);
};
