// The drawing reader against drawings written by an independent DXF writer,
// whose own reading of them is kept in expected.json beside them.

#include "platform/DwgUtility.h"

#include "support/BinaryDxfBytes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Texts compared as UTF-8, so a failure shows them readably.
std::string Utf8(const QString& text)
{
    return text.toStdString();
}
std::string Utf8(const QStringList& texts)
{
    return texts.join(QLatin1Char('\n')).toStdString();
}

const QString kDxfFixtures = QStringLiteral(KEST_DXF_FIXTURES);

QByteArray DxfFixtureBytes(const QString& name)
{
    QFile file(QDir(kDxfFixtures).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject ExpectedReadings()
{
    return QJsonDocument::fromJson(DxfFixtureBytes("expected.json")).object();
}

// An occurrence as one comparable line: where it was found, then its attributes.
QString OccurrenceText(const QStringList& location, const QMap<QString, QString>& attributes)
{
    QStringList parts{location.join('/')};
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        parts << it.key() + '=' + it.value();
    return parts.join(" | ");
}

QStringList JsonStrings(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray())
        strings << item.toString();
    return strings;
}

QStringList ExpectedOccurrences(const QJsonArray& occurrences)
{
    QStringList texts;
    for (const QJsonValue& value : occurrences) {
        QMap<QString, QString> attributes;
        const QJsonObject object = value["attributes"].toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            attributes.insert(it.key(), it.value().toString());
        texts << OccurrenceText(JsonStrings(value["location"]), attributes);
    }
    texts.sort();
    return texts;
}

QStringList Occurrences(const QString& path, const QString& block, int space = 3)
{
    QList<DwgBlockAttributes> records;
    EXPECT_NE(getAttributesFromDwg(path, block, space, 0, records), 0);
    QStringList texts;
    for (const DwgBlockAttributes& record : records)
        texts << OccurrenceText(record.location, record.attributes);
    texts.sort();
    return texts;
}

bool WriteDrawing(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The library's calls that took the drawing at the path for a readable one.
QStringList CallsReading(const QString& path)
{
    QStringList reading;
    QList<DwgTitleBlock> blocks;
    int flag = 0;
    if (GetAttributesFromTitleBlock(path, blocks, &flag) != 0)
        reading << "GetAttributesFromTitleBlock";
    QList<DwgReference> references;
    if (getReferencesFromDwg(path, references) != 0)
        reading << "getReferencesFromDwg";
    QList<DwgBlockAttributes> records;
    if (getAttributesFromDwg(path, "TITLE", 3, 0, records) != 0)
        reading << "getAttributesFromDwg";
    return reading;
}

} // namespace

TEST(DxfDrawingTest, EveryFixtureReadsAsTheIndependentWriterWroteIt)
{
    const QJsonObject expected = ExpectedReadings();
    ASSERT_EQ(expected.size(), 5);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("parts"));
    ASSERT_TRUE(WriteDrawing(dir.filePath("parts/present.dxf"), DxfFixtureBytes("parts/present.dxf")));
    for (auto fixture = expected.begin(); fixture != expected.end(); ++fixture) {
        const QJsonObject want = fixture.value().toObject();
        QByteArray lf = DxfFixtureBytes(fixture.key());
        ASSERT_FALSE(lf.isEmpty()) << fixture.key().toStdString();
        ASSERT_FALSE(lf.contains('\r'));
        // The same drawing as the writer made it, with CRLF line ends, and
        // in the binary form with either width of group code.
        const struct
        {
            const char* form;
            QByteArray bytes;
        } forms[] = {
            {"LF", lf},
            {"CRLF", QByteArray(lf).replace("\n", "\r\n")},
            {"binary", BinaryDxfBytes(TextDxfPairs(lf))},
            {"binary, one-byte codes", BinaryDxfBytes(TextDxfPairs(lf), false)},
        };
        for (const auto& [form, bytes] : forms) {
            SCOPED_TRACE(fixture.key().toStdString() + ' ' + form);
            const QString path = dir.filePath(fixture.key());
            ASSERT_TRUE(WriteDrawing(path, bytes));

            DxfDrawing drawing;
            ASSERT_TRUE(DxfDrawing::Read(path, drawing)) << drawing.error.toStdString();
            EXPECT_EQ(Utf8(drawing.version), Utf8(want["version"].toString()));
            EXPECT_EQ(Utf8(drawing.codePage), Utf8(want["codePage"].toString()));

            QList<DwgTitleBlock> blocks;
            int flag = 0;
            ASSERT_NE(GetAttributesFromTitleBlock(path, blocks, &flag), 0);
            EXPECT_EQ(flag, 0);
            const QJsonArray titleBlocks = want["titleBlocks"].toArray();
            ASSERT_EQ(blocks.size(), titleBlocks.size());
            for (qsizetype i = 0; i < blocks.size(); ++i) {
                EXPECT_EQ(Utf8(blocks[i].blockName), Utf8(titleBlocks[i]["name"].toString()));
                EXPECT_EQ(Utf8(blocks[i].attributeNames), Utf8(JsonStrings(titleBlocks[i]["tags"])));
            }

            const QJsonObject occurrences = want["occurrences"].toObject();
            for (auto block = occurrences.begin(); block != occurrences.end(); ++block) {
                const QStringList wanted = ExpectedOccurrences(block.value().toArray());
                EXPECT_FALSE(wanted.isEmpty());
                EXPECT_EQ(Utf8(Occurrences(path, block.key())), Utf8(wanted));
                // Block names match whatever their case.
                EXPECT_EQ(Utf8(Occurrences(path, block.key().toLower())), Utf8(wanted));
            }

            QList<DwgReference> references;
            ASSERT_NE(getReferencesFromDwg(path, references), 0);
            const QJsonArray xrefs = want["xrefs"].toArray();
            ASSERT_EQ(references.size(), xrefs.size());
            for (qsizetype i = 0; i < references.size(); ++i) {
                const QString stored = xrefs[i]["path"].toString().replace('\\', '/');
                EXPECT_EQ(Utf8(references[i].name), Utf8(QFileInfo(stored).fileName()));
                EXPECT_EQ(Utf8(references[i].path), Utf8(QDir::cleanPath(dir.filePath(stored))));
                EXPECT_EQ(references[i].found, QFileInfo::exists(dir.filePath(stored)));
            }
        }
    }
}

