/*
 * Parses and answers the admin requests whose bodies are positional blocks. Run reads the body
 * from a buffer and dispatches on the request code. It collects the response fields in a separate
 * writer, checks the body was read to its end, and then builds the reply as Err, a message and
 * those fields. The gate carries a refusal decided before the call. In each branch here the body
 * is still read in full when refused, but state is left untouched and the response carries empty
 * or absent records. Codes not handled in the switch go to TestVaultMappingRequests, or to the
 * stored pairs that keep and return the raw bytes a client sent.
 */
#include "testvault/TestVaultAdminXml.h"

#include "testvault/TestVaultAdminRecords.h"
#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultMappingRequests.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

namespace {

// Records the vault keeps as the bytes the client sent (the workflow): each
// get code with its set code.
struct StoredPair
{
    int get;
    int set;
};
// A set request stores its bytes under the set code, and the matching get reads them back by that
// same code.
constexpr StoredPair kStored[] = {{1047, 1046}};

// The leading int "Request" of a code-first body must repeat the header's code.
void requireCode(TestVaultReader& in, int request)
{
    // A mismatch throws TestVaultError instead of producing a reply; for example, a body starting
    // with 1048 under header 1049 stops the request.
    const qint32 code = in.Int();
    if (code != request)
        throw TestVaultError("body carries request " + std::to_string(code) + " under admin header " +
                             std::to_string(request));
}

// A code-first request with an optional record: the record is read when its
// flag is set, and stored unless the gate refused; without a record there is
// nothing to store.
template <class Record, class Store>
qint32 storePayload(TestVaultReader& in, int request, qint32 gate, Store&& store)
{
    // The record is read before the gate is checked, so a refused request still consumes its whole
    // body; a presence flag of 0 under an ok gate gives kInvalidRequest.
    requireCode(in, request);
    Record record;
    const bool present = in.Int() != 0;
    if (present)
        record.ReadPositional(in);
    if (gate != TestVaultState::kOk)
        return gate;
    return present ? store(record) : TestVaultState::kInvalidRequest;
}

// A record kept as its bytes: the rest of the block.
struct RawRecord
{
    QByteArray Bytes;
    // Takes everything left in the body, so the stored bytes are exactly what followed the
    // presence flag.
    void ReadPositional(TestVaultReader& in) { Bytes = in.Raw(in.Source().Remaining()); }
};

const StoredPair* storedPair(int request)
{
    for (const StoredPair& pair : kStored) {
        if (pair.get == request || pair.set == request)
            return &pair;
    }
    return nullptr;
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
    case kGetCustPropInfo:
    case kSetCustPropInfo:
    case kCopyProject:
        return true;
    default:
        // Other codes count as positional only when they are a stored pair's get or set code, or a
        // mapping request.
        return storedPair(request) != nullptr || TestVaultMappingRequests::Serves(request);
    }
}

