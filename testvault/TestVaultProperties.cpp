#include "testvault/TestVaultProperties.h"

#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultWriter.h"

#include <algorithm>

namespace {
constexpr qint64 kDefBytes = 8 + 3 * 4 + 4;
constexpr qint64 kPairBytes = 16;
constexpr qint64 kBlockBytes = 8 + 4;
constexpr qint64 kDrawingDefBytes = 4 + 2 * 8 + 4 + 4;
} // namespace

void WriteCustPropDefs(TestVaultWriter& out, const TestVaultCustPropDefs& defs)
{
    out.Int(qint32(defs.size()));
    for (const TestVaultCustPropDef& def : defs) {
        out.PositionalString(def.Name);
        out.Int(def.System);
        out.Int(def.Required);
        out.Int(def.Type);
        out.PositionalArray(def.Values);
    }
}

TestVaultCustPropDefs ReadCustPropDefs(TestVaultReader& in)
{
    const qint32 count = in.Count(kDefBytes, "definition count");
    TestVaultCustPropDefs defs;
    for (qint32 i = 0; i < count; ++i) {
        TestVaultCustPropDef def;
        def.Name = in.PositionalString();
        def.System = in.Int();
        def.Required = in.Int();
        def.Type = in.Int();
        def.Values = in.PositionalArray();
        defs.append(def);
    }
    return defs;
}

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
    const qint32 count = in.Count(kPairBytes, "mapping count");
    TestVaultMapping mapping;
    for (qint32 i = 0; i < count; ++i) {
        const QString key = in.PositionalString();
        const QString value = in.PositionalString();
        // Keys compare with case, as the record's map does.
        auto it =
            std::find_if(mapping.begin(), mapping.end(), [&](const auto& pair) { return pair.first == key; });
        if (it != mapping.end())
            it->second = value;
        else
            mapping.append({key, value});
    }
    return mapping;
}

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
        const qint32 blocks = in.Count(kBlockBytes, "block count");
        for (qint32 b = 0; b < blocks; ++b) {
            TestVaultTitleBlock block;
            block.BlockName = in.PositionalString();
            block.AttributeNames = in.PositionalArray();
            // A repeated block name keeps the first block.
            const bool seen =
                std::any_of(def.Blocks.begin(), def.Blocks.end(), [&](const TestVaultTitleBlock& o) {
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

TestVaultCustPropDefs TestVaultProperties::CustPropDefs() const
{
    std::lock_guard lock(m_mutex);
    return m_defs;
}

void TestVaultProperties::SetCustPropDefs(const TestVaultCustPropDefs& defs)
{
    std::lock_guard lock(m_mutex);
    m_defs = defs;
}

TestVaultMapping TestVaultProperties::CadMapping() const
{
    std::lock_guard lock(m_mutex);
    return m_cad;
}

void TestVaultProperties::SetCadMapping(const TestVaultMapping& mapping)
{
    std::lock_guard lock(m_mutex);
    m_cad = mapping;
}

TestVaultMapping TestVaultProperties::OleMapping() const
{
    std::lock_guard lock(m_mutex);
    return m_ole;
}

void TestVaultProperties::SetOleMapping(const TestVaultMapping& mapping)
{
    std::lock_guard lock(m_mutex);
    m_ole = mapping;
}

TestVaultDrawingInfo TestVaultProperties::DrawingInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_drawing;
}

void TestVaultProperties::SetDrawingInfo(const TestVaultDrawingInfo& info)
{
    std::lock_guard lock(m_mutex);
    m_drawing = info;
}

QList<qint32> TestVaultProperties::RevSchemeDefined() const
{
    std::lock_guard lock(m_mutex);
    return m_revScheme;
}

void TestVaultProperties::SetRevSchemeDefined(const QList<qint32>& fourFlags)
{
    std::lock_guard lock(m_mutex);
    m_revScheme = fourFlags;
    m_revScheme.resize(4);
}
