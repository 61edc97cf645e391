/*
 * Serves one admin-port connection. Serve reads a size-bounded header block, records it, and then
 * takes one of three paths: an immediate server-text answer, a positional block handed to
 * TestVaultAdminXml, or archive-form parameters. Archive parameters come from a BodyLength blob,
 * from bytes already probed, or straight off the connection. gateFor picks the result each request
 * starts from, and run always reads the request's parameters, changes TestVaultState only when
 * that result is kOk, and writes the result word plus any data. Each path sends one reply and then
 * waits for the peer to close.
 */
#include "testvault/TestVaultAdminPort.h"

#include "testvault/TestVaultAdminXml.h"
#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultFileData.h"
#include "testvault/TestVaultNetContainer.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <memory>

namespace {

// The order sets precedence: an injected error beats "starting", which beats the login overrides,
// which beat the admin check. A login sent while starting with an error injected for it therefore
// answers the injected code.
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
    if (const qint32 code = state.CheckAdmin(h.User, h.Password))
        return code;
    // After the admin check, the status queries listed in IsStatusQuery get kOk at once; every
    // other request must also pass CheckSingleUser for the same user.
    return TestVaultAdminPort::IsStatusQuery(h.Request) ? TestVaultState::kOk : state.CheckSingleUser(h.User);
}

// Writes the refused deletion's table in the form the test chose.
void writeBlockers(TestVaultWriter& out, const QList<QStringList>& rows, int form)
{
    // Form 0 writes plain rows; any other form writes a block, where a negative form becomes block
    // form 0 and a positive one is passed through.
    if (form == 0)
        TestVaultFileData::WriteRows(out, rows);
    else
        TestVaultFileData::WriteBlock(out, rows, form < 0 ? 0 : form);
}

} // namespace

// Lists the read-only queries that gateFor lets through without the single-user check.
bool TestVaultAdminPort::IsStatusQuery(int request)
{
    switch (request) {
    case kIsVaultLocked:
    case kIsServerOptionOn:
    case kHasPendingEmail:
    case kIsSingleUserMode:
    case kGetSingleUserName:
    case kRecord1076:
        return true;
    default:
        return false;
    }
}

// An object image has no length of its own. A source that knows its remaining size gives all of
// it; otherwise the object is drained from the live connection.
QByteArray TestVaultAdminPort::takeObject(TestVaultReader& in)
{
    // A negative Remaining means the source cannot tell where it ends.
    if (in.Source().Remaining() >= 0)
        return in.Raw(in.Source().Remaining());
    auto* connection = dynamic_cast<TestVaultConnection*>(&in.Source());
    if (!connection)
        throw TestVaultError("object image on a source that cannot say where it ends");
    // Takes what arrives until the connection has been quiet for kObjectQuietMs, capped at
    // kMaxBlob bytes.
    return connection->TakeAvailable(kObjectQuietMs, kMaxBlob);
}

