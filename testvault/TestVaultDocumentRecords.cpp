/*
 * Writes and reads the document records in the positional stream, with each reader taking fields
 * in its writer's order. Configurations and items recurse into each other: readItems passes depth
 * + 1 to readConfigs, which refuses anything past kMaxDepth. Every element count is read through
 * Count together with the fewest bytes one element can take. The equality operators compare every
 * field, including whether each optional list is present.
 */
#include "testvault/TestVaultDocumentRecords.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultWriter.h"

namespace {

// The fewest bytes each element can take, for the count checks.
constexpr qint64 kPropertyBytes = 16;
// Six strings at 8 bytes each, three ints and the configuration count: 48 + 12 + 4 = 64.
constexpr qint64 kItemBytes = 6 * 8 + 3 * 4 + 4;
// Three strings, Quantity and State, then seven presence flags (six lists and the properties): 24
// + 8 + 28 = 60.
constexpr qint64 kConfigBytes = 3 * 8 + 2 * 4 + 7 * 4;
// Rev, three ints, then the property and configuration counts: 8 + 12 + 4 + 4 = 28.
constexpr qint64 kDocRevBytes = 8 + 3 * 4 + 4 + 4;
// The four strings of one history entry.
constexpr qint64 kHistoryBytes = 4 * 8;

// Declared ahead because configurations and items nest within each other.
void writeConfigs(TestVaultWriter& out, const TestVaultConfigList& configs);
void readConfigs(TestVaultReader& in, TestVaultConfigList& configs, int depth);

void writeItems(TestVaultWriter& out, const TestVaultItemList& items)
{
    out.Int(qint32(items.size()));
    for (const TestVaultItem& item : items) {
        out.PositionalString(item.Name);
        out.PositionalString(item.Rev);
        out.PositionalString(item.Desc);
        out.PositionalString(item.Number);
        out.PositionalString(item.Project);
        out.PositionalString(item.ProjectDesc);
        out.Int(item.State);
        out.Int(item.IsLibraryDoc);
        out.Int(item.LinkType);
        // Each item carries its own configuration list, which is where the nesting recurses.
        writeConfigs(out, item.Configs);
    }
}

TestVaultItemList readItems(TestVaultReader& in, int depth)
{
    const qint32 count = in.Count(kItemBytes, "item count");
    TestVaultItemList items;
    for (qint32 i = 0; i < count; ++i) {
        TestVaultItem item;
        item.Name = in.PositionalString();
        item.Rev = in.PositionalString();
        item.Desc = in.PositionalString();
        item.Number = in.PositionalString();
        item.Project = in.PositionalString();
        item.ProjectDesc = in.PositionalString();
        item.State = in.Int();
        item.IsLibraryDoc = in.Int();
        item.LinkType = in.Int();
        // Each level of items inside a configuration adds one to the depth.
        readConfigs(in, item.Configs, depth + 1);
        items.push_back(std::move(item));
    }
    return items;
}

void writeConfigs(TestVaultWriter& out, const TestVaultConfigList& configs)
{
    out.Int(qint32(configs.size()));
    for (const TestVaultConfig& config : configs) {
        out.PositionalString(config.Name);
        out.PositionalString(config.Alt);
        out.PositionalString(config.Desc);
        out.Int(config.Quantity);
        out.Int(config.State);
        for (const std::optional<TestVaultItemList>& list : config.Lists) {
            out.Int(list ? 1 : 0);
            if (list)
                writeItems(out, *list);
        }
        out.Int(config.Properties ? 1 : 0);
        if (config.Properties)
            WritePropertyList(out, *config.Properties);
    }
}

void readConfigs(TestVaultReader& in, TestVaultConfigList& configs, int depth)
{
    // Example: a revision's configurations are read at depth 0, so configurations 24 levels down
    // are still read and a 25th level throws.
    if (depth > TestVaultDocumentRecords::kMaxDepth)
        throw TestVaultError("configurations nested too deeply");
    const qint32 count = in.Count(kConfigBytes, "configuration count");
    // Clearing first makes reading into a filled list replace it.
    configs.clear();
    for (qint32 i = 0; i < count; ++i) {
        TestVaultConfig config;
        config.Name = in.PositionalString();
        config.Alt = in.PositionalString();
        config.Desc = in.PositionalString();
        config.Quantity = in.Int();
        config.State = in.Int();
        for (std::optional<TestVaultItemList>& list : config.Lists) {
            // Each of the six lists is preceded by a flag; a zero flag leaves it absent, which
            // differs from an empty list.
            if (in.Int() != 0)
                list = readItems(in, depth);
        }
        if (in.Int() != 0)
            config.Properties = ReadPropertyList(in);
        configs.push_back(std::move(config));
    }
}

} // namespace

