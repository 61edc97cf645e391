// The readers look names up through an index in place of a scan of the whole
// list per name; the index must find exactly what the scan without case found,
// first match first.

#include "readers/kestNoCaseIndex.h"
#include "readers/kestTavrinPropertyUtils.h"

#include "CadFixture.h"

namespace {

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
    for (char32_t point = 0; point < 0x20000 && failures < 10; ++point) {
        const QString text =
            QChar::isSurrogate(point) ? QString(QChar(char16_t(point))) : codePointText(point);
        for (const char32_t other :
             {QChar::toUpper(point), QChar::toLower(point), QChar::toTitleCase(point)}) {
            const QString otherText =
                QChar::isSurrogate(other) ? QString(QChar(char16_t(other))) : codePointText(other);
            if (text.compare(otherText, Qt::CaseInsensitive) == 0 &&
                kestNoCaseHash::HashOf(text) != kestNoCaseHash::HashOf(otherText)) {
                ADD_FAILURE() << "U+" << std::hex << unsigned(point) << " and U+" << unsigned(other);
                ++failures;
            }
        }
    }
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
    EXPECT_EQ(pairs.Find({"a", "bc"}), -1);
    EXPECT_EQ(pairs.Find({"AB", "C"}), 0);

    const kestNoCaseIndex index = kestNoCaseIndex::Of({"Material", "MATERIAL", "Finish"});
    EXPECT_EQ(index.Find("material"), 0);
    EXPECT_EQ(index.Find("FINISH"), 2);
    EXPECT_EQ(index.Find("Weight"), -1);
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
    for (const auto& a : added)
        references.AddComponent(QString::fromUtf16(a.file), QString::fromUtf16(a.configuration),
                                QStringLiteral("/p/%1").arg(++n));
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
