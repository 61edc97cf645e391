// The readers look names up through an index in place of a scan of the whole
// list per name; the index must find exactly what the scan without case found,
// first match first.

#include "readers/kestNoCaseIndex.h"
#include "readers/kestTavrinPropertyUtils.h"

#include "model/kestPropertyInfo.h"

#include "CadFixture.h"

namespace {

// Returns one code point as text; points above U+FFFF become a surrogate pair.
QString codePointText(char32_t point)
{
    return QString::fromUcs4(&point, 1);
}

} // namespace

TEST(kestNoCaseIndexTest, TextsThatCompareEqualWithoutCaseHashAlikeAndAreFound)
{
    // Every code point of the first two planes against its upper and lower
    // case, and lone surrogates, which the comparison keeps as they are.
    int failures = 0;
    // Scans U+0000 to U+1FFFF and stops after ten failures, so one broken range cannot flood the
    // output.
    for (char32_t point = 0; point < 0x20000 && failures < 10; ++point) {
        const QString text =
            QChar::isSurrogate(point) ? QString(QChar(char16_t(point))) : codePointText(point);
        for (const char32_t other :
             {QChar::toUpper(point), QChar::toLower(point), QChar::toTitleCase(point)}) {
            const QString otherText =
                QChar::isSurrogate(other) ? QString(QChar(char16_t(other))) : codePointText(other);
            // Only pairs that Qt's case-insensitive comparison calls equal must hash alike; pairs
            // it keeps apart are not checked.
            if (text.compare(otherText, Qt::CaseInsensitive) == 0 &&
                kestNoCaseHash::HashOf(text) != kestNoCaseHash::HashOf(otherText)) {
                ADD_FAILURE() << "U+" << std::hex << unsigned(point) << " and U+" << unsigned(other);
                ++failures;
            }
        }
    }
    // Covers Greek final sigma, a letter beyond the first plane, the Kelvin sign, a lone
    // surrogate, and Straße against STRASSE, which stay unequal because ß is not expanded to ss.
    // The ASSERT pins Qt's own answer first. The index must then match it, either finding the
    // value 7 or returning -1.
    const struct
    {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    } texts[] = {
        {u"ΣΊΣΥΦΟΣ", u"σίσυφος", true}, {u"\U00010400x", u"\U00010428X", true}, {u"K", u"\u212A", true},
        {u"a\xD801", u"A\xD801", true}, {u"Straße", u"STRASSE", false},         {u"", u"", true},
    };
    for (const auto& t : texts) {
        const QString a = QString::fromUtf16(t.a);
        const QString b = QString::fromUtf16(t.b);
        ASSERT_EQ(a.compare(b, Qt::CaseInsensitive) == 0, t.equal) << a.toStdString();
        kestNoCaseIndex index;
        index.Insert(a, 7);
        EXPECT_EQ(index.Find(b), t.equal ? 7 : -1) << a.toStdString() << " / " << b.toStdString();
    }
    // A pair is compared field by field, never as the two texts run together.
    kestNoCasePairIndex pairs;
    pairs.Insert({"ab", "c"}, 0);
    // Joined, both pairs would read abc; kept as pairs, they differ.
    EXPECT_EQ(pairs.Find({"a", "bc"}), -1);
    EXPECT_EQ(pairs.Find({"AB", "C"}), 0);

    // Of numbers the texts by list position. Material and MATERIAL share a key, and the first
    // position, 0, is kept.
    const kestNoCaseIndex index = kestNoCaseIndex::Of({"Material", "MATERIAL", "Finish"});
    EXPECT_EQ(index.Find("material"), 0);
    EXPECT_EQ(index.Find("FINISH"), 2);
    EXPECT_EQ(index.Find("Weight"), -1);

    // Grown many times over: every text still found at its first index.
    QStringList many;
    // The 3000 entries cycle through 2000 names, so entries 2000 to 2999 repeat names 0 to 999.
    // Size counts keys, not insertions, and name i stays at its first index, i.
    for (int i = 0; i < 3000; ++i)
        many.append(QStringLiteral("Name %1").arg(i % 2000));
    const kestNoCaseIndex grown = kestNoCaseIndex::Of(many);
    EXPECT_EQ(grown.Size(), 2000);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(grown.Find(QStringLiteral("NAME %1").arg(i)), i);
    EXPECT_EQ(grown.Find(QStringLiteral("Name 2000")), -1);
}