TEST(DxfDrawingTest, SpaceOptionChoosesAmongLayoutsAndNestedOccurrencesKeepTheirRootsSpace)
{
    const QString layouts = QDir(kDxfFixtures).filePath("r2000_layouts.dxf");
    EXPECT_EQ(Occurrences(layouts, "TITLE", 1), QStringList());
    EXPECT_EQ(Occurrences(layouts, "TITLE", 2).size(), 2);
    const QString nested = QDir(kDxfFixtures).filePath("r2010_nested.dxf");
    EXPECT_EQ(Occurrences(nested, "TITLE", 1).size(), 3);
    EXPECT_EQ(Occurrences(nested, "TITLE", 2), QStringList());
}

TEST(DxfDrawingTest, ACodePageNothingHereDecodesIsReportedNotGuessed)
{
    // The East Asian drawing as if written in a code page no one knows.
    QByteArray bytes = DxfFixtureBytes("r2004_cjk.dxf");
    ASSERT_TRUE(bytes.contains("\nANSI_932\n"));
    bytes.replace("\nANSI_932\n", "\nANSI_77777\n");
    DxfDrawing drawing;
    EXPECT_FALSE(DxfDrawing::Read(bytes, drawing));
    EXPECT_TRUE(drawing.error.contains("ANSI_77777")) << drawing.error.toStdString();
    QList<DwgTitleBlock> blocks;
    int flag = 0;
    EXPECT_EQ(ReadTitleBlocksFromDxf(bytes, blocks, &flag), 0);
}

TEST(DxfDrawingTest, BinaryDrawingsAreRefusedWithAReason)
{
    DxfDrawing drawing;
    EXPECT_FALSE(
        DxfDrawing::Read(QByteArray("Drawing Binary DXF\r\n\x1a\0", 22) + QByteArray(64, '\0'), drawing));
    EXPECT_TRUE(drawing.error.contains("binary DXF")) << drawing.error.toStdString();
    EXPECT_FALSE(DxfDrawing::Read(QByteArray(), drawing));
    EXPECT_FALSE(drawing.error.isEmpty());
}

TEST(DxfDrawingTest, AJohabDrawingReadsInEitherForm)
{
    // A drawing of AC1018 in the Korean Johab code page: a title block whose
    // tag and value are Hangul, inserted once.
    const DxfPairs pairs =
        TextDxfPairs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1018\n9\n$DWGCODEPAGE\n3\n"
                     "ANSI_1361\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\n\x88\x61\n70\n2\n"
                     "0\nATTDEF\n2\n\x8B\x61\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                     "0\nINSERT\n2\n\x88\x61\n66\n1\n0\nATTRIB\n2\n\x8B\x61\n1\n\x88\x61\x8B\x61\n"
                     "0\nSEQEND\n0\nENDSEC\n0\nEOF\n");
    QByteArray text;
    for (const auto& [code, value] : pairs)
        text += QByteArray::number(code) + '\n' + value + '\n';
    QTemporaryDir dir;
    for (const QByteArray& bytes : {text, BinaryDxfBytes(pairs)}) {
        SCOPED_TRACE(bytes.startsWith('0') ? "text" : "binary");
        const QString path = dir.filePath("korean.dxf");
        ASSERT_TRUE(WriteDrawing(path, bytes));
        QList<DwgTitleBlock> blocks;
        int flag = 0;
        ASSERT_NE(GetAttributesFromTitleBlock(path, blocks, &flag), 0);
        ASSERT_EQ(blocks.size(), 1);
        EXPECT_EQ(Utf8(blocks[0].blockName), "가");
        EXPECT_EQ(Utf8(blocks[0].attributeNames), "그");
        EXPECT_EQ(Utf8(Occurrences(path, QStringLiteral("가"))), Utf8(QStringList{"*Model_Space | 그=가그"}));
    }
}

