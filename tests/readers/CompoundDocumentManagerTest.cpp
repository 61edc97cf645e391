// The document-manager stand-in over compound documents, and the program's
// own preview sources over it.
#include "platform/CompoundDocumentManager.h"

#include "DibBytes.h"
#include "DxfText.h"
#include "PixelHelpers.h"
#include "PreviewPictures.h"
#include "protocol/kestPreviewWindow.h"
#include "readers/kestDibDecoder.h"
#include "readers/kestDocumentPreview.h"
#include "readers/kestMetafilePlayer.h"
#include "readers/kestPreviewRenderer.h"
#include "readers/kestStorageFile.h"
#include "readers/kestTavrinPropertyUtils.h"
#include "readers/kestTavrinReferencesUtils.h"
#include "support/PropertySetBytes.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Puts the byte count of the data ahead of it through Prefixed, as a 32-bit value taken from
// bytes.size(); the "Preview" streams below are written in this form.
QByteArray StandInPrefixed(const QByteArray& bytes)
{
    return Prefixed(qint32(bytes.size()), bytes);
}

// A one-colour 40x20 PNG, the transpose of the 20x40 DIB below, so a PNG preview and a DIB preview
// differ in shape as well as colour.
QByteArray StandInPng(QRgb colour)
{
    return Png(colour, QSize(40, 20));
}

QByteArray StandInDib(QRgb colour)
{
    return Dib(colour, QSize(20, 40));
}

// A summary set whose thumbnail is the given metafile in clipboard form.
QByteArray StandInSummaryWithMetafile(const QByteArray& bits)
{
    // Parses the default summary set, replaces property 17 of its first section with clipboard
    // data (a fixed header followed by the metafile bits), and serializes the set again.
    auto stream = PropertySetStream::Parse(PropertySetBytes::Summary());
    QByteArray data = QByteArray::fromHex("03000000 0800 6400 6400 0000") + bits;
    stream->Sections()[0].Set(17, PropertyValue::FromClipboard(-1, data));
    return stream->Serialize();
}

// ASSERT_TRUE in this void helper returns from the helper only, so a folder that cannot be made
// skips the save while the calling test goes on.
void SavePreviewArtefact(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(KEST_BIN_DIR "/../artefacts");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(image.save(folder + "/" + name + ".png", "PNG"));
}

// Each test gets its own temporary directory, so documents of the same name in different tests
// never meet; the 60x60 window matches the 60x60 size the preview loads ask for.
class CompoundDocumentManagerTest : public ::testing::Test
{
protected:
    // A compound CAD document with the given root streams beside its property sets.
    QString Document(const QString& name, const QMap<QString, QByteArray>& streams,
                     const QByteArray& summary = PropertySetBytes::Summary())
    {
        // The EXPECT_TRUE checks record a failure without stopping, so a failed Create still
        // returns the path and the test fails again where it opens it.
        const QString path = m_dir.filePath(name);
        CompoundDocument document;
        EXPECT_TRUE(SUCCEEDED(document.Create(path)));
        document.WriteStream({QStringLiteral("\005SummaryInformation")}, summary);
        for (auto it = streams.cbegin(); it != streams.cend(); ++it)
            document.WriteStream({it.key()}, it.value());
        EXPECT_TRUE(SUCCEEDED(document.Commit()));
        return path;
    }
    QTemporaryDir m_dir;
    CompoundDocumentManager m_manager;
    kestPreviewWindow m_window{QSize(60, 60)};
};

} // namespace