TEST(kestNoCaseIndexTest, ComponentsCountPerPairWithTheFirstSpellingAndPath)
{
    const struct
    {
        const char16_t* file;
        const char16_t* configuration;
    } added[] = {
        {u"Bolt.tvrprt", u"M6"},
        {u"BOLT.TVRPRT", u"m6"},
        {u"bolt.tvrprt", u"M8"},
        {u"Straße.tvrprt", u"Σ"},
        {u"STRASSE.tvrprt", u"σ"},
        {u"straße.TVRPRT", u"ς"},
        {u"ab", u"c"},
        {u"a", u"bc"},
    };
    kestTavrinConfigReferences references;
    int n = 0;
    // AddComponent merges a file and configuration pair that matches an earlier one without case:
    // it adds one to m_Quantities and keeps the first spelling and path. Other pairs are appended
    // with quantity 1.
    for (const auto& a : added)
        references.AddComponent(QString::fromUtf16(a.file), QString::fromUtf16(a.configuration),
                                QStringLiteral("/p/%1").arg(++n));
    // BOLT/m6 joins Bolt/M6 (2, /p/1). straße.TVRPRT/ς joins Straße.tvrprt/Σ (2, /p/4), since ς
    // and Σ match. STRASSE stays apart from Straße, and ab/c stays apart from a/bc.
    EXPECT_EQ(references.m_FileNames,
              QStringList({"Bolt.tvrprt", "bolt.tvrprt", "Straße.tvrprt", "STRASSE.tvrprt", "ab", "a"}));
    EXPECT_EQ(references.m_ConfigNames, QStringList({"M6", "M8", "Σ", "σ", "c", "bc"}));
    EXPECT_EQ(references.m_Quantities, QList<quint32>({2, 1, 2, 1, 1, 1}));
    EXPECT_EQ(references.m_Paths, QStringList({"/p/1", "/p/3", "/p/4", "/p/5", "/p/7", "/p/8"}));

    // Lists changed from outside are what the next component is counted against.
    references.m_FileNames.removeFirst();
    references.m_ConfigNames.removeFirst();
    references.m_Quantities.removeFirst();
    references.m_Paths.removeFirst();
    // With Bolt/M6 gone from all four lists, BOLT/m8 joins bolt/M8, now at index 0. bolt/M6 counts
    // as new again and is appended with quantity 1 and path /p/10.
    references.AddComponent("BOLT.tvrprt", "m8", "/p/9");
    references.AddComponent("bolt.tvrprt", "M6", "/p/10");
    EXPECT_EQ(references.m_Quantities, QList<quint32>({2, 2, 1, 1, 1, 1}));
    EXPECT_EQ(references.m_Paths.last(), "/p/10");
}

class kestNoCaseIndexCadTest : public CadFixture
{
};

TEST_F(kestNoCaseIndexCadTest, ADocumentsCaseVariantsGiveTheFirstOnesValue)
{
    // Finish takes the value of the first spelling, finish. MAß finds Maß and mass finds MASS,
    // because ß and ss stay distinct. Colour has no property, so four wanted names give three
    // values.
    FakeDocumentData data;
    data.properties.list = {{"finish", dmTypeText, "first"},
                            {"FINISH", dmTypeText, "second"},
                            {"Maß", dmTypeText, "sharp"},
                            {"MASS", dmTypeText, "double"}};
    Add("a.tvrprt", data);
    const QStringList names{"Finish", "MAß", "mass", "Colour"};
    kestTavrinPropertyUtils reader(&m_fake, nullptr, &names);
    reader.SetFile(Path("a.tvrprt"));
    QStringList values;
    ASSERT_TRUE(reader.GetPropertyValues(&values));
    EXPECT_EQ(values, QStringList({"first", "sharp", "double"}));
    ExpectAllClosed();
}