TEST(DxfDrawingTest, AGarbledBinaryDrawingIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const DxfPairs pairs = TextDxfPairs(DxfFixtureBytes("r2018_xrefs.dxf"));
    ASSERT_GT(pairs.size(), 100);
    const QByteArray whole = BinaryDxfBytes(pairs);
    const QByteArray head = BinaryDxfBytes(pairs.first(50));
    const struct
    {
        const char* what;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"cut short", whole.first(whole.size() - 3),
         QStringLiteral("ends inside the group at byte %1")
             .arg(BinaryDxfBytes(pairs.first(pairs.size() - 1)).size())},
        {"a code out of range", head + BinaryDxfLittleEndian(qint16(4000)) + QByteArray(64, 'x'),
         QStringLiteral("Byte %1 of the binary DXF drawing holds no group code").arg(head.size())},
        {"a chunk longer than the drawing",
         head + BinaryDxfLittleEndian(qint16(310)) + "\x80" + QByteArray(16, 'x'),
         QStringLiteral("ends inside the group at byte %1").arg(head.size())},
        {"a sentinel damaged on the way", QByteArray(whole).replace(0, 7, "Drawing"),
         QStringLiteral("does not open with the form's sentinel")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DxfDrawing drawing;
        EXPECT_FALSE(DxfDrawing::Read(c.bytes, drawing));
        EXPECT_TRUE(drawing.error.contains(c.error)) << drawing.error.toStdString();
        const QString path = dir.filePath("garbled.dxf");
        ASSERT_TRUE(WriteDrawing(path, c.bytes));
        EXPECT_EQ(CallsReading(path), QStringList());
    }
}

TEST(DxfDrawingTest, ADrawingCutAnywhereIsRefusedAndOnlyTheWholeOneReads)
{
    // Cut at the start of a group, in every form: no cut reads as a
    // drawing, whatever it holds up to the cut, for a cut between two groups
    // leaves blocks, inserts and references unread. Cuts inside a group are
    // the group reader's to show.
    const QByteArray lf = DxfFixtureBytes("r2018_xrefs.dxf");
    const DxfPairs pairs = TextDxfPairs(lf);
    ASSERT_GT(pairs.size(), 1000);
    ASSERT_EQ(pairs.last(), (QPair<int, QByteArray>(0, "EOF")));
    // Each cut reads the drawing up to it, so a cut before every group costs
    // the square of the drawing. Where the data end, the readers hold only
    // the section and entity open and the kind of value read last: the cuts
    // come before each group that begins an entity or section, where all
    // read so far is whole, and, for each group code, right after its first
    // group, so that the data end after a value of every kind.
    QList<qsizetype> cutBefore{0};
    QSet<int> codesEnding;
    for (qsizetype i = 1; i < pairs.size(); ++i) {
        const int ending = pairs[i - 1].first;
        if (pairs[i].first == 0 || !codesEnding.contains(ending))
            cutBefore.append(i);
        codesEnding.insert(ending);
    }
    // Where each group of a text form starts: at every other line.
    const auto textStarts = [&pairs](const QByteArray& text) {
        QList<qsizetype> starts{0};
        for (qsizetype at = 0, line = 1; starts.size() < pairs.size(); ++line) {
            at = text.indexOf('\n', at) + 1;
            if (line % 2 == 0)
                starts.append(at);
        }
        return starts;
    };
    const auto binaryStarts = [&pairs](bool wide) {
        QList<qsizetype> starts{qsizetype(sizeof(DxfGroupReader::kBinarySentinel))};
        for (qsizetype i = 0; i + 1 < pairs.size(); ++i)
            starts.append(starts.last() + BinaryDxfBytes({pairs[i]}, wide).size() - starts.first());
        return starts;
    };
    const QByteArray crlf = QByteArray(lf).replace("\n", "\r\n");
    const struct
    {
        const char* form;
        QByteArray bytes;
        QList<qsizetype> starts;
    } forms[] = {
        {"LF", lf, textStarts(lf)},
        {"CRLF", crlf, textStarts(crlf)},
        {"binary", BinaryDxfBytes(pairs), binaryStarts(true)},
        {"binary, one-byte codes", BinaryDxfBytes(pairs, false), binaryStarts(false)},
    };
    QTemporaryDir dir;
    for (const auto& [form, bytes, starts] : forms) {
        SCOPED_TRACE(form);
        ASSERT_EQ(starts.size(), pairs.size());
        DxfDrawing drawing;
        ASSERT_TRUE(DxfDrawing::Read(bytes, drawing)) << drawing.error.toStdString();
        ASSERT_FALSE(drawing.blocks.isEmpty());
        QList<qsizetype> readAsWhole;
        for (const qsizetype group : cutBefore) {
            const qsizetype cut = starts[group];
            if (DxfDrawing::Read(bytes.first(cut), drawing) || drawing.error.isEmpty())
                readAsWhole.append(cut);
        }
        EXPECT_TRUE(readAsWhole.isEmpty())
            << readAsWhole.size() << " cuts read as whole drawings, the first at byte "
            << readAsWhole.value(0);
        // Cut right before its EOF group, the drawing refuses all three calls.
        const QString path = dir.filePath("cut.dxf");
        ASSERT_TRUE(WriteDrawing(path, bytes.first(starts.last())));
        EXPECT_FALSE(DxfDrawing::Read(path, drawing));
        EXPECT_TRUE(drawing.error.contains("is not its closing EOF group")) << drawing.error.toStdString();
        EXPECT_EQ(CallsReading(path), QStringList());
    }
}

