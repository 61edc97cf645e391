/*
 * Tests for the CAD property reader, run against the fake document API in CadFixture. A name map
 * and a vault name list decide which document properties are read and how standard values are
 * written. The tests cover loading values, writing standard and vault values, listing property
 * info, reading configurations and their component references, and checking assembly components.
 * Each reader is built fresh by Reader, and most tests finish by checking that every document the
 * reader opened was closed.
 */
#include "readers/kestTavrinPropertyUtils.h"

#include "CadFixture.h"

#include "model/kestConfigInfo.h"
#include "model/kestPropertyInfo.h"

namespace {

class kestTavrinPropertyUtilsTest : public CadFixture
{
protected:
    // Replaces m_reader, so a reference from an earlier call dangles once this is called again.
    kestTavrinPropertyUtils& Reader(const QString& name)
    {
        m_reader = std::make_unique<kestTavrinPropertyUtils>(&m_fake, &m_map, &m_names);
        m_reader->SetFile(Path(name));
        return *m_reader;
    }
    // The property, or one named "<none>" when the document has none of that name.
    const FakeProperty* Property(const QString& document, const QString& name)
    {
        // A static sentinel lets a test read a missing property's name or value without
        // dereferencing null.
        static const FakeProperty none("<none>");
        const FakeProperty* found = m_fake.documents[Path(document)].properties.Find(name);
        return found ? found : &none;
    }
    QStringList Names(const QString& document) { return m_fake.documents[Path(document)].properties.Names(); }

    MorvanePropToCustPropMap m_map;
    QStringList m_names{"Material", "Finish"};
    std::unique_ptr<kestTavrinPropertyUtils> m_reader;
};

QStringList CadLabelsAndValues(kestPropertyInfo& info)
{
    QStringList out;
    info.ResetIterator();
    while (kestPropertyEntry* entry = info.GetNext())
        out.append(entry->GetLabel() + "=" + entry->GetValue());
    return out;
}

QList<kestConfigEntry*> CadConfigEntries(kestConfigInfo& info)
{
    QList<kestConfigEntry*> entries;
    info.ResetIterator();
    while (kestConfigEntry* entry = info.GetNext())
        entries.append(entry);
    return entries;
}

} // namespace

// A mapped name is looked up under its mapped label; an empty mapping falls back to the name
// itself. Revision and Status are trimmed and the description is not.
TEST_F(kestTavrinPropertyUtilsTest, LoadsMappedValuesThenTheNameItselfTrimmingRevisionAndStatus)
{
    m_map.insert("Number", "PartNo");
    m_map.insert("Finish", ""); // an empty mapped name is no mapping
    FakeDocumentData data;
    data.properties.list = {{"PartNo", dmTypeText, "P-1"},     {"description", dmTypeText, " D "},
                            {"Revision", dmTypeText, " B "},   {"STATUS", dmTypeText, " Work "},
                            {"MATERIAL", dmTypeText, "Steel"}, {"Finish", dmTypeText, "Blank"}};
    Add("a.tvrprt", data);
    kestTavrinPropertyUtils& reader = Reader("a.tvrprt");

    QString value;
    ASSERT_TRUE(reader.GetPropertyValue("Number", &value));
    EXPECT_EQ(value, "P-1");
    reader.GetPropertyValue("description", &value);
    EXPECT_EQ(value, " D ");
    reader.GetPropertyValue("Revision", &value);
    EXPECT_EQ(value, "B");
    // Status matches the stored "STATUS" regardless of case.
    reader.GetPropertyValue("Status", &value);
    EXPECT_EQ(value, "Work");
    QStringList values;
    ASSERT_TRUE(reader.GetPropertyValues(&values));
    // The vault values follow the order of m_names: Material, then Finish.
    EXPECT_EQ(values, QStringList({"Steel", "Blank"}));
    // One open for the whole load, names fetched once.
    EXPECT_EQ(m_fake.opens.size(), 1);
    EXPECT_EQ(m_fake.calls.count("GetCustomPropertyNames"), 1);
    ExpectAllClosed();
}