// The map sends the name "Number" to the stored name "PartNo", so the storage file reads "P-7"
// under "PartNo" while the utils reader reads it under "Number".
TEST_F(CompoundDocumentManagerTest, PropertiesWrittenThroughTheStandInReadBackThroughTheStorageFile)
{
    const QString path = Document("bracket.tvrprt", {});
    MorvanePropToCustPropMap map;
    map.insert("Number", "PartNo");
    const QStringList names{"Material"};
    kestTavrinPropertyUtils writer(&m_manager, &map, &names);
    writer.SetFile(path);
    const QStringList values{"Steel"};
    const QString status = "Released";
    ASSERT_TRUE(writer.WriteDocumentProperties("P-7", "Bracket", "B", "Frames", "Ann", &values, &status));
    ASSERT_TRUE(writer.SetCustomProperty("Material", "Brass"));

    kestStorageFile storage;
    ASSERT_TRUE(storage.Open(path, STGM_READ));
    QString text;
    EXPECT_TRUE(storage.GetProperty("PartNo", text));
    EXPECT_EQ(text, "P-7");
    EXPECT_TRUE(storage.GetProperty("Status", text));
    EXPECT_EQ(text, "Released");
    EXPECT_TRUE(storage.GetProperty("Material", text));
    EXPECT_EQ(text, "Brass");
    storage.Close();

    kestTavrinPropertyUtils reader(&m_manager, &map, &names);
    reader.SetFile(path);
    ASSERT_TRUE(reader.GetPropertyValue("Number", &text));
    EXPECT_EQ(text, "P-7");
    QStringList read;
    ASSERT_TRUE(reader.GetPropertyValues(&read));
    // "Material" is the one name listed, and the test expects the later SetCustomProperty value
    // "Brass" rather than the "Steel" passed among the values.
    EXPECT_EQ(read, QStringList({"Brass"}));
    EXPECT_TRUE(reader.HasProperty("Number"));

    // A write-protected document still answers questions, and refuses writes.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    kestTavrinPropertyUtils locked(&m_manager, &map, &names);
    locked.SetFile(path);
    EXPECT_TRUE(locked.HasProperty("Material"));
    // When the process can still write a read-only file, the refusal is not checked, so the test
    // holds in both cases.
    if (!QFileInfo(path).isWritable()) { // root writes anyway
        EXPECT_FALSE(locked.SetCustomProperty("Material", "Gold"));
    }
}

TEST_F(CompoundDocumentManagerTest, OwnStreamGivesReferencesComponentsVersionAndToolboxIndicator)
{
    DocumentManagerData data;
    data.version = 4200;
    data.toolboxIndicator = 2;
    // Search mode 1 below returns only the reference whose first field is 0, "a.tvrprt";
    // "hidden.tvrprt" has 1 there and is left out.
    data.references = {{0, "a.tvrprt"}, {1, "hidden.tvrprt"}};
    data.components = {{0, "M6", "bolt.tvrprt"}};
    data.virtualComponents = {"inner^top"};
    // Writing data.Write() under StreamName() is what gives the manager its own stream; the round
    // trip through Parse must give back equal data.
    const QString path = Document("top.tvrasm", {{DocumentManagerData::StreamName(), data.Write()}});
    EXPECT_EQ(DocumentManagerData::Parse(data.Write()), data);

    QStringList names;
    kestTavrinReferencesUtils references(&m_manager, path);
    ASSERT_TRUE(references.GetReferences(1, &names));
    EXPECT_EQ(names, QStringList({"a.tvrprt"}));
    ASSERT_TRUE(references.GetVirtualComponents(&names));
    EXPECT_EQ(names, QStringList({"inner^top"}));

    int error = 0;
    std::unique_ptr<DmDocument> document;
    ASSERT_TRUE(SUCCEEDED(m_manager.OpenDocument(path, 2, true, error, document)) && document);
    int value = 0;
    document->GetToolboxIndicator(value);
    EXPECT_EQ(value, 2);
    document->Close();

    // Without the stream: nothing, version -1.
    const QString plain = Document("plain.tvrasm", {});
    ASSERT_TRUE(SUCCEEDED(m_manager.OpenDocument(plain, 2, true, error, document)) && document);
    document->GetFileVersion(value);
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(kestTavrinReferencesUtils(&m_manager, plain).GetReferences(1, &names));
}

// The external search answers the references the document marks external;
// every other search answers all of them. A stream written before the mark
// existed still reads, with no external reference.
TEST_F(CompoundDocumentManagerTest, TheExternalSearchAnswersTheReferencesMarkedExternal)
{
    DocumentManagerData data;
    // The third field marks a reference external; "hidden.tvrasm" is marked too but has 1 as its
    // first field, so no search answers it, and mode 2 gives just {"sub.tvrasm"}.
    data.references = {{0, "a.tvrprt"}, {0, "sub.tvrasm", true}, {1, "hidden.tvrasm", true}};
    EXPECT_EQ(DocumentManagerData::Parse(data.Write()), data);
    const struct
    {
        const char* name;
        QByteArray stream;
        QStringList external; // search mode 2
        QStringList all;      // search modes 1 and 3
    } cases[] = {
        {"marked", data.Write(), {"sub.tvrasm"}, {"a.tvrprt", "sub.tvrasm"}},
        {"older layout",
         "version\t4000\nreference\t0\ta.tvrprt\nreference\t0\tsub.tvrasm\n",
         {},
         {"a.tvrprt", "sub.tvrasm"}},
    };
    for (const auto& c : cases) {
        // Each case writes its own file named after the case, so the second does not overwrite the
        // first.
        const QString path = Document(QString::fromLatin1(c.name) + ".tvrasm",
                                      {{DocumentManagerData::StreamName(), c.stream}});
        kestTavrinReferencesUtils references(&m_manager, path);
        QStringList names;
        // Mode 2 returns true just when there is an external reference: true with {"sub.tvrasm"}
        // for "marked", false with an empty list for the older layout.
        EXPECT_EQ(references.GetReferences(2, &names), !c.external.isEmpty()) << c.name;
        EXPECT_EQ(names, c.external) << c.name;
        for (int mode : {1, 3}) {
            names.clear();
            ASSERT_TRUE(references.GetReferences(mode, &names)) << c.name;
            EXPECT_EQ(names, c.all) << c.name << " mode " << mode;
        }
    }
}

