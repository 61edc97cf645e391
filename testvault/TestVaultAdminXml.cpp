#include "testvault/TestVaultAdminXml.h"

#include "testvault/TestVaultAdminRecords.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <algorithm>
#include <iterator>

namespace {

// Positional codes whose bodies this vault does not model.
constexpr int kUnmodelled[] = {1044, 1045, 1046, 1047, 1051, 1052, 1058, 1059, 1060, 1061, 1064};

// The leading int "Request" of a code-first body must repeat the header's code.
void requireCode(TestVaultReader& in, int request)
{
    const qint32 code = in.Int();
    if (code != request)
        throw TestVaultError("body carries request " + std::to_string(code) + " under admin header " +
                             std::to_string(request));
}

// A request template's "Obj" flag; without a payload there is nothing to store.
bool payloadPresent(TestVaultReader& in)
{
    return in.Int() != 0;
}

} // namespace

bool TestVaultAdminXml::IsPositional(int request)
{
    switch (request) {
    case kDeleteRev:
    case kRestoreRev:
    case kSetRevisionInfo:
    case kGetNotificationInfo:
    case kSetNotificationInfo:
    case kTestQueue:
    case kGetUserInfo:
    case kSetUserInfo:
    case kGetRevData:
    case kGetUnusedDocs:
        return true;
    default:
        return std::find(std::begin(kUnmodelled), std::end(kUnmodelled), request) != std::end(kUnmodelled);
    }
}

QByteArray TestVaultAdminXml::Run(int request, const QByteArray& body, TestVaultState& state, qint32 gate,
                                  const QString& /*requester*/, qint32* result)
{
    TestVaultBufferSource source(body);
    TestVaultReader in(source);
    qint32 code = gate;
    auto ok = [&] { return code == TestVaultState::kOk; };
    QString message;
    TestVaultWriter fields;

    switch (request) {
    case kSetRevisionInfo: {
        requireCode(in, request);
        TestVaultRevisionInfo scheme;
        const bool present = payloadPresent(in);
        if (present)
            scheme.ReadPositional(in);
        if (ok())
            code = present ? (state.SetRevisionScheme(scheme), TestVaultState::kOk)
                           : TestVaultState::kInvalidRequest;
        break;
    }
    case kGetNotificationInfo: {
        requireCode(in, request);
        fields.Int(ok() ? 1 : 0);
        if (ok())
            state.Notifications().WritePositional(fields);
        break;
    }
    case kSetNotificationInfo: {
        requireCode(in, request);
        TestVaultNotificationInfo info;
        const bool present = payloadPresent(in);
        if (present)
            info.ReadPositional(in);
        if (ok())
            code = present ? (state.SetNotifications(info), TestVaultState::kOk)
                           : TestVaultState::kInvalidRequest;
        break;
    }
    case kTestQueue:
        requireCode(in, request);
        if (ok())
            code = state.TestQueue(&message);
        break;
    case kGetUserInfo: {
        // This body carries no code, only the user's name.
        const QString name = in.PositionalString();
        TestVaultUserInfo info;
        if (ok())
            code = state.GetUserInfo(name, &info);
        fields.Int(ok() ? 1 : 0);
        if (ok())
            info.WritePositional(fields);
        break;
    }
    case kSetUserInfo: {
        requireCode(in, request);
        TestVaultUserInfo info;
        const bool present = payloadPresent(in);
        if (present)
            info.ReadPositional(in);
        if (ok())
            code = present ? state.SetUserInfo(info) : TestVaultState::kInvalidRequest;
        break;
    }
    case kGetRevData: {
        requireCode(in, request);
        const QString project = in.PositionalString();
        in.PositionalString(); // Doc: the vault keeps revisions per project
        in.PositionalArray();
        in.PositionalArray();
        QStringList archive, restore;
        if (ok())
            code = state.GetRevisionData(project, &archive, &restore);
        fields.PositionalArray(ok() ? archive : QStringList());
        fields.PositionalArray(ok() ? restore : QStringList());
        break;
    }
    case kDeleteRev: {
        requireCode(in, request);
        const QString project = in.PositionalString();
        in.PositionalString();
        const QStringList revisions = in.PositionalArray() + in.PositionalArray();
        if (ok())
            code = state.DeleteRevisions(project, revisions);
        break;
    }
    case kRestoreRev: {
        requireCode(in, request);
        const QString project = in.PositionalString();
        in.PositionalString();
        const QStringList revisions = in.PositionalArray() + in.PositionalArray();
        in.PositionalArray(); // MissingDirs: always empty from the client
        QStringList missing;
        if (ok())
            code = state.RestoreRevisions(project, revisions, &missing);
        fields.PositionalArray(missing);
        break;
    }
    case kGetUnusedDocs:
        requireCode(in, request);
        fields.Int(ok() ? 1 : 0);
        if (ok())
            state.UnusedDocs().WritePositional(fields);
        break;
    default:
        // Read as a whole block already; nothing of it is understood here.
        *result = ok() ? TestVaultState::kInvalidRequest : code;
        {
            TestVaultWriter reply;
            TestVaultReplies::WriteError(reply, *result);
            return reply.Bytes();
        }
    }
    TestVaultReplies::RequireConsumed(source, "positional admin body");

    *result = code;
    TestVaultWriter reply;
    reply.Int(code);
    reply.PositionalString(message.isEmpty() ? TestVaultReplies::MessageFor(code) : message);
    reply.Raw(fields.Bytes());
    return reply.Bytes();
}
