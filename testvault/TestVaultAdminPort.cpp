#include "testvault/TestVaultAdminPort.h"

#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <memory>

namespace {


qint32 gateFor(const TestVaultHeader& h, TestVaultState& state)
{
    if (const qint32 injected = state.TakeInjectedError(h.Request))
        return injected;
    if (state.IsStarting())
        return TestVaultState::kServerStarting;
    if (h.Request == TestVaultAdminPort::kLogin) {
        if (const qint32 update = state.RequiredUpdate())
            return update;
        if (const qint32 reply = state.LoginReply())
            return reply;
    }
    // Every admin request carries the login and is only for administrators.
    return state.CheckAdmin(h.User, h.Password);
}

} // namespace

qint32 TestVaultAdminPort::run(int request, TestVaultReader& in, TestVaultState& state, qint32 gate,
                               TestVaultWriter& out)
{
    // Parameters are read whatever the gate says, so that the client has
    // sent everything before it hears the result.
    qint32 result = gate;
    auto ok = [&] { return result == TestVaultState::kOk; };
    switch (request) {
    case kGetServerInfo: {
        out.Int(result);
        if (ok()) {
            const TestVaultState::ServerInfo info = state.Info();
            for (const QString& text : {info.Text1, info.Text2, info.Text3, info.Text4, info.ServerComputerName})
                out.ArchiveString(text);
        }
        return result;
    }
    case kHasPendingEmail:
        out.Int(result);
        if (ok())
            out.Int(state.HasPendingEmail() ? 1 : 0);
        return result;
    case kGetUsers:
        out.Int(result);
        if (ok())
            out.ArchiveStringArray(state.Users());
        return result;
    case kGetGroups:
        out.Int(result);
        if (ok())
            out.ArchiveStringArray(state.Groups());
        return result;
    case kGetGroupMembers: {
        const QString group = in.ArchiveString();
        QStringList members, second;
        if (ok())
            result = state.GetGroupMembers(group, &members, &second);
        out.Int(result);
        if (ok()) {
            out.ArchiveStringArray(members);
            out.ArchiveStringArray(second);
        }
        return result;
    }
    case kAddUser: {
        const QString name = in.ArchiveString();
        if (ok())
            result = state.AddUser(name);
        break;
    }
    case kRenameUser: {
        const QString oldName = in.ArchiveString();
        const QString newName = in.ArchiveString();
        if (ok())
            result = state.RenameUser(oldName, newName);
        break;
    }
    case kDeleteUser: {
        const QString name = in.ArchiveString();
        if (ok())
            result = state.DeleteUser(name);
        break;
    }
    case kSetAdminUsers: {
        const QString text = in.ArchiveString();
        const QStringList admins = in.ArchiveStringArray();
        if (ok())
            result = state.SetAdminUsers(text, admins);
        break;
    }
    case kSetGroupMembers: {
        const QString group = in.ArchiveString();
        const QStringList members = in.ArchiveStringArray();
        const QStringList second = in.ArchiveStringArray();
        if (ok())
            result = state.SetGroupMembers(group, members, second);
        break;
    }
    case kDeleteGroup: {
        const QString group = in.ArchiveString();
        if (ok())
            result = state.DeleteGroup(group);
        break;
    }
    case kLogin:
        break;
    case kGetAdminUsers: {
        in.ArchiveString(); // the selector text; this vault has one list
        out.Int(result);
        // The client reads the list whatever the result.
        out.ArchiveStringArray(ok() ? state.AdminUsers() : QStringList());
        return result;
    }
    case kAddGroup: {
        const QString group = in.ArchiveString();
        if (ok())
            result = state.AddGroup(group);
        break;
    }
    case kRenameGroup: {
        const QString oldName = in.ArchiveString();
        const QString newName = in.ArchiveString();
        if (ok())
            result = state.RenameGroup(oldName, newName);
        break;
    }
    case kGetGlobalSettings:
        out.Int(result);
        if (ok())
            state.GlobalSettings().WriteArchive(out);
        return result;
    case kSetGlobalSettings: {
        TestVaultGlobalSettings settings;
        settings.ToolboxFolders.clear();
        settings.ToolboxProjects.clear();
        settings.ReadArchive(in);
        if (ok())
            state.SetGlobalSettings(settings);
        break;
    }
    default:
        // Its parameters cannot be read without knowing the request; the
        // answer comes at once and the connection ends.
        result = TestVaultState::kInvalidRequest;
        break;
    }
    out.Int(result);
    return result;
}

void TestVaultAdminPort::Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record)
{
    TestVaultReader in(connection);
    {
        TestVaultBufferSource block(TestVaultReplies::ReadBlock(in, kMaxHeaderBlock, "admin header"));
        TestVaultReader header(block);
        record.Header.ReadAdmin(header);
        TestVaultReplies::RequireConsumed(block, "admin header block");
        record.HeaderRead = true;
    }
    const TestVaultHeader& h = record.Header;

    TestVaultWriter out;
    if (h.BodyLength < 0 || h.BodyLength > kMaxBlob)
        throw TestVaultError("admin BodyLength out of range: " + std::to_string(h.BodyLength));
    std::unique_ptr<TestVaultBufferSource> blob;
    if (h.BodyLength > 0)
        blob = std::make_unique<TestVaultBufferSource>(in.Raw(h.BodyLength));
    TestVaultReader params(blob ? static_cast<TestVaultSource&>(*blob) : connection);

    const qint32 gate = gateFor(h, state);
    record.Result = run(h.Request, params, state, gate, out);
    if (blob && record.Result != TestVaultState::kInvalidRequest)
        TestVaultReplies::RequireConsumed(*blob, "parameter blob");
    connection.Reply(out.Bytes());
    connection.WaitForPeerClose();
}