// A document with no properties loads as empty with success, and each failure before or during the
// load returns false.
TEST_F(kestTavrinPropertyUtilsTest, DocumentWithoutPropertiesLoadsEmptyAndFailuresGiveZero)
{
    Add("empty.tvrasm");
    QString value = "x";
    EXPECT_TRUE(Reader("empty.tvrasm").GetPropertyValue("Number", &value));
    EXPECT_TRUE(value.isEmpty());

    // Not set, missing file, unknown kind, open error: 0.
    kestTavrinPropertyUtils unset(&m_fake, nullptr, &m_names);
    EXPECT_FALSE(unset.GetPropertyValue("Number", &value));
    EXPECT_FALSE(Reader("missing.tvrprt").GetPropertyValues(nullptr));
    Add("notes.txt");
    EXPECT_FALSE(Reader("notes.txt").GetPropertyValues(nullptr));
    Add("bad.tvrprt").openError = dmOpenDamaged;
    EXPECT_FALSE(Reader("bad.tvrprt").GetPropertyValues(nullptr));
    m_fake.documents[Path("empty.tvrasm")].properties.list = {{"Number", dmTypeText, "1"}};
    // The document now has a property, but failing the count query fails the whole load.
    m_fake.failing.insert("GetCustomPropertyCount");
    EXPECT_FALSE(Reader("empty.tvrasm").GetPropertyValues(nullptr));
    ExpectAllClosed();
}

// When GetCustomProperty2 fails the value is fetched again through GetCustomProperty. When that
// capability is withdrawn, GetCustomProperty2 is never called.
TEST_F(kestTavrinPropertyUtilsTest, ExtendedQueryThatFailsIsRepeatedThroughTheBaseQuery)
{
    FakeDocumentData data;
    data.properties.list = {{"Number", dmTypeText, "N7"}};
    Add("p.tvrprt", data);
    m_fake.failing.insert("GetCustomProperty2");
    QString value;
    Reader("p.tvrprt").GetPropertyValue("Number", &value);
    EXPECT_EQ(value, "N7");
    EXPECT_TRUE(m_fake.calls.contains("GetCustomProperty"));

    m_fake.failing.clear();
    m_fake.calls.clear();
    m_fake.withdrawn.insert(DmCapability::ExtendedValueQuery);
    Reader("p.tvrprt").GetPropertyValue("Number", &value);
    EXPECT_EQ(value, "N7");
    EXPECT_FALSE(m_fake.calls.contains("GetCustomProperty2"));
}

// Number maps to PartNo, which matches "partno" regardless of case. The document is opened
// read-only so a write-protected file still answers.
TEST_F(kestTavrinPropertyUtilsTest, HasPropertyAsksReadOnlySoAWriteProtectedDocumentAnswers)
{
    m_map.insert("Number", "PartNo");
    FakeDocumentData data;
    data.writeProtected = true;
    data.properties.list = {{"partno", dmTypeText, "1"}};
    Add("locked.tvrprt", data);
    kestTavrinPropertyUtils& reader = Reader("locked.tvrprt");
    EXPECT_TRUE(reader.HasProperty("Number"));
    EXPECT_FALSE(reader.HasProperty("Weight"));
    EXPECT_TRUE(m_fake.opens.front().second);
}

