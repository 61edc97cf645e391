#pragma once
// The admin requests whose bodies travel in the positional stream: after the
// header block the client sends one length-prefixed block, the server answers
// one (Err, Message and the response's fields). Covered: the revision scheme
// (1017), notifications (1048, 1049), the queue test (1050), the user record
// (1053, 1054), revision data, deletion and restoring (1062, 64, 73) and the
// unused documents table (1501). The other positional codes are read and
// answered with kInvalidRequest, so their clients still get a whole reply.

#include <QByteArray>
#include <QString>

class TestVaultState;

class TestVaultAdminXml
{
public:
    static constexpr int kMaxBlock = 64 * 1024 * 1024;

    static constexpr int kDeleteRev = 64;
    static constexpr int kRestoreRev = 73;
    static constexpr int kSetRevisionInfo = 1017;
    static constexpr int kGetNotificationInfo = 1048;
    static constexpr int kSetNotificationInfo = 1049;
    static constexpr int kTestQueue = 1050;
    static constexpr int kGetUserInfo = 1053;
    static constexpr int kSetUserInfo = 1054;
    static constexpr int kGetRevData = 1062;
    static constexpr int kGetUnusedDocs = 1501;

    // Whether the request's body is a positional block on the admin port.
    static bool IsPositional(int request);

    // Parses the request block, runs it unless gate holds a refusal, and
    // returns the reply block's body; *result is its Err.
    static QByteArray Run(int request, const QByteArray& body, TestVaultState& state, qint32 gate,
                          const QString& requester, qint32* result);
};