TEST_F(CompoundDocumentManagerTest, DamagedStreamsAndOtherFilesDoNotOpen)
{
    // Parse rejects a version that is not a number, a reference line with one field, an unknown
    // key, and input one byte over kMaxDataBytes even though every line is blank.
    const QList<QByteArray> broken = {"version\tx\n", "reference\t1\n", "what\t1\n",
                                      QByteArray(DocumentManagerData::kMaxDataBytes + 1, '\n')};
    for (const QByteArray& bytes : broken)
        EXPECT_FALSE(DocumentManagerData::Parse(bytes).has_value());
    const QString damaged = Document("damaged.tvrprt", {{DocumentManagerData::StreamName(), "version\tx\n"}});
    const QString text = m_dir.filePath("text.tvrprt");
    ASSERT_TRUE(WriteFile(text, "not a compound document"));
    // A damaged manager stream fails like a file that is not compound and a missing path: each
    // sets a nonzero error and leaves the pointer empty.
    for (const QString& path : {damaged, text, m_dir.filePath("missing.tvrprt")}) {
        int error = 0;
        std::unique_ptr<DmDocument> document;
        m_manager.OpenDocument(path, 1, true, error, document);
        EXPECT_NE(error, 0);
        EXPECT_FALSE(document);
    }
}

TEST_F(CompoundDocumentManagerTest, PreviewSourcesInOrderWithTheProgramsOwnSources)
{
    const QByteArray dib = StandInDib(kBlue);
    const QString both =
        Document("both.tvrprt", {{"PreviewPNG", StandInPng(kRed)}, {"Preview", StandInPrefixed(dib)}});
    const QString dibOnly = Document("dib.tvrprt", {{"Preview", StandInPrefixed(dib)}});
    WmfBuilder square;
    square.objects = 1;
    square
        .Record(0x020C, {40, 40})          // extent
        .Record(0x02FC, {0, 0xFF00, 0, 0}) // green brush
        .Record(0x012D, {0})
        .Record(0x041B, {30, 30, 10, 10});
    const QString thumbnail = Document("thumb.tvrasm", {}, StandInSummaryWithMetafile(square.Bits()));
    kestDocumentPreview preview; // the program's sources

    kestPreviewInfo png;
    // With no configuration and both streams present, the PNG is chosen; the null-window call
    // reports it as kind 3.
    ASSERT_TRUE(preview.LoadFilePreview(both, QString(), &m_window, png, 60, 60, 0));
    SavePreviewArtefact(kestPreviewRenderer::ToImage(png.m_bitmap), "preview_png");
    EXPECT_EQ(preview.ReadDocumentPreview(both, QString(), nullptr).kind, 3);

    kestPreviewInfo fromDib;
    // The DIB-only file goes through the free LoadFilePreview, not the member.
    ASSERT_TRUE(LoadFilePreview(dibOnly, QString(), &m_window, fromDib, 60, 60, 0));
    SavePreviewArtefact(kestPreviewRenderer::ToImage(fromDib.m_bitmap), "preview_dib");

    // The named configuration of the stand-in shows the "Preview" stream; an
    // unknown configuration shows nothing, though the root has a picture.
    EXPECT_EQ(preview.ReadDocumentPreview(dibOnly, "default", &m_window).buffer, dib);
    EXPECT_EQ(preview.ReadDocumentPreview(dibOnly, "Other", &m_window).kind, 0);
    // Under a named configuration "both" gives kind 1, the DIB, even though it also holds a PNG.
    EXPECT_EQ(preview.ReadDocumentPreview(both, "Default", &m_window).kind, 1);

    kestPreviewInfo metafile;
    ASSERT_TRUE(preview.LoadFilePreview(thumbnail, QString(), &m_window, metafile, 60, 60, 0));
    // The thumbnail document has no preview streams, so the metafile from its summary is the
    // source; it is played onto a white 60x60 image and saved.
    ASSERT_EQ(metafile.m_nKind, kestPreviewInfo::kindMetafile);
    QImage played(60, 60, QImage::Format_RGB32);
    played.fill(Qt::white);
    QPainter painter(&played);
    kestMetafilePlayer::Play(metafile.m_metafile, painter, played.rect());
    painter.end();
    SavePreviewArtefact(played, "preview_thumbnail");
}