TEST_F(kestNoCaseIndexCadTest, PropertyInfoListsEveryVaultNameOfAPropertyInTheVaultsOrder)
{
    // Colour maps to finish and Number to PartNo. Number is not a wanted name, so partno appears
    // nowhere in the list.
    MorvanePropToCustPropMap map;
    map.insert("Colour", "finish");
    map.insert("Number", "PartNo");
    FakeDocumentData data;
    data.properties.list = {{"FINISH", dmTypeText, "f"}, {"FINISH", dmTypeText, "again"},
                            {"partno", dmTypeText, "1"}, {"mass", dmTypeText, "m"},
                            {"Own", dmTypeText, "o"},    {"SKIP", dmTypeText, "k"},
                            {"finish", dmTypeText, "g"}};
    Add("p.tvrprt", data);
    // "Skip" is a vault name too, but a name left out stays left out.
    const QStringList names{"Finish", "Mass", "FINISH", "Colour", "Skip"};
    kestTavrinPropertyUtils reader(&m_fake, &map, &names);
    reader.SetFile(Path("p.tvrprt"));
    const QStringList leaveOut{"skip"};
    kestPropertyInfo info;
    ASSERT_TRUE(reader.ReadPropertyInfo(&info, &leaveOut));
    QStringList listed;
    info.ResetIterator();
    while (kestPropertyEntry* entry = info.GetNext())
        listed.append(entry->GetLabel() + "=" + entry->GetValue());
    // Each document property lists every wanted name that leads to it, in the wanted list's order:
    // FINISH gives Finish, FINISH, then Colour through the map. The repeated FINISH lists nothing,
    // while the later finish lists all three again. Own, which is no vault name, keeps its own
    // label, and SKIP is left out without regard to case.
    EXPECT_EQ(listed, QStringList({"Finish=f", "FINISH=f", "Colour=f", "Mass=m", "Own=o", "Finish=g", "FINISH=g",
                                   "Colour=g"}));
    ExpectAllClosed();
}

TEST_F(kestNoCaseIndexCadTest, CaseCleanUpDropsAPropertyAnyWantedSpellingDiffersFrom)
{
    // "Finish" is wanted as written, but also as "FINISH": it goes, as a scan
    // of every wanted name found; "Colour" is wanted only as written.
    FakeDocumentData data;
    data.properties.list = {{"Finish", dmTypeText, "1"},
                            {"Colour", dmTypeText, "2"},
                            {"COLOUR", dmTypeText, "3"},
                            {"Number", dmTypeText, "4"},
                            {"Weight", dmTypeText, "5"}};
    Add("c.tvrprt", data);
    const QStringList names{"Finish", "FINISH", "Colour"};
    kestTavrinPropertyUtils reader(&m_fake, nullptr, &names);
    reader.SetFile(Path("c.tvrprt"));
    const QStringList values{"f", "F", "c"};
    ASSERT_TRUE(reader.WriteDocumentProperties("N", "D", "R", "P", "A", &values, nullptr));
    // Two properties are deleted: Finish, because FINISH is also wanted, and COLOUR, which differs
    // from the wanted Colour. Number and Weight stay in place. Description, Revision, Author,
    // Project and then Finish are appended.
    EXPECT_EQ(m_fake.calls.count("DeleteCustomProperty"), 2);
    EXPECT_EQ(m_fake.documents[Path("c.tvrprt")].properties.Names(),
              QStringList({"Colour", "Number", "Weight", "Description", "Revision", "Author", "Project", "Finish"}));
    ExpectAllClosed();
}
