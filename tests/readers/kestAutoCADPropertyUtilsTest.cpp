/*
 * Tests reading title-block values from DXF drawings written into a temporary directory. The
 * fixture writes numbered sheet files from lists of inserts, xrefs and own attribute tags. It
 * builds a kestAutoCADPropertyUtils over a shared definition map and property-name list, and reads
 * each value starting from the sentinel "untouched", so a value left alone can be told from one
 * set empty. Definitions are added to m_definitions before a reader is built. The tests cover
 * which definition matches, joining repeated occurrences, model and paper space, unreadable or
 * cut-short files, xref references and the drawing's own attribute definitions.
 */
#include "readers/kestAutoCADPropertyUtils.h"

#include "DxfText.h"
#include "model/kestAcadAttributeArray.h"
#include "readers/kestAutoCADReferencesUtils.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a definition mapping each property name to an attribute tag of the named block. It
// returns a raw pointer for the caller to pass to the map's Add.
kestAcadDrawingData* TitleBlockDefinition(const QString& block, const QMap<QString, QString>& tags)
{
    auto* definition = new kestAcadDrawingData;
    definition->SetBlockName(block);
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        definition->GetPropertyMap().insert(it.key(), it.value());
    return definition;
}

class kestAutoCADPropertyUtilsTest : public ::testing::Test
{
protected:
    // The counter gives each call a new sheetN.dxf, so several drawings in one test do not
    // overwrite each other. EXPECT is used because ASSERT cannot return from a function that
    // returns a value.
    QString Drawing(const QList<DxfInsert>& inserts, const QList<DxfXref>& xrefs = {},
                    const QStringList& ownTags = {})
    {
        const QString path = m_dir.filePath(QString("sheet%1.dxf").arg(++m_count));
        EXPECT_TRUE(WriteFile(path, DxfText(inserts, xrefs, ownTags)));
        return path;
    }
    // search and space become the reader's default search and AutoCAD space options. With space 3,
    // the three-insert sheet below reads inserts from both spaces: its descriptions A, B, A join
    // to "A,B".
    std::unique_ptr<kestAutoCADPropertyUtils> Reader(const QString& path, int search = 0, int space = 3)
    {
        kestAcadTitleBlockOptions options;
        options.m_DefaultSearch = search;
        options.m_DefaultAcadSpace = space;
        auto reader = std::make_unique<kestAutoCADPropertyUtils>(&m_definitions, &options, &m_names);
        reader->SetFile(path);
        return reader;
    }
    // The value starts as "untouched" so a call that leaves it alone shows differently from one
    // that sets it to empty.
    QString Value(kestAutoCADPropertyUtils& reader, const QString& name)
    {
        QString value = "untouched";
        reader.GetTitleBlockValue(name, value);
        return value;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
    kestAcadDrawingDataMap m_definitions;
    // GetPropertyValues answers in this order: index 0 is Material and index 1 is Scale.
    QStringList m_names{"Material", "Scale"};
};

} // namespace

TEST_F(kestAutoCADPropertyUtilsTest, FirstDefinitionWhoseBlockIsInsertedGivesTheValues)
{
    // FRAME is listed first but never inserted, so the TITLE definition is the one that supplies
    // the values.
    m_definitions.Add(TitleBlockDefinition("FRAME", {{"Number", "NO"}}));
    m_definitions.Add(TitleBlockDefinition(
        "TITLE", {{"Description", "DESC"}, {"Revision", "REV"}, {"Material", "MAT"}, {"Scale", "SCALE"}}));
    const QString path =
        Drawing({{"TITLE", {{"DESC", "Bracket"}, {"REV", "C"}, {"MAT", "Steel"}, {"SCALE", ""}}}});
    auto reader = Reader(path);
    EXPECT_EQ(Value(*reader, "Number"), ""); // no tag for Number in the matching definition
    // The lookup name matches regardless of case: "description" finds the Description entry.
    EXPECT_EQ(Value(*reader, "description"), "Bracket");
    EXPECT_EQ(Value(*reader, "Revision"), "C");
    // A name in no definition comes back empty rather than "untouched" once a definition has
    // matched.
    EXPECT_EQ(Value(*reader, "Status"), "");
    QStringList values;
    EXPECT_TRUE(reader->GetPropertyValues(&values));
    EXPECT_EQ(values.value(0), "Steel");
    EXPECT_EQ(values.value(1), ""); // only empty values: none
    // Both lists are filled beforehand, so the check shows GetAllProperties empties them while
    // still returning true.
    QStringList names{"x"}, all{"y"};
    EXPECT_TRUE(reader->GetAllProperties(&names, &all));
    EXPECT_TRUE(names.isEmpty() && all.isEmpty());
    // HasProperty is false for Material even though a value was read for it through the
    // definition.
    EXPECT_FALSE(reader->HasProperty("Material"));
    EXPECT_TRUE(reader->WriteProperties("1", "2", "3", "4", "5", &values));
}

