#pragma once
// The request port's archive operations on the server's side. After the
// header exchange the client sends its values in the framework archive's
// forms; the server reads them by their structure, carries the request out
// and answers the int32 result followed, as each request prescribes, by its
// values. Each request is one row of a table: the kinds of the values it
// sends, the kinds it reads back, when those follow the result, and what it
// does. Requests that no page sends keep what they are given in the state's
// archive values and answer it back on the request that reads it; the
// records they carry are string tables.

#include <QtGlobal>

class TestVaultConnection;
class TestVaultReader;
class TestVaultState;
class TestVaultWriter;
struct TestVaultArchiveArgs;
struct TestVaultHeader;
struct TestVaultRecord;

// One archive request being served.
struct TestVaultArchiveCall
{
    const TestVaultHeader& Header;
    const TestVaultArchiveArgs& Args;
    TestVaultState& State;
    // The values that follow the result, when the request's rule sends them.
    TestVaultWriter& Reads;
    // The code a test asked this request to answer; 0 for none.
    qint32 Injected;
};

class TestVaultArchiveRequests
{
public:
    static constexpr qint32 kDeleteDocument = 3;
    static constexpr qint32 kCheckNewDocumentName = 8;
    static constexpr qint32 kValidateRevision = 11;
    static constexpr qint32 kDocumentRevisions = 14;
    static constexpr qint32 kProjectInfo = 32;
    static constexpr qint32 kDocumentSummaries = 39;
    static constexpr qint32 kPropertyData = 40;
    static constexpr qint32 kConfigData = 41;
    static constexpr qint32 kDocumentModifiedTimes = 53;
    static constexpr qint32 kPreviewInfoAlt = 127;
    // Shared with a positional request; the body's first word tells them apart.
    static constexpr qint32 kSharedWithPositional = 90;

    static bool Handles(qint32 request);

    // Reads the values of record.Header.Request from in, answers the result
    // and the values that follow it as one reply.
    static void Serve(TestVaultConnection& connection, TestVaultReader& in, TestVaultState& state,
                      TestVaultRecord& record);

    // The answer alone: reads the body from in and writes the result and its
    // values to out; returns the result. Serve sends what this writes.
    static qint32 Answer(const TestVaultHeader& header, TestVaultReader& in, TestVaultState& state,
                         TestVaultWriter& out);
};
