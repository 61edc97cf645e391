/*
 * Serves one request-port connection. It reads the header block, decides the header result, and
 * answers with an error record; only on kOk does it read and answer a body. Global settings and
 * startup status are answered here. Other known requests go to the vault-tree or archive handlers,
 * which read the connection themselves, or through ServePositional for positional and check-in
 * requests. The results go into the record, and each path ends waiting for the client to close.
 */
#include "testvault/TestVaultRequestPort.h"

#include "testvault/TestVaultArchiveRequests.h"
#include "testvault/TestVaultCheckInRequests.h"
#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultPositionalRequests.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultVaultTreeRequests.h"
#include "testvault/TestVaultWriter.h"

int TestVaultRequestPort::headerResult(TestVaultState& state, const TestVaultRecord& record)
{
    const TestVaultHeader& h = record.Header;
    // A nonzero injected header error wins over every other check.
    if (const qint32 injected = state.TakeInjectedHeaderError(h.Request))
        return injected;
    // The header exchange is the whole of these two, so their answer is here.
    if (h.Request == kConnectionTest || h.Request == kLogin) {
        // Only these two take their request's injected error at the header. Global settings and
        // startup status take theirs when their body is answered.
        if (const qint32 injected = state.TakeInjectedError(h.Request))
            return injected;
    }
    switch (h.Request) {
    case kConnectionTest:
        return TestVaultState::kOk;
    // Startup status passes the header with no starting or login check, so the client can poll
    // while the server starts.
    case kStartupStatus:
        return TestVaultState::kOk;
    case kGlobalSettings:
        // Answered before any login: the login dialog needs the settings to
        // choose its mode.
        if (const qint32 update = state.RequiredUpdate())
            return update;
        return state.IsStarting() ? TestVaultState::kServerStarting : TestVaultState::kOk;
    case kLogin:
        if (const qint32 update = state.RequiredUpdate())
            return update;
        if (state.IsStarting())
            return TestVaultState::kServerStarting;
        // A set login reply overrides the credential check.
        if (const qint32 reply = state.LoginReply())
            return reply;
        return state.CheckLogin(h.User, h.Password);
    default:
        if (TestVaultPositionalRequests::Handles(h.Request) || TestVaultCheckInRequests::Handles(h.Request) ||
            TestVaultVaultTreeRequests::Handles(h.Request) || TestVaultArchiveRequests::Handles(h.Request)) {
            // A request some handler knows is refused while starting, then checked on credentials.
            if (state.IsStarting())
                return TestVaultState::kServerStarting;
            return state.CheckLogin(h.User, h.Password);
        }
        // Its body form is unknown here, so the exchange stops at the header.
        // A request this port learns gets a case here (with the login check)
        // and its body in Serve.
        return TestVaultState::kInvalidRequest;
    }
}

void TestVaultRequestPort::Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record)
{
    TestVaultReader in(connection);
    connection.AwaitRequest();
    {
        // The header is parsed from its own buffer so trailing bytes show up. HeaderRead turns
        // true only after a whole parse; any throw leaves it false.
        TestVaultBufferSource block(TestVaultReplies::ReadBlock(in, kMaxHeaderBlock, "header"));
        TestVaultReader header(block);
        record.Header.ReadPositional(header);
        TestVaultReplies::RequireConsumed(block, "header block");
        record.HeaderRead = true;
    }

    const int code = headerResult(state, record);
    record.Result = code;
    // The connection test answers kOk without checking credentials, so a login is noted only when
    // the credentials also pass.
    if (code == TestVaultState::kOk &&
        state.CheckLogin(record.Header.User, record.Header.Password) == TestVaultState::kOk)
        state.NoteLogin(connection.PeerAddress());
    {
        TestVaultWriter reply;
        TestVaultReplies::WriteError(reply, code);
        connection.Reply(TestVaultReplies::Block(reply.Bytes()));
    }
    // After an error record the server sends nothing more; it waits for the client to close.
    if (code != TestVaultState::kOk) {
        connection.WaitForPeerClose();
        return;
    }

    connection.AwaitRequest();
    switch (record.Header.Request) {
    case kGlobalSettings: {
        TestVaultBufferSource block(TestVaultReplies::ReadBlock(in, kMaxBodyBlock, "body"));
        TestVaultReader body(block);
        const qint32 request = body.Int();
        TestVaultReplies::RequireConsumed(block, "body block");
        // The body must name the same request as the header; a mismatch throws.
        if (request != kGlobalSettings)
            throw TestVaultError("body carries request " + std::to_string(request) + " under header 29");
        const qint32 result = state.TakeInjectedError(kGlobalSettings);
        record.Result = result;
        TestVaultWriter reply;
        TestVaultReplies::WriteError(reply, result);
        // A presence word of 1 says the settings follow; 0 says nothing follows.
        reply.Int(result == 0 ? 1 : 0);
        if (result == 0)
            state.GlobalSettings().WritePositional(reply);
        connection.Reply(TestVaultReplies::Block(reply.Bytes()));
        break;
    }
    case kStartupStatus: {
        // The client's storing archive is empty; the answer is the result
        // word and, on success, five ints.
        const qint32 result = state.TakeInjectedError(kStartupStatus);
        record.Result = result;
        TestVaultWriter reply;
        reply.Int(result);
        if (result == 0) {
            const TestVaultState::StartupStatus status = state.PollStartupStatus();
            reply.Int(status.Ready);
            reply.Int(status.Low);
            reply.Int(status.High);
            reply.Int(status.Position);
            reply.Int(status.Phase);
        }
        connection.Reply(reply.Bytes());
        break;
    }
    default:
        // Known requests outside these checks are served here; a connection test or login reaches
        // this point with nothing left to do.
        if (TestVaultVaultTreeRequests::Handles(record.Header.Request))
            TestVaultVaultTreeRequests::Serve(connection, in, state, record);
        else if (TestVaultArchiveRequests::Handles(record.Header.Request))
            TestVaultArchiveRequests::Serve(connection, in, state, record);
        else if (TestVaultPositionalRequests::Handles(record.Header.Request) ||
                 TestVaultCheckInRequests::Handles(record.Header.Request))
            ServePositional(connection, in, state, record);
        // The connection test and the login are the header exchange alone.
        break;
    }
    connection.WaitForPeerClose();
}

void TestVaultRequestPort::ServePositional(TestVaultConnection& connection, TestVaultReader& in, TestVaultState& state,
                                           TestVaultRecord& record)
{
    TestVaultBufferSource block(TestVaultReplies::ReadBlock(in, kMaxBodyBlock, "body"));
    TestVaultReader body(block);
    TestVaultWriter reply;
    // A request that check-in handles goes there first; the handler's result becomes the record's
    // result.
    record.Result = TestVaultCheckInRequests::Handles(record.Header.Request)
                        ? TestVaultCheckInRequests::Run(record.Header, body, state, reply)
                        : TestVaultPositionalRequests::Run(record.Header, body, state, reply);
    // Checked after Run, so a body with extra bytes throws and the built reply is never sent.
    TestVaultReplies::RequireConsumed(block, "body block");
    connection.Reply(TestVaultReplies::Block(reply.Bytes()));
}