// Query cases write the result word, then their data only on kOk, and return early. Changing cases
// break out instead, so that the single result word at the end is their whole reply.
qint32 TestVaultAdminPort::run(const TestVaultHeader& h, TestVaultReader& in, TestVaultState& state,
                               qint32 gate, TestVaultWriter& out)
{
    const int request = h.Request;
    // Parameters are read whatever the gate says, so that the client has
    // sent everything before it hears the result.
    qint32 result = gate;
    // Captured by reference, so ok() sees every later change to result.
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
        // The lookup may itself refuse, and that refusal is what the result word reports.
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
        // Emptied before ReadArchive so that the stored toolbox lists come only from the request.
        settings.ToolboxFolders.clear();
        settings.ToolboxProjects.clear();
        settings.ReadArchive(in);
        if (ok())
            state.SetGlobalSettings(settings);
        break;
    }
    case kGetRevisionInfo:
        out.Int(result);
        if (ok())
            state.RevisionScheme().WriteArchive(out);
        return result;
    case kGetObject:
    case kGetObjectAlt: {
        // The alternate form always carries a selector word, which is read even when the gate
        // already refused; a non-zero selector only overrides a passing result.
        if (request == kGetObjectAlt && in.Int() != 0 && ok())
            result = TestVaultState::kInvalidRequest;
        // Each get reads the object stored under its matching set code, so a get before any set
        // finds nothing and answers kInvalidRequest.
        const QByteArray object = state.StoredObject(request == kGetObject ? kSetObject : kSetObjectAlt);
        if (ok() && object.isEmpty())
            result = TestVaultState::kInvalidRequest;
        out.Int(result);
        if (ok())
            out.Raw(object);
        return result;
    }
    case kSetObject:
    case kSetObjectAlt: {
        // The object is taken even on refusal, so its bytes are not left to be misread as
        // something else.
        const QByteArray object = takeObject(in);
        if (ok())
            state.SetStoredObject(request, object);
        break;
    }
    case kGetProjectInfo: {
        const QString project = in.ArchiveString();
        TestVaultProjectInfo info;
        if (ok())
            result = state.GetProjectInfo(project, &info);
        out.Int(result);
        if (ok())
            info.WriteArchive(out);
        return result;
    }
    case kGetProjectReadAccess:
    case kGetProjectWriteAccess: {
        const QString project = in.ArchiveString();
        QStringList names;
        if (ok())
            result = state.GetProjectAccess(project, request == kGetProjectWriteAccess, &names);
        out.Int(result);
        if (ok())
            out.ArchiveStringArray(names);
        return result;
    }
    case kSetProjectInfo:
    case kCreateProject: {
        const QString project = in.ArchiveString();
        TestVaultProjectInfo info;
        info.ReadArchive(in);
        if (ok())
            result = request == kCreateProject ? state.CreateProject(project, info)
                                               : state.SetProjectInfo(project, info);
        break;
    }
    case kSetProjectReadAccess:
    case kSetProjectWriteAccess: {
        const QString project = in.ArchiveString();
        const QStringList names = in.ArchiveStringArray();
        if (ok())
            result = state.SetProjectAccess(project, request == kSetProjectWriteAccess, names);
        break;
    }
    case kDeleteProject: {
        const QString project = in.ArchiveString();
        QList<QStringList> blockers;
        if (ok())
            result = state.DeleteProject(project, &blockers);
        out.Int(result);
        // The table follows every refusal, empty when no document is to blame.
        if (!ok())
            writeBlockers(out, blockers, state.FileDataForm());
        return result;
    }
    case kGetProjects: {
        const QList<TestVaultProjectNode> nodes = state.ProjectList();
        // An empty project list is reported as the kNoProjects code rather than a count of zero.
        if (ok() && nodes.isEmpty())
            result = TestVaultState::kNoProjects;
        out.Int(result);
        if (ok()) {
            out.Int(qint32(nodes.size()));
            for (const TestVaultProjectNode& node : nodes)
                node.WriteArchive(out);
        }
        return result;
    }
    case kLockVault:
        // A nonzero header Mode refuses the lock outright, before any state change.
        if (ok())
            result = h.Mode != 0 ? TestVaultState::kInvalidRequest : state.LockVault(h.User);
        // Runs whatever the result, so a test can hold the lock answer even for a refused request.
        state.Catalog().WaitWhileLockAnswerHeld();
        break;
    case kUnlockVault:
        if (ok())
            result = h.Mode != 0 ? TestVaultState::kInvalidRequest : state.UnlockVault(h.User);
        state.Catalog().WaitWhileLockAnswerHeld();
        break;
    case kIsVaultLocked:
        out.Int(result);
        if (ok())
            out.Int(state.IsVaultLocked() ? 1 : 0);
        return result;
    case kGetPropertyNames: {
        // The client always sends 0; the vault knows no other selector.
        if (in.Int() != 0 && ok())
            result = TestVaultState::kInvalidRequest;
        out.Int(result);
        if (ok())
            out.ArchiveStringArray(state.PropertyNames());
        return result;
    }
    case kGetStartupInfo:
        out.Int(result);
        if (ok())
            state.StartupInfo().WriteArchive(out);
        return result;
    case kSetStartupInfo: {
        TestVaultStartupInfo info;
        info.ReadArchive(in);
        if (ok())
            result = state.SetStartupInfo(info);
        break;
    }
    case kGetServerFile: {
        const QString kind = in.ArchiveString();
        QByteArray file;
        if (ok())
            result = state.ServerFile(kind, &file);
        out.Int(result);
        if (ok())
            out.Raw(TestVaultNetContainer::Pack(file));
        return result;
    }
    case kClearServerFile: {
        const QString kind = in.ArchiveString();
        if (ok())
            result = state.ClearServerFile(kind);
        break;
    }
    case kIsServerOptionOn:
        out.Int(result);
        if (ok())
            out.Int(state.ServerOption() ? 1 : 0);
        return result;
    case kSetServerOptionOn:
    case kSetServerOptionOff:
        if (ok())
            state.SetServerOption(request == kSetServerOptionOn);
        break;
    case kSetSingleUserMode: {
        const QString user = in.ArchiveString();
        if (ok())
            result = h.Mode != 0 ? TestVaultState::kInvalidRequest : state.SetSingleUserMode(h.User, user);
        break;
    }
    case kClearSingleUserMode:
        if (ok())
            result = h.Mode != 0 ? TestVaultState::kInvalidRequest : state.ClearSingleUserMode(h.User);
        break;
    case kIsSingleUserMode:
        out.Int(result);
        if (ok())
            out.Int(state.IsSingleUserMode() ? 1 : 0);
        return result;
    case kGetSingleUserName:
        out.Int(result);
        if (ok())
            out.ArchiveString(state.SingleUserName());
        return result;
    case kGetCatalogStatus:
        out.Int(result);
        if (ok())
            state.Catalog().Status().value_or(state.CatalogStatus()).WriteArchive(out);
        return result;
    case kRebuildCatalog:
    case kResetCatalog:
        // The stall is waited out before the lock check. When the test cuts it, TestVaultClosed
        // ends the connection with no reply at all.
        if (!state.Catalog().WaitWhileStalled())
            throw TestVaultClosed("catalog operation cut by the test");
        if (ok())
            result = state.CheckLock(h.User);
        if (ok())
            result = request == kRebuildCatalog ? state.RebuildCatalog() : state.ResetCatalog();
        break;
    case kRepairVault: {
        TestVaultRepairInfo info;
        info.ReadArchive(in);
        if (ok())
            result = state.CheckLock(h.User);
        if (ok())
            state.RecordRepair(info);
        break;
    }
    case kRecordTwoStrings:
    case kRecordTwoStringsTwoInts:
    case kRecordTwoStringsInt:
    case kRecord1023:
    case kRecord1032:
    case kRecord1076:
    case kRecord1500: {
        // The first three codes carry two strings. The two-ints form then adds two ints and the
        // one-int form adds one; the other codes carry nothing and are recorded by code alone.
        TestVaultState::RecordedCall call;
        call.Request = request;
        if (request == kRecordTwoStrings || request == kRecordTwoStringsTwoInts ||
            request == kRecordTwoStringsInt) {
            call.Strings.append(in.ArchiveString());
            call.Strings.append(in.ArchiveString());
        }
        if (request == kRecordTwoStringsTwoInts || request == kRecordTwoStringsInt)
            call.Ints.append(in.Int());
        if (request == kRecordTwoStringsTwoInts)
            call.Ints.append(in.Int());
        if (ok())
            state.RecordCall(call);
        break;
    }
    default:
        // Its parameters cannot be read without knowing the request; the
        // answer comes at once and the connection ends.
        result = TestVaultState::kInvalidRequest;
        break;
    }
    // Shared end for changing requests and the default case: the reply is the result word alone.
    out.Int(result);
    return result;
}

