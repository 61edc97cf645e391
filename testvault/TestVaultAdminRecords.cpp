/*
 * Serializes the admin port's small records to and from two byte forms through TestVaultWriter and
 * TestVaultReader. Archive methods send strings with ArchiveString, while positional methods use
 * PositionalString and PositionalArray; both send plain integers with Int. Each Write/Read pair
 * walks its fields in one shared order, so changing the order on one side only shifts every later
 * field on the other. The project node, catalog status and unused-documents table are only
 * written, and the repair options are only read.
 */
#include "testvault/TestVaultAdminRecords.h"

#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultWriter.h"

// ReadArchive takes these same eight values in this same order; Access travels as a signed int and
// is cast back to quint32 on read.
void TestVaultProjectInfo::WriteArchive(TestVaultWriter& out) const
{
    out.Int(qint32(Access));
    out.ArchiveString(Description);
    out.ArchiveString(Parent);
    out.ArchiveString(ArchiveFolder);
    out.ArchiveString(Extra);
    out.Int(RevisionManaged);
    out.ArchiveString(Folder);
    out.Int(Modified);
}

void TestVaultProjectInfo::ReadArchive(TestVaultReader& in)
{
    // A negative int on the wire becomes a large unsigned Access, for example -1 reads as
    // 0xFFFFFFFF.
    Access = quint32(in.Int());
    Description = in.ArchiveString();
    Parent = in.ArchiveString();
    ArchiveFolder = in.ArchiveString();
    Extra = in.ArchiveString();
    RevisionManaged = in.Int();
    Folder = in.ArchiveString();
    Modified = in.Int();
}

void TestVaultProjectNode::WriteArchive(TestVaultWriter& out) const
{
    out.ArchiveString(Name);
    out.ArchiveString(Description);
    out.Int(Kind);
    out.Int(Level);
    out.ArchiveString(NextName);
    out.ArchiveString(SecondLinkName);
    out.ArchiveString(ThirdLinkName);
    out.Int(Value);
}

void TestVaultStartupInfo::WriteArchive(TestVaultWriter& out) const
{
    out.Int(Enabled);
    out.Int(FirstChoice);
    out.Int(SecondChoice);
}

void TestVaultStartupInfo::ReadArchive(TestVaultReader& in)
{
    Enabled = in.Int();
    FirstChoice = in.Int();
    SecondChoice = in.Int();
}

void TestVaultRepairInfo::ReadArchive(TestVaultReader& in)
{
    RepairOption1 = in.Int();
    RepairOption2 = in.Int();
    RepairOption3 = in.Int();
}

void TestVaultCatalogStatus::WriteArchive(TestVaultWriter& out) const
{
    out.Int(Value1);
    out.Int(Value2);
    out.Int(Value3);
    out.Int(Value4);
    // Both counts are unsigned but go out as int32 with their bit pattern kept, so 0x80000000 is
    // sent as the int -2147483648.
    out.Int(qint32(Count1));
    out.Int(qint32(Count2));
    out.ArchiveString(Text1);
    out.ArchiveString(Text2);
}

void TestVaultRevisionInfo::WriteArchive(TestVaultWriter& out) const
{
    // Three lists, then three strings, then five ints; WritePositional and ReadPositional keep
    // this order and differ only in how lists and strings are encoded.
    for (const QStringList* list : {&PrimaryScheme, &SecondaryScheme, &TertiaryScheme})
        out.ArchiveStringList32(*list);
    for (const QString* text : {&PrimarySeparator, &SecondarySeparator, &WorkingCopy})
        out.ArchiveString(*text);
    for (qint32 value : {PrimaryType, SecondaryType, TertiaryType, TrailingRevOptional, UseSequentialRev})
        out.Int(value);
}

void TestVaultRevisionInfo::WritePositional(TestVaultWriter& out) const
{
    for (const QStringList* list : {&PrimaryScheme, &SecondaryScheme, &TertiaryScheme})
        out.PositionalArray(*list);
    for (const QString* text : {&PrimarySeparator, &SecondarySeparator, &WorkingCopy})
        out.PositionalString(*text);
    for (qint32 value : {PrimaryType, SecondaryType, TertiaryType, TrailingRevOptional, UseSequentialRev})
        out.Int(value);
}

void TestVaultRevisionInfo::ReadPositional(TestVaultReader& in)
{
    for (QStringList* list : {&PrimaryScheme, &SecondaryScheme, &TertiaryScheme})
        *list = in.PositionalArray();
    for (QString* text : {&PrimarySeparator, &SecondarySeparator, &WorkingCopy})
        *text = in.PositionalString();
    for (qint32* value :
         {&PrimaryType, &SecondaryType, &TertiaryType, &TrailingRevOptional, &UseSequentialRev})
        *value = in.Int();
}