QByteArray TestVaultAdminXml::Run(int request, const QByteArray& body, TestVaultState& state, qint32 gate,
                                  const QString& requester, qint32* result)
{
    TestVaultBufferSource source(body);
    TestVaultReader in(source);
    // Starting from the gate lets a refusal pass through every branch that checks ok() and become
    // the reply's Err.
    qint32 code = gate;
    auto ok = [&] { return code == TestVaultState::kOk; };
    QString message;
    // Fields are gathered apart so Err and the message can be written ahead of them once the code
    // is final.
    TestVaultWriter fields;

    switch (request) {
    case kSetRevisionInfo:
        code =
            storePayload<TestVaultRevisionInfo>(in, request, code, [&](const TestVaultRevisionInfo& scheme) {
                state.SetRevisionScheme(scheme);
                return TestVaultState::kOk;
            });
        break;
    case kGetNotificationInfo: {
        requireCode(in, request);
        // The leading 1 or 0 tells the client whether a record follows; a refused request gets 0
        // and nothing after it.
        fields.Int(ok() ? 1 : 0);
        if (ok())
            state.Notifications().WritePositional(fields);
        break;
    }
    case kSetNotificationInfo:
        code = storePayload<TestVaultNotificationInfo>(in, request, code,
                                                       [&](const TestVaultNotificationInfo& info) {
                                                           state.SetNotifications(info);
                                                           return TestVaultState::kOk;
                                                       });
        break;
    case kTestQueue:
        requireCode(in, request);
        if (ok())
            code = state.TestQueue(&message);
        break;
    case kGetUserInfo: {
        // This body carries no code, only the user's name.
        const QString name = in.PositionalString();
        TestVaultUserInfo info;
        // GetUserInfo can fail itself, which turns the presence flag to 0 and leaves the record
        // unwritten.
        if (ok())
            code = state.GetUserInfo(name, &info);
        fields.Int(ok() ? 1 : 0);
        if (ok())
            info.WritePositional(fields);
        break;
    }
    case kSetUserInfo:
        code = storePayload<TestVaultUserInfo>(
            in, request, code, [&](const TestVaultUserInfo& info) { return state.SetUserInfo(info); });
        break;
    case kCopyProject:
        code = storePayload<TestVaultCopyProjectInfo>(
            in, request, code,
            [&](const TestVaultCopyProjectInfo& copy) { return state.CopyJob().Start(copy); });
        break;
    case kGetCustPropInfo:
    case kGetCustPropInfoAlt:
        requireCode(in, request);
        // The definitions follow always, with no presence flag.
        TestVaultCustPropDef::WriteList(fields, ok() ? state.CustPropDefs() : QList<TestVaultCustPropDef>());
        break;
    case kSetCustPropInfo:
    case kSetCustPropInfoAlt: {
        requireCode(in, request);
        const QList<TestVaultCustPropDef> defs = TestVaultCustPropDef::ReadList(in);
        if (ok())
            code = state.SetCustPropDefs(defs);
        break;
    }
    case kGetRevData: {
        requireCode(in, request);
        const QString project = in.PositionalString();
        in.PositionalString(); // Doc: the data covers the project's documents
        // The two lists are read only so the body is consumed.
        in.PositionalArray();
        in.PositionalArray();
        QStringList data;
        if (ok())
            code = state.RevisionData(project, &data);
        // The revision data arrives as the first list; the second goes back empty.
        fields.PositionalArray(ok() ? data : QStringList());
        fields.PositionalArray(QStringList());
        break;
    }
    case kDeleteRev: {
        requireCode(in, request);
        const QString project = in.PositionalString();
        const QString doc = in.PositionalString();
        const QStringList revs = in.PositionalArray();
        const QStringList batches = in.PositionalArray();
        if (ok())
            code = state.DeleteRevisions(project, doc, revs, batches, requester);
        break;
    }
    case kRestoreRev: {
        requireCode(in, request);
        const QString project = in.PositionalString();
        const QString doc = in.PositionalString();
        const QStringList revs = in.PositionalArray();
        const QStringList batches = in.PositionalArray();
        in.PositionalArray(); // MissingDirs: always empty from the client
        QStringList missing;
        if (ok())
            code = state.RestoreRevisions(project, doc, revs, batches, requester, &missing);
        // The missing list is written even on refusal, empty then, so the reply always carries
        // this field.
        fields.PositionalArray(missing);
        break;
    }
    case kGetUnusedDocs:
        requireCode(in, request);
        fields.Int(ok() ? 1 : 0);
        if (ok())
            state.UnusedDocs().WritePositional(fields);
        break;
    default: {
        // Mapping requests are tried before the stored pairs; they get the code check here and
        // write their own fields.
        if (TestVaultMappingRequests::Serves(request)) {
            requireCode(in, request);
            code = TestVaultMappingRequests::Run(request, in, state, code, fields);
            break;
        }
        const StoredPair* pair = storedPair(request);
        if (!pair)
            throw TestVaultError("positional admin request " + std::to_string(request) + " is not served");
        if (request == pair->set) {
            code = storePayload<RawRecord>(in, request, code, [&](const RawRecord& record) {
                state.SetStoredObject(request, record.Bytes);
                return TestVaultState::kOk;
            });
            break;
        }
        requireCode(in, request);
        // The lookup uses the set code because that is the key SetStoredObject used.
        const QByteArray stored = ok() ? state.StoredObject(pair->set) : QByteArray();
        // Nothing stored yet answers no record, which leaves the client's own.
        fields.Int(stored.isEmpty() ? 0 : 1);
        // The bytes go out without a length, so after the flag the client sees the same layout its
        // set request carried.
        fields.Raw(stored);
        break;
    }
    }
    // Runs after every branch, refused ones included, so bytes left unread in any body are caught
    // here.
    TestVaultReplies::RequireConsumed(source, "positional admin body");

    *result = code;
    TestVaultWriter reply;
    reply.Int(code);
    // A branch's own message wins, and only the queue test sets one; otherwise the message is
    // derived from the code.
    reply.PositionalString(message.isEmpty() ? TestVaultReplies::MessageFor(code) : message);
    reply.Raw(fields.Bytes());
    return reply.Bytes();
}
