#pragma once
// The admin requests whose bodies travel in the positional stream: after the
// header block the client sends one length-prefixed block, the server answers
// one (Err, Message and the response's fields): the revision scheme, custom
// property definitions, notifications and the queue test, the user record,
// copy project, revision data, deletion and restoring, and the unused
// documents table. The workflow is kept as the record bytes the client
// stored; the mappings and title-block definitions are served by
// TestVaultMappingRequests.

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
    static constexpr int kGetCustPropInfo = 1044;
    static constexpr int kSetCustPropInfo = 1045;
    static constexpr int kGetCustPropInfoAlt = 1065;
    static constexpr int kSetCustPropInfoAlt = 1066;
    static constexpr int kCopyProject = 1064;
    static constexpr int kGetNotificationInfo = 1048;
    static constexpr int kSetNotificationInfo = 1049;
    static constexpr int kTestQueue = 1050;
    static constexpr int kGetUserInfo = 1053;
    static constexpr int kSetUserInfo = 1054;
    static constexpr int kGetRevData = 1062;
    static constexpr int kGetUnusedDocs = 1501;

    // Whether the request's body is a positional block on the admin port.
    // 1065 and 1066 also have an archive form; the admin port tells them
    // apart by what follows the header.
    static bool IsPositional(int request);

    // Parses the request block, runs it unless gate holds a refusal, and
    // returns the reply block's body; *result is its Err.
    static QByteArray Run(int request, const QByteArray& body, TestVaultState& state, qint32 gate,
                          const QString& requester, qint32* result);
};