void TestVaultAdminPort::Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record)
{
    TestVaultReader in(connection);
    {
        // The header is read as one length-prefixed block of at most kMaxHeaderBlock bytes;
        // RequireConsumed then rejects any bytes left over inside it.
        TestVaultBufferSource block(TestVaultReplies::ReadBlock(in, kMaxHeaderBlock, "admin header"));
        TestVaultReader header(block);
        record.Header.ReadAdmin(header);
        TestVaultReplies::RequireConsumed(block, "admin header block");
        // Set only after the whole block parsed, so a record with HeaderRead set always holds a
        // complete header.
        record.HeaderRead = true;
    }
    const TestVaultHeader& h = record.Header;
    // A client that is not an admin has its further input capped at kMaxUnadmitted bytes.
    if (state.CheckAdmin(h.User, h.Password) == TestVaultState::kOk)
        state.NoteLogin(connection.PeerAddress());
    else
        connection.LimitReceive(kMaxUnadmitted);

    if (h.Request == kServerText) {
        // Answered at once with the text alone: no result word, so a refused
        // login gets an empty text.
        TestVaultWriter text;
        text.ArchiveString(gateFor(h, state) == TestVaultState::kOk ? state.ServerText() : QString());
        connection.Reply(text.Bytes());
        connection.WaitForPeerClose();
        return;
    }
    // 1065 and 1066 come in two forms under one code: the positional block
    // is its own length followed by the code; anything else is the archive
    // form, whose bytes are then read from what arrived.
    std::unique_ptr<TestVaultBufferSource> arrived;
    bool positional = TestVaultAdminXml::IsPositional(h.Request);
    // With no BodyLength, the bytes already sent decide the form. For example, with 12 bytes
    // arrived, the first word must be 8 and the second must equal the request code for the
    // positional form to be chosen.
    if ((h.Request == kGetObjectAlt || h.Request == kSetObjectAlt) && h.BodyLength == 0) {
        const QByteArray bytes = connection.TakeAvailable(kObjectQuietMs, kMaxBlob);
        TestVaultBufferSource probe(bytes);
        TestVaultReader words(probe);
        positional = bytes.size() >= 8 && words.Int() == bytes.size() - 4 && words.Int() == h.Request;
        // Kept whichever form was chosen, because those bytes are already off the connection and
        // would otherwise be lost.
        arrived = std::make_unique<TestVaultBufferSource>(bytes);
    }
    if (positional) {
        TestVaultReader blockIn(arrived ? static_cast<TestVaultSource&>(*arrived) : connection);
        const QByteArray body =
            TestVaultReplies::ReadBlock(blockIn, TestVaultAdminXml::kMaxBlock, "positional body");
        // The gate is worked out only after the body has been read, so the client has finished
        // sending before it gets an answer.
        const qint32 gate = gateFor(h, state);
        const QByteArray reply = TestVaultAdminXml::Run(h.Request, body, state, gate, h.User, &record.Result);
        connection.Reply(TestVaultReplies::Block(reply));
        connection.WaitForPeerClose();
        return;
    }

    TestVaultWriter out;
    // A negative length, or one above kMaxBlob, ends the connection as a protocol error before any
    // parameter is read.
    if (h.BodyLength < 0 || h.BodyLength > kMaxBlob)
        throw TestVaultError("admin BodyLength out of range: " + std::to_string(h.BodyLength));
    std::unique_ptr<TestVaultBufferSource> blob;
    // A positive BodyLength reads exactly that many bytes; otherwise probed bytes are used if
    // there are any, and failing both the parameters are read straight off the connection.
    if (h.BodyLength > 0)
        blob = std::make_unique<TestVaultBufferSource>(in.Raw(h.BodyLength));
    else if (arrived)
        blob = std::move(arrived);
    TestVaultReader params(blob ? static_cast<TestVaultSource&>(*blob) : connection);

    const qint32 gate = gateFor(h, state);
    record.Result = run(h, params, state, gate, out);
    // Skipped on kInvalidRequest, since the default case reads no parameters and would always
    // leave the blob unconsumed.
    if (blob && record.Result != TestVaultState::kInvalidRequest)
        TestVaultReplies::RequireConsumed(*blob, "parameter blob");
    // One reply per connection; the handler then waits for the client to close rather than closing
    // first.
    connection.Reply(out.Bytes());
    connection.WaitForPeerClose();
}