void TestVaultUserInfo::WritePositional(TestVaultWriter& out) const
{
    // Seven strings, then the admin flag as 0 or 1; ReadPositional treats any nonzero int as
    // admin, so a 5 reads back as true and is written again as 1.
    for (const QString* text :
         {&UserName, &DisplayName, &Email, &Comment, &Password, &CustomPropertyString, &CustomPropertyFilter})
        out.PositionalString(*text);
    out.Int(IsAdmin ? 1 : 0);
}

void TestVaultUserInfo::ReadPositional(TestVaultReader& in)
{
    for (QString* text :
         {&UserName, &DisplayName, &Email, &Comment, &Password, &CustomPropertyString, &CustomPropertyFilter})
        *text = in.PositionalString();
    IsAdmin = in.Int() != 0;
}

void TestVaultNotificationInfo::WritePositional(TestVaultWriter& out) const
{
    // One int per flag for all 14 flags, then the format name; no count is sent, so both sides
    // depend on kFlags matching.
    for (bool flag : Flags)
        out.Int(flag ? 1 : 0);
    out.PositionalString(FormatName);
}

void TestVaultNotificationInfo::ReadPositional(TestVaultReader& in)
{
    for (bool& flag : Flags)
        flag = in.Int() != 0;
    FormatName = in.PositionalString();
}

void TestVaultUnusedDocs::WritePositional(TestVaultWriter& out) const
{
    // The server always answers an initialised table: six lists, one string
    // per document in each.
    out.Int(kColumns);
    // Each column list takes that index from every row; value() gives an empty string past a row's
    // end. For example, two rows, one holding only three cells, yield six lists of two, with the
    // short row giving empty strings in columns 3 to 5.
    for (int column = 0; column < kColumns; ++column) {
        QStringList cells;
        for (const QStringList& row : Rows)
            cells.append(row.value(column));
        out.PositionalArray(cells);
    }
    // The trailing 1 is the Initialized value.
    out.Int(1);
}

void TestVaultCustPropDef::WriteList(TestVaultWriter& out, const QList<TestVaultCustPropDef>& defs)
{
    // The count comes first, then for each definition its name, three ints and its value list, in
    // the order ReadList expects.
    out.Int(qint32(defs.size()));
    for (const TestVaultCustPropDef& def : defs) {
        out.PositionalString(def.Name);
        out.Int(def.System);
        out.Int(def.Required);
        out.Int(def.Type);
        out.PositionalArray(def.StringArray);
    }
}

QList<TestVaultCustPropDef> TestVaultCustPropDef::ReadList(TestVaultReader& in)
{
    // A negative count makes the loop run zero times and returns an empty list.
    const qint32 count = in.Int();
    QList<TestVaultCustPropDef> defs;
    // Each entry takes at least 28 bytes; the reader refuses what cannot be there.
    for (qint32 i = 0; i < count; ++i) {
        TestVaultCustPropDef def;
        def.Name = in.PositionalString();
        def.System = in.Int();
        def.Required = in.Int();
        def.Type = in.Int();
        def.StringArray = in.PositionalArray();
        defs.append(def);
    }
    return defs;
}

namespace {

// One helper visits the nine strings of a document for both the const write and the mutable read,
// so the two sides cannot drift apart in order.
template <class Doc, class Visit> void visitDoc(Doc& d, Visit&& visit)
{
    for (auto* text : {&d.OldDoc, &d.OldRev, &d.NewDoc, &d.NewRev, &d.NewProject, &d.NewDesc, &d.NewNumber,
                       &d.NewStatus, &d.NewOwner})
        visit(*text);
}

} // namespace

void TestVaultCopyProjectInfo::WritePositional(TestVaultWriter& out) const
{
    out.PositionalString(User);
    out.Int(qint32(Docs.size()));
    for (const Doc& doc : Docs)
        visitDoc(doc, [&](const QString& text) { out.PositionalString(text); });
}

void TestVaultCopyProjectInfo::ReadPositional(TestVaultReader& in)
{
    User = in.PositionalString();
    const qint32 count = in.Int();
    // Clearing first keeps a reused object from holding documents of an earlier read; a negative
    // count leaves Docs empty.
    Docs.clear();
    for (qint32 i = 0; i < count; ++i) {
        Doc doc;
        visitDoc(doc, [&](QString& text) { text = in.PositionalString(); });
        Docs.append(doc);
    }
}