TEST(DxfDrawingTest, NestingRunsOutBeforeTheMachineDoes)
{
    // Twenty blocks, each inserting the next four times, the last holding the
    // title block: 4^20 paths. The search gives up instead of walking them.
    QByteArray text = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < 20; ++i) {
        text += "0\nBLOCK\n2\nB" + QByteArray::number(i) + "\n70\n0\n";
        for (int k = 0; k < 4; ++k)
            text += "0\nINSERT\n2\nB" + QByteArray::number(i + 1) + "\n";
        text += "0\nENDBLK\n";
    }
    text +=
        "0\nBLOCK\n2\nB20\n70\n0\n0\nINSERT\n2\nTITLE\n66\n1\n0\nATTRIB\n1\nv\n2\nNO\n0\nSEQEND\n0\nENDBLK\n";
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB0\n0\nENDSEC\n0\nEOF\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("fan.dxf");
    ASSERT_TRUE(WriteDrawing(path, text));
    QList<DwgBlockAttributes> records;
    EXPECT_EQ(getAttributesFromDwg(path, "TITLE", 3, 0, records), 0);
    EXPECT_TRUE(records.isEmpty());
    // Nesting beyond the depth bound is not followed: 40 frames deep.
    QByteArray deep = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < 40; ++i)
        deep += "0\nBLOCK\n2\nD" + QByteArray::number(i) + "\n0\nINSERT\n2\nD" + QByteArray::number(i + 1) +
                "\n0\nENDBLK\n";
    deep += "0\nBLOCK\n2\nD40\n0\nINSERT\n2\nTITLE\n0\nENDBLK\n0\nENDSEC\n";
    deep += "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nD38\n0\nINSERT\n2\nD0\n0\nENDSEC\n0\nEOF\n";
    ASSERT_TRUE(WriteDrawing(path, deep));
    ASSERT_NE(getAttributesFromDwg(path, "TITLE", 3, 0, records), 0);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].location, QStringList({"*Model_Space", "D38", "D39", "D40"}));
}

TEST(DxfDrawingTest, ALargeDrawingOfOtherInsertsStillFindsItsTitleBlock)
{
    // A sheet frame holding the title block among eleven thousand placed
    // symbols, the frame placed a hundred times and a symbol beside it: over
    // a million inserts on the search's way that lead nowhere near the title
    // block, and they cost the search nothing.
    QByteArray text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nFRAME\n70\n0\n";
    text += QByteArray("0\nINSERT\n2\nS\n").repeated(11'000);
    text += "0\nINSERT\n2\nTITLE\n66\n1\n0\nATTRIB\n1\nv\n2\nNO\n0\nSEQEND\n0\nENDBLK\n0\nENDSEC\n";
    text += "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nS\n";
    text += QByteArray("0\nINSERT\n2\nFRAME\n").repeated(100);
    text += "0\nENDSEC\n0\nEOF\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("site.dxf");
    ASSERT_TRUE(WriteDrawing(path, text));
    QList<DwgBlockAttributes> records;
    ASSERT_NE(getAttributesFromDwg(path, "TITLE", 3, 0, records), 0);
    ASSERT_EQ(records.size(), 100);
    EXPECT_EQ(records[99].attributes.value("NO"), "v");
}
