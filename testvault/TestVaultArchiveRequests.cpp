#include "testvault/TestVaultArchiveRequests.h"

#include "testvault/TestVaultArchiveBody.h"
#include "testvault/TestVaultArchiveDocuments.h"
#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultRequestPort.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <QDateTime>

#include <cstring>

namespace {

// Request 58's answer when some of the keys it asks about hold nothing; the
// list of those that do follows all the same.
constexpr qint32 kSomeUnknown = 6;

// When the values of the Reads column follow the result.
enum class When
{
    OnZero,
    OnNonZero,
    OnZeroOrSix,
    Always
};

// What a request does with what it was sent.
enum class Effect
{
    // Only reads the stored values.
    None,
    // The strings after the key replace the key's texts.
    Replace,
    // The strings after the key are appended to the key's texts.
    Append,
    // Forgets the key's texts and record.
    Forget,
    // The record is kept under the key (the first string, or empty).
    StoreRecord,
    // Each entry of the first list keys the entry of the second list at its
    // place; the strings after the key replace the key's texts.
    PairLists,
    // Every entry of the first list gets the request's strings as its texts.
    EachKey,
    // The first int becomes the vault flag.
    SetFlag,
    // 6 when a key of the first list holds no texts.
    KeysKnown
};

// The arguments the client checks before it sends; the server refuses the
// same bodies with TestVaultState::kInvalidRequest.
enum class Check
{
    None,
    // The first list holds at least one entry.
    FirstList,
    // The first two lists hold the same number of entries, at least one.
    EqualLists,
    // As EqualLists, and the third list is not empty.
    EqualListsAndThird,
    // The first string is not empty.
    FirstString,
    // FirstString and EqualLists.
    FirstStringAndEqualLists
};

using Special = qint32 (*)(const TestVaultArchiveCall&);

// The kinds a request reads back, besides the send kinds of the body reader:
// 'r' a record, 's' a string, 'l' a string list, 'i' an int, 't' a time, 'f'
// the vault flag, 'j' one int per entry of the list before it (when the
// request's flag is set), 'k' the keys of the first list that hold texts,
// 'v' the first text of each of those, 'L' one list per entry of the first
// list, 'T' one raw time per entry of the first list.
struct Entry
{
    qint32 code;
    const char* sends;
    const char* reads;
    When when = When::OnZero;
    Effect effect = Effect::None;
    Check check = Check::None;
    // The requests a page sends act on the vault's documents and projects.
    Special special = nullptr;
};

namespace ArchiveDocs = TestVaultArchiveDocuments;
using Requests = TestVaultArchiveRequests;

const Entry kEntries[] = {
    {Requests::kDeleteDocument, "s", "", When::OnNonZero, Effect::None, Check::None, ArchiveDocs::DeleteDocument},
    {5, "s", "r"},
    {7, "s", "", When::OnZero, Effect::Forget},
    {Requests::kCheckNewDocumentName, "s", "", When::OnZero, Effect::None, Check::None, ArchiveDocs::CheckNewDocumentName},
    {Requests::kValidateRevision, "ss", "", When::OnZero, Effect::None, Check::None, ArchiveDocs::ValidateRevision},
    {Requests::kDocumentRevisions, "s", "", When::OnZero, Effect::None, Check::None, ArchiveDocs::DocumentRevisions},
    {16, "s", "rr"},
    {17, "ss", "", When::OnZero, Effect::Replace},
    {18, "sss", "", When::OnZero, Effect::Replace},
    {19, "ss", "r"},
    {21, "ss", "", When::OnZero, Effect::Append},
    {24, "si", "lj"},
    {25, "sss", "s"},
    {26, "ssss", "", When::OnZero, Effect::Replace},
    {27, "ss", "l"},
    {28, "sss", "", When::OnZero, Effect::Append},
    {30, "ss", "i"},
    {31, "sr", "", When::OnZero, Effect::StoreRecord},
    {Requests::kProjectInfo, "s", "", When::OnZero, Effect::None, Check::None, ArchiveDocs::ProjectInfo},
    {33, "sr", "", When::OnZero, Effect::StoreRecord},
    {35, "ss", "r"},
    {36, "i", "r"},
    {37, "i", "r"},
    {38, "l", "kv", When::OnZero, Effect::None, Check::FirstList},
    {Requests::kDocumentSummaries, "ll", "", When::OnZero, Effect::None, Check::FirstList, ArchiveDocs::DocumentSummaries},
    {Requests::kPropertyData, "ll", "", When::OnZero, Effect::None, Check::EqualLists, ArchiveDocs::PropertyData},
    {Requests::kConfigData, "ll", "", When::OnZero, Effect::None, Check::EqualLists, ArchiveDocs::ConfigData},
    {42, "lll", "L", When::OnZero, Effect::None, Check::EqualListsAndThird},
    {43, "r", "", When::OnZero, Effect::StoreRecord},
    {44, "r", "", When::OnZero, Effect::StoreRecord},
    {45, "rs", "", When::OnZero, Effect::StoreRecord},
    {46, "", "f", When::Always},
    {50, "ss", "i"},
    {Requests::kDocumentModifiedTimes, "il", "T", When::OnZero, Effect::None, Check::FirstList},
    {55, "ssssll", "", When::OnZero, Effect::PairLists, Check::FirstStringAndEqualLists},
    {56, "sss", "", When::OnZero, Effect::Replace, Check::FirstString},
    {57, "liiiss", "", When::OnZero, Effect::EachKey, Check::FirstList},
    {58, "l", "k", When::OnZeroOrSix, Effect::KeysKnown, Check::FirstList},
    {87, "s", "s"},
    {88, "ssii", "r"},
    {89, "ssii", "r"},
    {Requests::kSharedWithPositional, "i", "r"},
    {114, "l", "rT", When::OnZero, Effect::None, Check::FirstList},
    {115, "", "t"},
    {116, "l", "r", When::OnZero, Effect::None, Check::FirstList},
    {119, "sss", "rs"},
    {120, "", "s"},
    {121, "ill", "T", When::OnZero, Effect::None, Check::EqualLists},
    {122, "i", "", When::OnZero, Effect::SetFlag},
    {123, "s", "rr"},
    {124, "s", "i"},
    {125, "s", "rrr"},
    {126, "s", "rrr"},
    {Requests::kPreviewInfoAlt, "sss", "", When::OnZero, Effect::None, Check::None, ArchiveDocs::PreviewInfoAlt},
    {130, "sss", "i"},
    {132, "ss", "rrrrrr"},
};

const Entry* entryFor(qint32 code)
{
    for (const Entry& entry : kEntries) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

bool followsResult(When when, qint32 result)
{
    switch (when) {
    case When::OnZero:
        return result == TestVaultState::kOk;
    case When::OnNonZero:
        return result != TestVaultState::kOk;
    case When::OnZeroOrSix:
        return result == TestVaultState::kOk || result == kSomeUnknown;
    case When::Always:
        return true;
    }
    return false;
}

bool passes(Check check, const TestVaultArchiveArgs& a)
{
    const auto equalLists = [&] { return !a.List(0).isEmpty() && a.List(0).size() == a.List(1).size(); };
    switch (check) {
    case Check::None:
        return true;
    case Check::FirstList:
        return !a.List(0).isEmpty();
    case Check::EqualLists:
        return equalLists();
    case Check::EqualListsAndThird:
        return equalLists() && !a.List(2).isEmpty();
    case Check::FirstString:
        return !a.String(0).isEmpty();
    case Check::FirstStringAndEqualLists:
        return !a.String(0).isEmpty() && equalLists();
    }
    return false;
}

// The key of a request's stored values: its first string, else empty.
QString keyOf(const TestVaultArchiveArgs& a)
{
    return a.String(0);
}

qint32 apply(Effect effect, const TestVaultArchiveArgs& a, TestVaultState& state)
{
    TestVaultArchiveValues& values = state.ArchiveValues();
    const QString key = keyOf(a);
    const QStringList rest = a.Strings.mid(1);
    switch (effect) {
    case Effect::None:
        break;
    case Effect::Replace:
        values.SetStrings(key, rest);
        break;
    case Effect::Append:
        values.AppendStrings(key, rest);
        break;
    case Effect::Forget:
        values.Clear(key);
        break;
    case Effect::StoreRecord:
        values.SetRecord(key, a.Records.value(0));
        break;
    case Effect::PairLists:
        for (qsizetype i = 0; i < a.List(0).size(); ++i)
            values.SetStrings(a.List(0)[i], {a.List(1).value(i)});
        values.SetStrings(key, rest);
        break;
    case Effect::EachKey:
        for (const QString& each : a.List(0))
            values.SetStrings(each, a.Strings);
        break;
    case Effect::SetFlag:
        values.SetFlag(a.Int(0));
        break;
    case Effect::KeysKnown:
        for (const QString& each : a.List(0)) {
            if (!values.HasStrings(each))
                return kSomeUnknown;
        }
        break;
    }
    return TestVaultState::kOk;
}

QStringList knownKeys(const TestVaultArchiveArgs& a, const TestVaultArchiveValues& values)
{
    QStringList keys;
    for (const QString& each : a.List(0)) {
        if (values.HasStrings(each))
            keys.append(each);
    }
    return keys;
}

// Writes the stored values a generic request reads back, kind by kind.
void writeReads(const char* reads, const TestVaultArchiveArgs& a, TestVaultState& state, TestVaultWriter& out)
{
    const TestVaultArchiveValues& values = state.ArchiveValues();
    const QString key = keyOf(a);
    const QStringList texts = values.Strings(key);
    for (const char* kind = reads; *kind; ++kind) {
        switch (*kind) {
        case 'r': {
            const QByteArray record = values.Record(key);
            out.Raw(record.isEmpty() ? TestVaultArchiveBody::EmptyFileData() : record);
            break;
        }
        case 's':
            out.ArchiveString(texts.value(0));
            break;
        case 'l':
            out.ArchiveStringArray(texts);
            break;
        case 'i':
            out.Int(qint32(texts.size()));
            break;
        case 't':
            out.Int64(QDateTime::currentSecsSinceEpoch());
            break;
        case 'f':
            out.Int(values.Flag());
            break;
        case 'j':
            // After a list: one int per entry, only when the flag asks for
            // them and the list has entries.
            if (a.Int(0) != 0) {
                for (const QString& text : texts)
                    out.Int(qint32(text.size()));
            }
            break;
        case 'k':
            out.ArchiveStringArray(knownKeys(a, values));
            break;
        case 'v': {
            QStringList firsts;
            for (const QString& each : knownKeys(a, values))
                firsts.append(values.Strings(each).value(0));
            out.ArchiveStringArray(firsts);
            break;
        }
        case 'L':
            for (const QString& each : a.List(0))
                out.ArchiveStringArray(values.Strings(each));
            break;
        case 'T':
            // The flag, where the request sends one, chooses the time.
            TestVaultArchiveDocuments::WriteDocumentTimes(state, a.List(0), a.Int(0, 1), out);
            break;
        default:
            throw TestVaultError(std::string("unknown read kind ") + *kind);
        }
    }
}

// Hands back the words already taken from the connection before the rest.
class PrefixedSource : public TestVaultSource
{
public:
    PrefixedSource(QByteArray prefix, TestVaultSource& rest) : m_prefix(std::move(prefix)), m_rest(rest) {}
    void Take(char* out, qint64 count) override
    {
        const qint64 fromPrefix = qMin(count, qint64(m_prefix.size()) - m_position);
        std::memcpy(out, m_prefix.constData() + m_position, size_t(fromPrefix));
        m_position += fromPrefix;
        if (count > fromPrefix)
            m_rest.Take(out + fromPrefix, count - fromPrefix);
    }
    qint64 Remaining() const override
    {
        const qint64 rest = m_rest.Remaining();
        return rest < 0 ? -1 : rest + m_prefix.size() - m_position;
    }

private:
    QByteArray m_prefix;
    qint64 m_position = 0;
    TestVaultSource& m_rest;
};

} // namespace

bool TestVaultArchiveRequests::Handles(qint32 request)
{
    return entryFor(request) != nullptr;
}

qint32 TestVaultArchiveRequests::Answer(const TestVaultHeader& header, TestVaultReader& in, TestVaultState& state,
                                        TestVaultWriter& out)
{
    const Entry* entry = entryFor(header.Request);
    if (!entry)
        throw TestVaultError("no archive request " + std::to_string(header.Request));
    const TestVaultArchiveArgs args = TestVaultArchiveBody::Read(in, entry->sends);
    TestVaultWriter reads;
    const TestVaultArchiveCall call{header, args, state, reads, state.TakeInjectedError(header.Request)};
    qint32 result = call.Injected;
    if (entry->special) {
        result = passes(entry->check, args) ? entry->special(call) : (call.Injected ? call.Injected : TestVaultState::kInvalidRequest);
    } else {
        if (result == TestVaultState::kOk)
            result = passes(entry->check, args) ? apply(entry->effect, args, state) : TestVaultState::kInvalidRequest;
        if (followsResult(entry->when, result))
            writeReads(entry->reads, args, state, reads);
    }
    out.Int(result);
    if (followsResult(entry->when, result))
        out.Raw(reads.Bytes());
    return result;
}

void TestVaultArchiveRequests::Serve(TestVaultConnection& connection, TestVaultReader& in, TestVaultState& state,
                                     TestVaultRecord& record)
{
    if (record.Header.Request == kSharedWithPositional) {
        // The archive form sends an int 0; the positional form's block
        // length is never 0. The word read to tell them apart is read again.
        TestVaultWriter lead;
        lead.Int(in.Int());
        PrefixedSource source(lead.Bytes(), in.Source());
        TestVaultReader body(source);
        if (lead.Bytes() != QByteArray(4, '\0')) {
            TestVaultRequestPort::ServePositional(connection, body, state, record);
            return;
        }
        TestVaultWriter reply;
        record.Result = Answer(record.Header, body, state, reply);
        connection.Reply(reply.Bytes());
        return;
    }
    TestVaultWriter reply;
    record.Result = Answer(record.Header, in, state, reply);
    connection.Reply(reply.Bytes());
}