TEST_F(kestAutoCADPropertyUtilsTest, SeveralOccurrencesJoinOnlyWithSearchOne)
{
    m_definitions.Add(
        TitleBlockDefinition("TITLE", {{"Number", "NO"}, {"Description", "DESC"}, {"Revision", "REV"}}));
    // The lower-case "title" insert still counts as TITLE. The third insert carries the true flag
    // and has no REV tag.
    const QString path = Drawing({{"TITLE", {{"NO", "D-1"}, {"DESC", "A"}, {"REV", "1"}}},
                                  {"title", {{"NO", "D-1"}, {"DESC", "B"}, {"REV", "2"}}},
                                  {"TITLE", {{"NO", "D-1"}, {"DESC", "A"}}, true}});
    // With search 1, differing values join with commas in first-seen order, so Description gives
    // "A,B". With search 0, Description gives empty, while the value D-1, shared by all three,
    // still comes through.
    auto joined = Reader(path, 1);
    EXPECT_EQ(Value(*joined, "Number"), "D-1");
    EXPECT_EQ(Value(*joined, "Description"), "A,B");
    EXPECT_EQ(Value(*joined, "Revision"), "");
    auto single = Reader(path, 0);
    EXPECT_EQ(Value(*single, "Description"), "");
    EXPECT_EQ(Value(*single, "Number"), "D-1");

    // Space 1 is model space only, 2 paper space only.
    auto model = Reader(path, 1, 1);
    // Model space holds the first two inserts, whose descriptions join to "A,B". The flagged third
    // insert is the only one in paper space, so paper space reads A and no revision.
    EXPECT_EQ(Value(*model, "Description"), "A,B");
    auto paper = Reader(path, 1, 2);
    EXPECT_EQ(Value(*paper, "Revision"), "");
    EXPECT_EQ(Value(*paper, "Description"), "A");
}

TEST_F(kestAutoCADPropertyUtilsTest, OccurrenceValuesKeepFirstSeenOrderAndCase)
{
    m_definitions.Add(TitleBlockDefinition("TITLE", {{"Description", "DESC"}}));
    // occurrences holds one DESC value per TITLE insert. joined is the expected value with search
    // 1 and single the expected value with search 0.
    struct Case
    {
        const char* what;
        QStringList occurrences;
        QString joined;
        QString single;
    };
    // For example, A, B, A, B, A joins to "A,B" but gives "" with search 0, as two distinct values
    // remain. In "", Nut, "", Nut the empties are skipped, leaving Nut both ways.
    const Case cases[] = {
        {"repeats fold into the first", {"A", "B", "A", "B", "A"}, "A,B", ""},
        {"order of first appearance, not sorted", {"Z", "Y", "Z", "X", "Y"}, "Z,Y,X", ""},
        {"case variants are different values", {"bolt", "Bolt", "bolt", "BOLT"}, "bolt,Bolt,BOLT", ""},
        {"empty values are skipped", {"", "Nut", "", "Nut"}, "Nut", "Nut"},
        {"one value however often", {"Washer", "Washer", "Washer"}, "Washer", "Washer"},
        {"only empty values give nothing", {"", ""}, "", ""},
    };
    for (const Case& c : cases) {
        QList<DxfInsert> inserts;
        for (const QString& value : c.occurrences)
            inserts.append({"TITLE", {{"DESC", value}}});
        const QString path = Drawing(inserts);
        // Each temporary reader lives until the end of its full expression, after Value has
        // returned.
        EXPECT_EQ(Value(*Reader(path, 1), "Description"), c.joined) << c.what;
        EXPECT_EQ(Value(*Reader(path, 0), "Description"), c.single) << c.what;
    }
}

TEST_F(kestAutoCADPropertyUtilsTest, NothingFoundOrUnreadableGivesZero)
{
    m_definitions.Add(TitleBlockDefinition("TITLE", {{"Number", "NO"}}));
    // The only insert is OTHER, so no definition matches. The value stays "untouched", and
    // GetPropertyValues returns false even with a null list.
    auto missingBlock = Reader(Drawing({{"OTHER", {{"NO", "1"}}}}));
    EXPECT_EQ(Value(*missingBlock, "Number"), "untouched");
    EXPECT_FALSE(missingBlock->GetPropertyValues(nullptr));

    const QString notDxf = m_dir.filePath("notes.dxf");
    ASSERT_TRUE(WriteFile(notDxf, "this is no drawing"));
    // Plain text saved as .dxf and a file that starts with "AC1018" followed by zero bytes both
    // leave the value untouched.
    EXPECT_EQ(Value(*Reader(notDxf), "Number"), "untouched");
    const QString binary = m_dir.filePath("binary.dwg");
    ASSERT_TRUE(WriteFile(binary, QByteArray("AC1018") + QByteArray(100, '\0')));
    EXPECT_EQ(Value(*Reader(binary), "Number"), "untouched");
    // A reader built with null options and no file set still answers false rather than values.
    kestAutoCADPropertyUtils unset(&m_definitions, nullptr, &m_names);
    EXPECT_FALSE(unset.GetPropertyValues(nullptr));
}