bool TestVaultItem::operator==(const TestVaultItem& o) const
{
    return Name == o.Name && Rev == o.Rev && Desc == o.Desc && Number == o.Number && Project == o.Project &&
           ProjectDesc == o.ProjectDesc && State == o.State && IsLibraryDoc == o.IsLibraryDoc &&
           LinkType == o.LinkType && Configs == o.Configs;
}

bool TestVaultConfig::operator==(const TestVaultConfig& o) const
{
    // The optionals are compared entry by entry, so a present but empty list and an absent one are
    // unequal.
    for (int i = 0; i < ListCount; ++i) {
        if (Lists[i] != o.Lists[i])
            return false;
    }
    return Name == o.Name && Alt == o.Alt && Desc == o.Desc && Quantity == o.Quantity && State == o.State &&
           Properties == o.Properties;
}

bool TestVaultDocRev::operator==(const TestVaultDocRev& o) const
{
    return Rev == o.Rev && Obsolete == o.Obsolete && Loaded == o.Loaded && Access == o.Access &&
           Properties == o.Properties && Configs == o.Configs;
}

void WritePropertyList(TestVaultWriter& out, const TestVaultPropertyList& list)
{
    out.Int(qint32(list.size()));
    for (const TestVaultProperty& property : list) {
        out.PositionalString(property.Label);
        out.PositionalString(property.Value);
    }
}

TestVaultPropertyList ReadPropertyList(TestVaultReader& in)
{
    const qint32 count = in.Count(kPropertyBytes, "property count");
    TestVaultPropertyList list;
    // The reserve comes only after Count has checked the count.
    list.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        TestVaultProperty property;
        property.Label = in.PositionalString();
        property.Value = in.PositionalString();
        list.append(property);
    }
    return list;
}

void TestVaultDocRev::Write(TestVaultWriter& out) const
{
    out.PositionalString(Rev);
    out.Int(Obsolete);
    out.Int(Loaded);
    out.Int(Access);
    WritePropertyList(out, Properties);
    writeConfigs(out, Configs);
}

void TestVaultDocRev::Read(TestVaultReader& in)
{
    Rev = in.PositionalString();
    // Any nonzero flag is stored as 1.
    Obsolete = in.Int() != 0;
    Loaded = in.Int() != 0;
    Access = in.Int();
    Properties = ReadPropertyList(in);
    // A revision's configurations start at depth 0.
    readConfigs(in, Configs, 0);
}

void TestVaultDocumentInfo::Write(TestVaultWriter& out) const
{
    out.Int(qint32(Revisions.size()));
    for (const TestVaultDocRev& rev : Revisions)
        rev.Write(out);
    out.Int(qint32(History.size()));
    for (const TestVaultHistoryEntry& entry : History) {
        out.PositionalString(entry.Date);
        out.PositionalString(entry.User);
        out.PositionalString(entry.Action);
        out.PositionalString(entry.Note);
    }
    out.PositionalString(Doc);
    out.PositionalString(Project);
    out.PositionalString(Owner);
}

void TestVaultDocumentInfo::Read(TestVaultReader& in)
{
    // Reads in Write's order: revisions, history entries, then the three texts.
    const qint32 revisions = in.Count(kDocRevBytes, "revision count");
    Revisions.clear();
    for (qint32 i = 0; i < revisions; ++i) {
        TestVaultDocRev rev;
        rev.Read(in);
        Revisions.append(std::move(rev));
    }
    const qint32 entries = in.Count(kHistoryBytes, "history count");
    History.clear();
    for (qint32 i = 0; i < entries; ++i) {
        TestVaultHistoryEntry entry;
        entry.Date = in.PositionalString();
        entry.User = in.PositionalString();
        entry.Action = in.PositionalString();
        entry.Note = in.PositionalString();
        History.append(entry);
    }
    Doc = in.PositionalString();
    Project = in.PositionalString();
    Owner = in.PositionalString();
}

void TestVaultDocumentSummary::Write(TestVaultWriter& out) const
{
    // Fifteen texts, always in this order.
    for (const QString* text : {&Number, &Description, &CurrentRevision, &Project, &ProjectDescription,
                                &ModifiedDateTime, &DocName, &Owner, &PrimaryRev, &SecondaryRev, &TertiaryRev,
                                &WorkingRev, &DefaultRev, &StatusPropertyName, &StatusPropertyValue})
        out.PositionalString(*text);
    // Times travel as their low 32 bits.
    out.Int(qint32(SavedTime));
    // Example: a time of 0x100000005 is sent as 5.
    out.Int(qint32(CreatedTime));
    out.Int(Access);
    out.Int(ItemType);
    out.Int(IsLatestRevObsolete);
}