TEST_F(CompoundDocumentManagerTest, PreviewBytesByExtensionAndDrawingPictures)
{
    const QByteArray dib = StandInDib(kGreen);
    // A 64-byte header made by hand: a version text at the start, the value 20 at offset 13 (the
    // offset where the 16-byte block is placed), single bytes at 40 and 41, then at 42 the offset
    // 64 where the DIB is appended and at 46 the DIB's length.
    QByteArray drawing(64, '\0');
    drawing.replace(0, 6, "AC1018");
    qToLittleEndian<qint32>(20, drawing.data() + 13);
    drawing.replace(20, 16, QByteArray::fromHex("1F256D07D43628289D57CA3F9D44102B"));
    drawing[40] = 1;
    drawing[41] = 2;
    qToLittleEndian<qint32>(64, drawing.data() + 42);
    qToLittleEndian<qint32>(qint32(dib.size()), drawing.data() + 46);
    drawing += dib;
    const QString dwg = m_dir.filePath("sheet.dwg");
    ASSERT_TRUE(WriteFile(dwg, drawing));
    const QString picture = m_dir.filePath("picture.png");
    ASSERT_TRUE(WriteFile(picture, StandInPng(kRed)));
    const QString both =
        Document("both.tvrprt", {{"PreviewPNG", StandInPng(kRed)}, {"Preview", StandInPrefixed(dib)}});

    kestDocumentPreview preview;
    const kestDocumentPreview::Raw fromDrawing = preview.ReadDocumentPreview(dwg, QString(), &m_window);
    EXPECT_EQ(fromDrawing.kind, 1);
    EXPECT_EQ(fromDrawing.buffer, dib);
    // ReadDocumentPreview gives kind 0 for a plain PNG file, while ReadPreviewBytes below gives
    // kind 3 for the same file by its name.
    EXPECT_EQ(preview.ReadDocumentPreview(picture, QString(), &m_window).kind, 0);

    struct Case
    {
        QString name;
        QString path;
        int kind;
    };
    // ReadPreviewBytes goes by the name's extension, in either case: the PNG read as "a.dwg" or
    // "a.txt" gives 0, "sheet.DWG" gives 1, and a missing path gives 0.
    QList<Case> cases = {{"sheet.DWG", dwg, 1},
                         {"a.png", picture, 3},
                         {"a.JPG", picture, 3},
                         {"a.txt", picture, 0},
                         {"a.dwg", picture, 0},
                         {"both.tvrprt", both, 3},
                         {"x.png", m_dir.filePath("missing.png"), 0}};
    // A picture file larger than any preview is not read (a sparse file costs nothing).
    QFile huge(m_dir.filePath("huge.png"));
    // resize makes the file one byte over kMaxStreamBytes without writing its contents, so the
    // size alone must refuse it.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(kestDocumentPreview::kMaxStreamBytes + 1));
    huge.close();
    cases.append({"huge.png", huge.fileName(), 0});
    for (const Case& c : cases)
        EXPECT_EQ(preview.ReadPreviewBytes(c.name, c.path, QString()).kind, c.kind) << c.name.toStdString();
    // With no configuration the PNG stream is returned byte for byte; under "Default"
    // ReadPreviewBytes still gives kind 3, where ReadDocumentPreview gave 1 for the same file.
    EXPECT_EQ(preview.ReadPreviewBytes("both.tvrprt", both, QString()).buffer, StandInPng(kRed));
    EXPECT_EQ(preview.ReadPreviewBytes("both.tvrprt", both, "Default").kind, 3);
    EXPECT_EQ(preview
                  .ReadPreviewBytes("dib.tvrprt", Document("dib.tvrprt", {{"Preview", StandInPrefixed(dib)}}),
                                    "Default")
                  .buffer,
              dib);
    // "both" keeps the default summary set; the result 8 equals the length of the bits returned.
    QByteArray bits;
    EXPECT_EQ(preview.ReadThumbnailMetafile(both, bits), 8);
    EXPECT_EQ(bits, QByteArray::fromHex("aabbccddeeff1122"));
}
