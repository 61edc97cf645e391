#include "testvault/TestVaultDataPort.h"

#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

void TestVaultDataPort::Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record)
{
    TestVaultReader in(connection);
    record.Command = in.Int();
    switch (record.Command) {
    case kServerVersion:
    case kServerVersionEx:
    case kServerVersionInfo: {
        const qint32 platform = in.Int(); // 2, or 3 from a 64-bit client
        const qint32 clientKind = in.Int();
        Q_UNUSED(platform);
        Q_UNUSED(clientKind);
        const qint32 result = state.TakeInjectedError(record.Command);
        record.Result = result;
        const TestVaultState::ServerVersion version = state.Version();
        // The client reads every value whatever the result.
        TestVaultWriter out;
        out.Int(result);
        out.Int(version.Code);
        if (record.Command == kServerVersionEx) {
            out.Int(version.Extra);
            out.NarrowString(version.Text1);
        } else if (record.Command == kServerVersionInfo) {
            out.NarrowString(version.Text1);
            out.NarrowString(version.Text2);
            out.Int(version.Extra);
        }
        connection.Reply(out.Bytes());
        break;
    }
    default:
        throw TestVaultError("unknown data port command " + std::to_string(record.Command));
    }
    connection.WaitForPeerClose();
}
