/*
 * Keeps the vault's CAD and OLE property mappings and the drawing title-block data as positional
 * byte records among the state's stored objects, each under its own request number. The setters
 * build the record with a TestVaultWriter and replace the stored bytes. The getters parse those
 * bytes with a TestVaultReader. They return an empty mapping or default drawing info when nothing
 * is stored, when parsing throws, or when bytes are left over. The revision-scheme flags are not
 * stored: they are worked out from the state's scheme on each call.
 */
#include "testvault/TestVaultProperties.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <algorithm>

namespace {
// The least one pair can take: two positional strings of 4-byte marker plus 4-byte count each, so
// 2 × 8 = 16.
constexpr qint64 kPairBytes = 16;
// A block's name takes at least 8 bytes (marker and count), and its attribute array at least its
// 4-byte count.
constexpr qint64 kBlockBytes = 8 + 4;
// Sort order 4, two strings 8 each, block count 4, mapping count 4: 28 bytes at least per
// definition.
constexpr qint64 kDrawingDefBytes = 4 + 2 * 8 + 4 + 4;
} // namespace

void WriteMapping(TestVaultWriter& out, const TestVaultMapping& mapping)
{
    out.Int(qint32(mapping.size()));
    for (const auto& [key, value] : mapping) {
        out.PositionalString(key);
        out.PositionalString(value);
    }
}

TestVaultMapping ReadMapping(TestVaultReader& in)
{
    // Count refuses a negative count, or one the remaining bytes cannot hold at 16 each; with 40
    // bytes left, at most 2 pairs pass.
    const qint32 count = in.Count(kPairBytes, "mapping count");
    TestVaultMapping mapping;
    for (qint32 i = 0; i < count; ++i) {
        const QString key = in.PositionalString();
        const QString value = in.PositionalString();
        // Keys compare with case, as the record's map does.
        auto it =
            std::find_if(mapping.begin(), mapping.end(), [&](const auto& pair) { return pair.first == key; });
        // For example, (A,1), (B,2), (A,3) read as (A,3), (B,2): the key stays where it first
        // appeared and takes the later value.
        if (it != mapping.end())
            it->second = value;
        else
            mapping.append({key, value});
    }
    return mapping;
}

// The field order here must match Read exactly, since the form has no tags or presence words.
void TestVaultDrawingInfo::Write(TestVaultWriter& out) const
{
    out.Int(qint32(Definitions.size()));
    for (const TestVaultDrawingDef& def : Definitions) {
        out.Int(def.SortOrder);
        out.PositionalString(def.DrawingName);
        out.PositionalString(def.BlockName);
        out.Int(qint32(def.Blocks.size()));
        for (const TestVaultTitleBlock& block : def.Blocks) {
            out.PositionalString(block.BlockName);
            out.PositionalArray(block.AttributeNames);
        }
        WriteMapping(out, def.PropertyMap);
    }
    out.Int(DefaultAcadSpace);
    out.Int(DefaultSearch);
}

void TestVaultDrawingInfo::Read(TestVaultReader& in)
{
    const qint32 count = in.Count(kDrawingDefBytes, "definition count");
    Definitions.clear();
    for (qint32 i = 0; i < count; ++i) {
        TestVaultDrawingDef def;
        def.SortOrder = in.Int();
        def.DrawingName = in.PositionalString();
        def.BlockName = in.PositionalString();
        // Checked at 12 bytes per block, the least a block name plus an empty attribute array
        // take.
        const qint32 blocks = in.Count(kBlockBytes, "block count");
        for (qint32 b = 0; b < blocks; ++b) {
            TestVaultTitleBlock block;
            block.BlockName = in.PositionalString();
            block.AttributeNames = in.PositionalArray();
            // A repeated block name keeps the first block.
            const bool seen =
                std::any_of(def.Blocks.begin(), def.Blocks.end(), [&](const TestVaultTitleBlock& o) {
                    // Names that differ only in case count as the same, unlike mapping keys, which
                    // compare with case.
                    return o.BlockName.compare(block.BlockName, Qt::CaseInsensitive) == 0;
                });
            if (!seen)
                def.Blocks.append(block);
        }
        def.PropertyMap = ReadMapping(in);
        Definitions.append(def);
    }
    DefaultAcadSpace = in.Int();
    DefaultSearch = in.Int();
}

namespace {

// Fails on empty stored bytes, on a TestVaultError thrown while reading, and on trailing bytes
// after the record.
template <class Record> bool readStored(const TestVaultState& state, qint32 request, Record read)
{
    const QByteArray bytes = state.StoredObject(request);
    if (bytes.isEmpty())
        return false;
    TestVaultBufferSource source(bytes);
    TestVaultReader in(source);
    try {
        read(in);
    } catch (const TestVaultError&) {
        return false;
    }
    // Bytes left over mean the record was not read whole, so it is refused too.
    return source.Remaining() == 0;
}

template <class Write> void store(TestVaultState& state, qint32 request, Write write)
{
    TestVaultWriter out;
    write(out);
    state.SetStoredObject(request, out.Bytes());
}

TestVaultMapping mapping(const TestVaultState& state, qint32 request)
{
    TestVaultMapping result;
    // Clearing drops whatever pairs a read that failed partway had already put in.
    if (!readStored(state, request, [&](TestVaultReader& in) { result = ReadMapping(in); }))
        result.clear();
    return result;
}

} // namespace

TestVaultMapping TestVaultProperties::CadMapping(const TestVaultState& state)
{
    return mapping(state, kStoreCadMapping);
}

void TestVaultProperties::SetCadMapping(TestVaultState& state, const TestVaultMapping& mapping)
{
    store(state, kStoreCadMapping, [&](TestVaultWriter& out) { WriteMapping(out, mapping); });
}

TestVaultMapping TestVaultProperties::OleMapping(const TestVaultState& state)
{
    return mapping(state, kStoreOleMapping);
}

void TestVaultProperties::SetOleMapping(TestVaultState& state, const TestVaultMapping& mapping)
{
    store(state, kStoreOleMapping, [&](TestVaultWriter& out) { WriteMapping(out, mapping); });
}

TestVaultDrawingInfo TestVaultProperties::DrawingInfo(const TestVaultState& state)
{
    TestVaultDrawingInfo info;
    // A failed read resets to the defaults (no definitions, DefaultAcadSpace 3, DefaultSearch 0)
    // rather than keep a half-read record.
    if (!readStored(state, kStoreDrawingInfo, [&](TestVaultReader& in) { info.Read(in); }))
        info = TestVaultDrawingInfo();
    return info;
}

void TestVaultProperties::SetDrawingInfo(TestVaultState& state, const TestVaultDrawingInfo& info)
{
    store(state, kStoreDrawingInfo, [&](TestVaultWriter& out) { info.Write(out); });
}

QList<qint32> TestVaultProperties::RevSchemeDefined(const TestVaultState& state)
{
    const TestVaultRevisionInfo scheme = state.RevisionScheme();
    // Each flag becomes 1 or 0 through the bool-to-int conversion, in the order primary,
    // secondary, tertiary, then working copy.
    return {scheme.PrimaryType != 0, scheme.SecondaryType != 0, scheme.TertiaryType != 0,
            !scheme.WorkingCopy.isEmpty()};
}
