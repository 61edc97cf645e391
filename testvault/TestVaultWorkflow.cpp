/*
 * Serializes the workflow status settings as positional fields in a fixed order, with each Read
 * mirroring its Write. A rule carries a Type followed by the fields only that type uses. A status
 * info carries its switches, then its items, each with its rules. A status set is a counted list
 * of document, revision and status entries. Store and Stored keep one status info as bytes in the
 * state under kStoreRequest, and Stored accepts them only if they parse completely with nothing
 * left over.
 */
#include "testvault/TestVaultWorkflow.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <algorithm>

namespace {
// The fewest bytes a rule, a status and a status-set entry take.
constexpr qint64 kRuleBytes = 8;
// The sums mirror the fields read. A status item is a string and its rule count (8 + 4), and a set
// entry is three strings and an int. A rule's smallest form is 8 bytes.
constexpr qint64 kItemBytes = 8 + 4;
constexpr qint64 kSetEntryBytes = 3 * 8 + 4;
} // namespace

TestVaultStatusRule TestVaultStatusRule::Of(qint32 type, const QString& text, qint32 behavior)
{
    // Only Type, Text and Behavior are set; Allow and the restriction fields keep their defaults.
    TestVaultStatusRule made;
    made.Type = type;
    made.Text = text;
    made.Behavior = behavior;
    return made;
}

bool TestVaultStatusRule::operator==(const TestVaultStatusRule& o) const
{
    // Every field is compared whatever the Type, so two rules of the same type differ if a field
    // that type does not use differs.
    return Type == o.Type && std::equal(Allow, Allow + 4, o.Allow) && Text == o.Text &&
           Behavior == o.Behavior && ReadRestriction == o.ReadRestriction &&
           WriteRestriction == o.WriteRestriction && ReadExceptions == o.ReadExceptions &&
           WriteExceptions == o.WriteExceptions && Allowed == o.Allowed;
}

void TestVaultStatusRule::Write(TestVaultWriter& out) const
{
    out.Int(Type);
    // Each Type writes only its own fields. A Type outside 1 to 7 writes nothing after the Type,
    // while Read throws on such a Type.
    switch (Type) {
    case 1:
        for (qint32 allow : Allow)
            out.Int(allow);
        break;
    case 2:
    case 3:
        out.PositionalString(Text);
        break;
    case 4:
    case 7:
        out.Int(Behavior);
        out.PositionalString(Text);
        break;
    case 5:
        out.Int(ReadRestriction);
        out.Int(WriteRestriction);
        out.PositionalArray(ReadExceptions);
        out.PositionalArray(WriteExceptions);
        break;
    case 6:
        out.Int(Allowed);
        break;
    default:
        break;
    }
}

void TestVaultStatusRule::Read(TestVaultReader& in)
{
    *this = TestVaultStatusRule{};
    Type = in.Int();
    switch (Type) {
    case 1:
        for (qint32& allow : Allow)
            allow = in.Int();
        break;
    case 2:
    case 3:
        Text = in.PositionalString();
        break;
    case 4:
    case 7:
        Behavior = in.Int();
        Text = in.PositionalString();
        break;
    case 5:
        ReadRestriction = in.Int();
        WriteRestriction = in.Int();
        ReadExceptions = in.PositionalArray();
        WriteExceptions = in.PositionalArray();
        break;
    case 6:
        Allowed = in.Int();
        break;
    default:
        throw TestVaultError("status rule of unknown kind " + std::to_string(Type));
    }
}

QStringList TestVaultStatusInfo::StatusNames() const
{
    QStringList names;
    for (const TestVaultStatusItem& item : Items)
        names.append(item.Value);
    return names;
}

const TestVaultStatusItem* TestVaultStatusInfo::Find(const QString& name) const
{
    for (const TestVaultStatusItem& item : Items) {
        if (item.Value.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

void TestVaultStatusInfo::Write(TestVaultWriter& out) const
{
    out.Int(Active);
    out.Int(SecurityEnabled);
    out.Int(OwnerChange);
    out.Int(AdminChange);
    out.Int(OnlyAdminsChangePrevRevs);
    out.Int(SpecificUserChange);
    out.PositionalString(SpecificUser);
    out.Int(qint32(Items.size()));
    for (const TestVaultStatusItem& item : Items) {
        out.PositionalString(item.Value);
        out.Int(qint32(item.Rules.size()));
        for (const TestVaultStatusRule& rule : item.Rules)
            rule.Write(out);
    }
}

void TestVaultStatusInfo::Read(TestVaultReader& in)
{
    Active = in.Int();
    SecurityEnabled = in.Int();
    OwnerChange = in.Int();
    AdminChange = in.Int();
    OnlyAdminsChangePrevRevs = in.Int();
    SpecificUserChange = in.Int();
    SpecificUser = in.PositionalString();
    const qint32 count = in.Count(kItemBytes, "status count");
    // Items is cleared only after the header fields and the count are read, so a throw partway
    // through leaves the info partly replaced.
    Items.clear();
    for (qint32 i = 0; i < count; ++i) {
        TestVaultStatusItem item;
        item.Value = in.PositionalString();
        const qint32 rules = in.Count(kRuleBytes, "rule count");
        for (qint32 r = 0; r < rules; ++r) {
            TestVaultStatusRule rule;
            rule.Read(in);
            item.Rules.append(rule);
        }
        Items.append(item);
    }
}

QList<TestVaultStatusSetItem> ReadStatusSet(TestVaultReader& in)
{
    const qint32 count = in.Count(kSetEntryBytes, "status set count");
    QList<TestVaultStatusSetItem> items;
    items.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        TestVaultStatusSetItem item;
        item.Doc = in.PositionalString();
        item.Rev = in.PositionalString();
        item.Status = in.PositionalString();
        item.UseNextLogical = in.Int();
        items.append(item);
    }
    return items;
}

void WriteStatusSet(TestVaultWriter& out, const QList<TestVaultStatusSetItem>& items)
{
    // Mirrors ReadStatusSet field for field: document, revision, status, then UseNextLogical.
    out.Int(qint32(items.size()));
    for (const TestVaultStatusSetItem& item : items) {
        out.PositionalString(item.Doc);
        out.PositionalString(item.Rev);
        out.PositionalString(item.Status);
        out.Int(item.UseNextLogical);
    }
}

bool TestVaultWorkflow::Stored(const TestVaultState& state, TestVaultStatusInfo* info)
{
    // info is written through and must not be null. When the result is false, info may already
    // hold part of a parse.
    const QByteArray bytes = state.StoredObject(kStoreRequest);
    // If nothing is stored, the result is false and info is left untouched.
    if (bytes.isEmpty())
        return false;
    TestVaultBufferSource source(bytes);
    TestVaultReader in(source);
    try {
        info->Read(in);
    } catch (const TestVaultError&) {
        return false;
    }
    // Trailing bytes mean the stored object is not exactly one status info, so they also give
    // false.
    return source.Remaining() == 0;
}

void TestVaultWorkflow::Store(TestVaultState& state, const TestVaultStatusInfo& info)
{
    TestVaultWriter out;
    info.Write(out);
    // Stored reads this object back under the same key.
    state.SetStoredObject(kStoreRequest, out.Bytes());
}