TEST_F(kestAutoCADPropertyUtilsTest, ReferencesAndTitleBlocksOfADrawing)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("sub"));
    // An empty drawing under sub lets the first xref resolve. The second xref names a file that is
    // never written.
    ASSERT_TRUE(WriteFile(m_dir.filePath("sub/frame.dxf"), DxfText({})));
    const QString path =
        Drawing({{"TITLE", {{"NO", "1"}, {"DESC", "d"}}}, {"NOTE", {}}, {"TITLE", {{"REV", "2"}}}},
                {{"FRAME", "sub\\frame.dxf"}, {"GONE", "missing.dxf"}}, {"OWNTAG"});
    QList<DwgReference> references;
    // References come back in xref order. The name is the file name alone. The path is the cleaned
    // full path, with the xref's backslash read as a directory separator.
    ASSERT_TRUE(kestAutoCADReferencesUtils(path).GetReferences(&references));
    ASSERT_EQ(references.size(), 2);
    EXPECT_EQ(references[0].name, "frame.dxf");
    EXPECT_EQ(references[0].path, QDir::cleanPath(m_dir.filePath("sub/frame.dxf")));
    EXPECT_TRUE(references[0].found);
    EXPECT_FALSE(references[1].found);
    // An empty path makes GetReferences return false.
    EXPECT_FALSE(kestAutoCADReferencesUtils(QString()).GetReferences(&references));

    kestBaseAcadAttributeArray blocks;
    int flag = 0;
    // Title blocks are the blocks a drawing defines with attributes; the
    // drawing's inserts define none, its own attribute definitions one.
    ASSERT_NE(GetAttributesFromTitleBlock(path, blocks, &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(blocks.GetSize(), 1);
    // The block built from the drawing's own attribute definitions has an empty block name.
    EXPECT_EQ(blocks.GetAt(0)->GetBlockName(), "");
    EXPECT_EQ(blocks.GetAt(0)->GetAttributeNames(), QStringList({"OWNTAG"}));

    const QString binary = m_dir.filePath("binary.dwg");
    ASSERT_TRUE(WriteFile(binary, QByteArray("AC1018") + QByteArray(100, '\0')));
    // For the binary file, GetReferences still returns true while GetAttributesFromTitleBlock
    // returns 0.
    EXPECT_TRUE(kestAutoCADReferencesUtils(binary).GetReferences(&references));
    EXPECT_EQ(GetAttributesFromTitleBlock(binary, blocks, &flag), 0);
}

TEST_F(kestAutoCADPropertyUtilsTest, ADrawingCutShortGivesNeitherValuesNorReferencesAndSaysWhy)
{
    m_definitions.Add(TitleBlockDefinition("TITLE", {{"Number", "NO"}}));
    const QString whole = Drawing({{"TITLE", {{"NO", "1"}}}}, {{"FRAME", "frame.dxf"}});
    EXPECT_EQ(Value(*Reader(whole), "Number"), "1");
    // A whole drawing reads its value, and DrawingRefusal returns an empty string for it.
    EXPECT_EQ(DrawingRefusal(whole), QString());

    // All it holds stands before the cut; only its closing EOF group is gone.
    const QByteArray text = DxfText({{"TITLE", {{"NO", "1"}}}}, {{"FRAME", "frame.dxf"}});
    const QString cut = m_dir.filePath("cut.dxf");
    // first() keeps everything before the last "0\nEOF\n", so only the closing group is dropped.
    ASSERT_TRUE(WriteFile(cut, text.first(text.lastIndexOf("0\nEOF\n"))));
    // Though the NO value and the xref stand before the cut, the reader gives no value and the
    // references list stays empty.
    EXPECT_EQ(Value(*Reader(cut), "Number"), "untouched");
    QList<DwgReference> references;
    EXPECT_FALSE(kestAutoCADReferencesUtils(cut).GetReferences(&references));
    EXPECT_TRUE(references.isEmpty());
    EXPECT_TRUE(DrawingRefusal(cut).contains("is not its closing EOF group"))
        << DrawingRefusal(cut).toStdString();

    const QString notDxf = m_dir.filePath("notes.dxf");
    ASSERT_TRUE(WriteFile(notDxf, "this is no drawing"));
    EXPECT_TRUE(DrawingRefusal(notDxf).contains("holds no group code"))
        << DrawingRefusal(notDxf).toStdString();
    // A binary DWG is read for nothing here: there is nothing to refuse.
    const QString binary = m_dir.filePath("binary.dwg");
    ASSERT_TRUE(WriteFile(binary, QByteArray("AC1018") + QByteArray(100, '\0')));
    // The binary file yields an empty refusal, just as the whole drawing does.
    EXPECT_EQ(DrawingRefusal(binary), QString());
}