// A Number whose value is linked keeps its value, while Revision is written despite its link.
// Names whose case differs from the standard spelling are replaced by it. Vault values are written
// only when the values list matches the name list in length.
TEST_F(kestTavrinPropertyUtilsTest, WriteKeepsLinkedNumberDropsCaseVariantsAndNeedsEqualLists)
{
    FakeDocumentData data;
    data.properties.list = {{"Number", dmTypeText, "linked", "=sheet"},
                            {"Revision", dmTypeText, "A", "=rev"},
                            {"DESCRIPTION", dmTypeText, "old"},
                            {"STATUS", dmTypeText, "kept"},
                            {"material", dmTypeText, "Iron"}};
    Add("w.tvrprt", data);
    kestTavrinPropertyUtils& reader = Reader("w.tvrprt");

    // Lists of unequal length: the standard values only, and the save result.
    const QStringList shortList{"Steel"};
    // One value against two vault names, so only the standard values are written, and the save
    // result is returned.
    ASSERT_TRUE(reader.WriteDocumentProperties("N1", "Desc", "B", "Proj", "Ann", &shortList, nullptr));
    EXPECT_EQ(Property("w.tvrprt", "Number")->value, "linked");
    EXPECT_EQ(Property("w.tvrprt", "Revision")->value, "B");
    EXPECT_EQ(Property("w.tvrprt", "Description")->name, "Description");
    EXPECT_EQ(Property("w.tvrprt", "Description")->value, "Desc");
    EXPECT_EQ(Property("w.tvrprt", "Status")->name, "STATUS"); // no status given: left alone
    EXPECT_EQ(Property("w.tvrprt", "Status")->value, "kept");
    // Vault values that are not written keep their spelling and value.
    EXPECT_EQ(Property("w.tvrprt", "Material")->name, "material");
    EXPECT_EQ(Property("w.tvrprt", "Material")->value, "Iron");
    // The fifth argument is written as Author.
    EXPECT_EQ(Property("w.tvrprt", "Author")->value, "Ann");

    const QStringList values{"Steel", "Matt"};
    const QString status = "Released";
    // With equal lists and a status, the vault values and Status are written under the standard
    // spelling.
    ASSERT_TRUE(reader.WriteDocumentProperties("N1", "Desc", "B", "Proj", "Ann", &values, &status));
    EXPECT_EQ(Property("w.tvrprt", "Status")->name, "Status");
    EXPECT_EQ(Property("w.tvrprt", "Status")->value, "Released");
    EXPECT_EQ(Property("w.tvrprt", "Material")->name, "Material");
    EXPECT_EQ(Property("w.tvrprt", "Material")->value, "Steel");
    EXPECT_EQ(m_fake.documents[Path("w.tvrprt")].saves, 2);

    m_fake.documents[Path("w.tvrprt")].saveError = 5;
    // A save error returns false, and a write-protected document refuses SetCustomProperty.
    EXPECT_FALSE(reader.WriteDocumentProperties("N1", "Desc", "B", "Proj", "Ann", &values, &status));
    m_fake.documents[Path("w.tvrprt")].writeProtected = true;
    EXPECT_FALSE(reader.SetCustomProperty("X", "1"));
    ExpectAllClosed();
}

// An existing property gets the new value; a missing one is added as text.
TEST_F(kestTavrinPropertyUtilsTest, SetCustomPropertyAddsOrSets)
{
    FakeDocumentData data;
    data.properties.list = {{"Weight", dmTypeText, "1"}};
    Add("s.tvrprt", data);
    kestTavrinPropertyUtils& reader = Reader("s.tvrprt");
    EXPECT_TRUE(reader.SetCustomProperty("Weight", "2"));
    EXPECT_TRUE(reader.SetCustomProperty("Colour", "red"));
    EXPECT_EQ(Property("s.tvrprt", "Weight")->value, "2");
    EXPECT_EQ(Property("s.tvrprt", "Colour")->type, dmTypeText);
}

// Material and Finish both map to Stuff and both take its first value. Mapped standard names are
// left out, and Skip is dropped because the leave-out list matches "skip" regardless of case.
TEST_F(kestTavrinPropertyUtilsTest, PropertyInfoLeavesOutStandardNamesAndListsEachVaultName)
{
    m_map.insert("Number", "PartNo");
    m_map.insert("Material", "Stuff");
    m_map.insert("Finish", "Stuff");
    FakeDocumentData data;
    data.properties.list = {{"PartNo", dmTypeText, "1"}, {"Author", dmTypeText, "a"},
                            {"Stuff", dmTypeText, "S"},  {"Stuff", dmTypeText, "S2"},
                            {"Own", dmTypeText, "o"},    {"Skip", dmTypeText, "k"}};
    Add("i.tvrprt", data);
    kestPropertyInfo info;
    const QStringList leaveOut{"skip"};
    ASSERT_TRUE(Reader("i.tvrprt").ReadPropertyInfo(&info, &leaveOut));
    EXPECT_EQ(CadLabelsAndValues(info), QStringList({"Material=S", "Finish=S", "Own=o"}));

    // Without the all-at-once query the names are cached and each value asked.
    m_fake.withdrawn.insert(DmCapability::AllProperties);
    kestPropertyInfo again;
    ASSERT_TRUE(Reader("i.tvrprt").ReadPropertyInfo(&again, &leaveOut));
    EXPECT_EQ(CadLabelsAndValues(again).size(), 3);
}

