/*
 * Answers the three vault-tree requests from the vault state. Serve dispatches on the request
 * number in the record header, reads or drains the request body, stores the result code in the
 * record and replies. VaultImage assembles the vault answer's archive in this order: the server
 * time, the tree FromVault builds, the project list and the global settings.
 */
#include "testvault/TestVaultVaultTreeRequests.h"

#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultNetContainer.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultTree.h"
#include "testvault/TestVaultWriter.h"

#include <QDateTime>

namespace {

// An archive holding a single int, sent as its own reply ahead of the vault container.
QByteArray intReply(qint32 value)
{
    TestVaultWriter out;
    out.Int(value);
    return out.Bytes();
}

// The injected code, else kNoProjects for a vault without projects: a
// successful answer always holds at least one project record.
qint32 resultFor(TestVaultState& state, qint32 request, const QList<TestVaultProjectNode>& projects)
{
    // An injected code takes precedence over the project check, even for a vault that has
    // projects.
    if (const qint32 injected = state.TakeInjectedError(request))
        return injected;
    return projects.isEmpty() ? TestVaultState::kNoProjects : TestVaultState::kOk;
}

void writeProjects(TestVaultWriter& out, const QList<TestVaultProjectNode>& projects)
{
    out.Int(qint32(projects.size()));
    for (const TestVaultProjectNode& project : projects)
        project.WriteArchive(out);
}

} // namespace

bool TestVaultVaultTreeRequests::Handles(qint32 request)
{
    return request == kVaultTree || request == kProjectList || request == kSingleTree;
}

QByteArray TestVaultVaultTreeRequests::VaultImage(TestVaultState& state, qint64 serverTime)
{
    TestVaultWriter image;
    image.Int64(serverTime);
    TestVaultTree::Write(image, TestVaultTree::FromVault(state));
    writeProjects(image, state.ProjectList());
    state.GlobalSettings().WriteArchive(image);
    return image.Bytes();
}

void TestVaultVaultTreeRequests::Serve(TestVaultConnection& connection, TestVaultReader& in,
                                       TestVaultState& state, TestVaultRecord& record)
{
    switch (record.Header.Request) {
    case kVaultTree: {
        // The time asked about and two lists; the answer is the whole vault
        // whatever they say.
        in.Int64();
        in.ArchiveStringArray();
        in.ArchiveStringArray();
        const qint32 result = resultFor(state, kVaultTree, state.ProjectList());
        record.Result = result;
        // The result goes out alone first. The compressed image follows as a second reply only on
        // kOk.
        connection.Reply(intReply(result));
        if (result == TestVaultState::kOk)
            connection.Reply(
                TestVaultNetContainer::Pack(VaultImage(state, QDateTime::currentSecsSinceEpoch())));
        break;
    }
    case kProjectList: {
        const QList<TestVaultProjectNode> projects = state.ProjectList();
        const qint32 result = resultFor(state, kProjectList, projects);
        record.Result = result;
        TestVaultWriter out;
        out.Int(result);
        // For any other result the reply carries just the code.
        if (result == TestVaultState::kOk)
            writeProjects(out, projects);
        connection.Reply(out.Bytes());
        break;
    }
    case kSingleTree: {
        // The body is drained and discarded: whatever arrives before a 200 ms pause, up to 16 MiB.
        connection.TakeAvailable(kQuietMs, kMaxBody);
        // The result here is only the injected code, with no check for an empty project list. The
        // answer is packed in a container even when it carries only a failing code.
        const qint32 result = state.TakeInjectedError(kSingleTree);
        record.Result = result;
        TestVaultWriter image;
        image.Int(result);
        if (result == TestVaultState::kOk)
            TestVaultTree::Write(image, TestVaultTree::FromVault(state));
        connection.Reply(TestVaultNetContainer::Pack(image.Bytes()));
        break;
    }
    default:
        // Only numbers accepted by Handles are dispatched; any other number throws.
        throw TestVaultError("no vault-tree body for request " + std::to_string(record.Header.Request));
    }
}