// For each API call made to throw, not all three operations can succeed, and the document must
// still be closed.
TEST_F(kestTavrinPropertyUtilsTest, AThrowAtAnyCallGivesZeroAndClosesTheDocument)
{
    FakeDocumentData data;
    data.properties.list = {{"Number", dmTypeText, "1"}, {"Material", dmTypeText, "x"}};
    Add("t.tvrasm", data);
    const QStringList values{"a", "b"};
    for (const char* call :
         {"OpenDocument", "GetCustomPropertyCount", "GetCustomPropertyNames", "GetCustomProperty2",
          "AddCustomProperty", "Save", "GetConfigurationManager", "GetConfigurationNames"}) {
        SCOPED_TRACE(call);
        m_fake.throwing = call;
        kestTavrinPropertyUtils& reader = Reader("t.tvrasm");
        QString value;
        QStringList names, list;
        kestConfigInfo configurations;
        const bool load = reader.GetPropertyValue("Number", &value);
        const bool write = reader.WriteDocumentProperties("1", "d", "r", "p", "a", &values, nullptr);
        const bool configurationsRead = reader.ReadConfigurations(&configurations, nullptr);
        EXPECT_FALSE(load && write && configurationsRead);
        ExpectAllClosed();
    }
}

// The active configuration is listed first. Components are grouped by file and configuration name,
// ignoring case, and counted, and flagged components are skipped. A component with no
// configuration name takes its own document's active one. A component file that is missing is
// replaced by an existing file of the same base name with the other extension.
TEST_F(kestTavrinPropertyUtilsTest, ConfigurationsStartWithTheActiveOneAndCountComponents)
{
    FakeDocumentData assembly;
    assembly.active = "Big";
    FakeConfigurationData small{"Small", "alt", "little"};
    small.properties.list = {{"Mass", dmTypeText, "3"}, {"Untyped", 0, "x"}};
    small.componentPaths = {Path("bolt.tvrprt"),   Path("bolt.tvrprt"), Path("bolt.tvrprt"),
                            Path("nut.tvrprt"),    Path("gone.tvrasm"), Path("own.tvrprt"),
                            Path("skipped.tvrprt")};
    // The second and third bolts differ only by case, so the three collapse into one bolt row with
    // quantity 3.
    small.componentConfigurations = {"M6", "m6", "M6", "", "", "", "X"};
    small.componentFlags = {0, 0, 0, 0, 0, 0, 1};
    FakeConfigurationData big{"Big"};
    big.componentPaths = {Path("bolt.tvrprt"), Path("bolt.tvrprt")};
    // Two paths against three names and flags: only two components are read, and the different
    // names keep them apart.
    big.componentConfigurations = {"M6", "M8", "extra"}; // unequal lists: the shortest decides
    big.componentFlags = {0, 0, 0};
    assembly.configurations = {small, big};
    Add("top.tvrasm", assembly);
    FakeDocumentData nut;
    nut.active = "Hex";
    Add("nut.tvrprt", nut);
    QFile twin(Path("gone.asm"));
    ASSERT_TRUE(twin.open(QIODevice::WriteOnly));
    twin.close();

    kestConfigInfo configurations;
    QList<std::shared_ptr<kestTavrinConfigReferences>> references;
    ASSERT_TRUE(Reader("top.tvrasm").ReadConfigurations(&configurations, &references));
    const QList<kestConfigEntry*> entries = CadConfigEntries(configurations);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->GetName(), "Big");
    EXPECT_EQ(entries[1]->GetAlt(), "alt");
    EXPECT_EQ(entries[1]->GetDesc(), "little");
    // The property with type 0 is not listed.
    EXPECT_EQ(CadLabelsAndValues(*entries[1]->GetPropertyInfo(false)), QStringList({"Mass=3"}));
    ASSERT_EQ(references.size(), 2);
    EXPECT_EQ(references[0]->m_FileNames, QStringList({"bolt.tvrprt", "bolt.tvrprt"}));
    EXPECT_EQ(references[0]->m_ConfigNames, QStringList({"M6", "M8"}));
    const kestTavrinConfigReferences& smallRefs = *references[1];
    EXPECT_EQ(smallRefs.m_FileNames, QStringList({"bolt.tvrprt", "nut.tvrprt", "gone.asm", "own.tvrprt"}));
    // The nut has no configuration name, so its active "Hex" is used, read by opening the nut's
    // own document.
    EXPECT_EQ(smallRefs.m_ConfigNames, QStringList({"M6", "Hex", "", ""}));
    EXPECT_EQ(smallRefs.m_Quantities, QList<quint32>({3, 1, 1, 1}));
    EXPECT_EQ(smallRefs.m_Paths[2], Path("gone.asm"));
    EXPECT_EQ(smallRefs.m_ConfigurationName, "Small");
    EXPECT_EQ(m_fake.maxOpenDocuments, 2); // the component's own document opened inside
    ExpectAllClosed();

    // A part gets entries but no reference objects; no configurations gives 0.
    Add("part.tvrprt", assembly);
    kestConfigInfo partConfigurations;
    references.clear();
    EXPECT_TRUE(Reader("part.tvrprt").ReadConfigurations(&partConfigurations, &references));
    EXPECT_TRUE(references.isEmpty());
    FakeDocumentData none;
    // A document without configurations returns false and adds no entries.
    none.configurations.clear();
    Add("none.tvrprt", none);
    kestConfigInfo nothing;
    EXPECT_FALSE(Reader("none.tvrprt").ReadConfigurations(&nothing, &references));
    EXPECT_EQ(nothing.GetCount(), 0);
}

TEST_F(kestTavrinPropertyUtilsTest, AssemblyCheckAndConfigurationProperties)
{
    FakeDocumentData assembly;
    assembly.references = {Path("a.tvrprt"), Path("B.tvrprt")};
    assembly.referenceFlags = {0, 0};
    assembly.configurations[0].componentPaths = {Path("A.TVRPRT"), Path("b.tvrprt")};
    assembly.configurations[0].properties.list = {{"Mass", dmTypeText, "4"}, {"Only", dmTypeText, "x"}};
    assembly.properties.list = {{"Only", dmTypeText, "doc"}};
    Add("asm.tvrasm", assembly);
    kestTavrinPropertyUtils& reader = Reader("asm.tvrasm");
    // The assembly's references match the first configuration's component paths regardless of
    // case. One extra component makes them differ.
    EXPECT_TRUE(reader.CheckAssemblyComponents());
    m_fake.documents[Path("asm.tvrasm")].configurations[0].componentPaths.append(Path("c.tvrprt"));
    EXPECT_FALSE(reader.CheckAssemblyComponents());

    QStringList names, values;
    m_fake.failing.insert("GetCustomProperty2");
    // The configuration name matches regardless of case, and values still arrive while
    // GetCustomProperty2 fails.
    EXPECT_TRUE(reader.GetConfigurationProperties("default", &names, &values));
    EXPECT_EQ(values, QStringList({"4", "x"}));
    // An unknown configuration succeeds with both lists empty.
    EXPECT_TRUE(reader.GetConfigurationProperties("Missing", &names, &values));
    EXPECT_TRUE(names.isEmpty() && values.isEmpty());

    const int saves = m_fake.documents[Path("asm.tvrasm")].saves;
    // Setting in an unknown configuration succeeds without saving. Setting an existing or a new
    // property saves once each.
    EXPECT_TRUE(reader.SetConfigurationProperty("Missing", "Mass", "5"));
    EXPECT_EQ(m_fake.documents[Path("asm.tvrasm")].saves, saves);
    EXPECT_TRUE(reader.SetConfigurationProperty("Default", "Mass", "5"));
    EXPECT_TRUE(reader.SetConfigurationProperty("Default", "New", "n"));
    EXPECT_EQ(m_fake.documents[Path("asm.tvrasm")].configurations[0].properties.Find("New")->value, "n");
    EXPECT_EQ(m_fake.documents[Path("asm.tvrasm")].saves, saves + 2);
}
