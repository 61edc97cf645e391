/*
 * Checks how kestDocumentPreview finds a preview picture for a file. Test documents are written as
 * compound files through libgsf, each holding the streams a case names. FakeSources stands in for
 * the configuration stream name, thumbnail metafile and drawing preview that other readers supply.
 * Each test sets those answers, then calls ReadDocumentPreview for the raw kind and bytes, or
 * LoadFilePreview for the kestPreviewInfo a caller draws. The fixture's counter gives every
 * Document call its own file, so one test can hold several documents side by side.
 */
#include "readers/kestDocumentPreview.h"
#include "tests/readers/PixelHelpers.h"

#include "protocol/kestPreviewWindow.h"
#include "readers/kestDibDecoder.h"
#include "readers/kestPreviewRenderer.h"

#include "DibBytes.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <gtest/gtest.h>

namespace {


// Writes a compound document whose root holds the given streams.
void WriteCompound(const QString& path, const QMap<QString, QByteArray>& streams)
{
    // The sink writes straight to disk and the MS-OLE outfile wraps it. The root is closed before
    // both references are dropped, so the compound file is finished on disk when this returns.
    GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    ASSERT_NE(sink, nullptr);
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    for (auto it = streams.cbegin(); it != streams.cend(); ++it) {
        // FALSE makes each child a stream rather than a storage, directly under the root. Each
        // child is closed before the root, so its bytes are in place when the root closes.
        GsfOutput* child = gsf_outfile_new_child(root, it.key().toUtf8().constData(), FALSE);
        gsf_output_write(child, size_t(it.value().size()), reinterpret_cast<const guint8*>(it.value().constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    g_object_unref(sink);
}

// This is the layout the reader expects in a Preview stream: a little-endian 32-bit length, then
// the bytes. The length is written as given, so a case can announce more, fewer or a negative
// count; for example, Prefixed(-1, dib) stores FF FF FF FF before the DIB.
QByteArray Prefixed(qint32 length, const QByteArray& bytes)
{
    QByteArray out;
    PutLe32(out, quint32(length));
    return out + bytes;
}

// Builds a one-colour 4 x 2 PNG. Its size differs from the 8 x 8 window, so a test can tell a
// picture kept at its own size from a scaled one.
QByteArray Png(QRgb colour)
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer device(&png);
    device.open(QIODevice::WriteOnly);
    image.save(&device, "PNG");
    return png;
}

// Builds a one-colour 2 x 2 packed DIB with 24-bit pixels, made by the decoder's own encoder.
QByteArray Dib(QRgb colour)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(colour);
    return kestDibDecoder::Encode24(image);
}

// Returns the colour of the first pixel, or 0 when the bytes do not decode as a DIB.
QRgb TopLeft(const QByteArray& dib)
{
    QImage image;
    return kestDibDecoder::Decode(dib, image) == kestDibDecoder::ok ? image.pixel(0, 0) : 0;
}

// Answers for the sources that other readers own.
struct FakeSources : kestPreviewSources
{
    QString configurationStream;
    QByteArray thumbnail;
    QByteArray dwg;
    QString ConfigurationPreviewStream(const QString&, const QString&) override { return configurationStream; }
    QByteArray ReadThumbnailMetafile(const QString&) override { return thumbnail; }
    QByteArray ReadDwgPreview(const QString&) override { return dwg; }
};

class kestDocumentPreviewTest : public ::testing::Test
{
protected:
    QString Document(const QMap<QString, QByteArray>& streams)
    {
        // Numbered names keep a test's earlier documents intact. QTemporaryDir removes them all
        // with the fixture.
        const QString path = m_dir.filePath(QString("doc%1.tvrprt").arg(++m_count));
        WriteCompound(path, streams);
        return path;
    }
    QTemporaryDir m_dir;
    int m_count = 0;
    FakeSources m_sources;
    // The reader holds a pointer to m_sources. Because m_sources is declared first, it is built
    // before the reader and destroyed after it.
    kestDocumentPreview m_reader{&m_sources};
    kestPreviewWindow m_window{QSize(8, 8)};
};

} // namespace

TEST_F(kestDocumentPreviewTest, PngStreamComesFirstAsADibWithAWindowElseAsABitmap)
{
    // Both streams hold a picture, and the PNG one must win. With a window it comes back as a DIB
    // of kind 1 whose 16-bit bit count at offset 14 is 24. Without a window it comes back decoded
    // in bitmap, kind 3, with an empty buffer.
    const QString path = Document({{"PreviewPNG", Png(kRed)}, {"Preview", Prefixed(44 + 16, Dib(kBlue))}});
    const kestDocumentPreview::Raw withWindow = m_reader.ReadDocumentPreview(path, QString(), &m_window);
    EXPECT_EQ(withWindow.kind, 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(withWindow.buffer.constData() + 14), 24);
    EXPECT_EQ(TopLeft(withWindow.buffer), kRed);

    const kestDocumentPreview::Raw without = m_reader.ReadDocumentPreview(path, QString(), nullptr);
    EXPECT_EQ(without.kind, 3);
    EXPECT_TRUE(without.buffer.isEmpty());
    EXPECT_EQ(without.bitmap.pixel(0, 0), kRed);

    kestPreviewInfo info;
    // Without a window, the loaded bitmap keeps the PNG's own 4 x 2 size rather than the 8 x 8
    // requested.
    ASSERT_TRUE(m_reader.LoadFilePreview(path, QString(), nullptr, info, 8, 8, 0));
    EXPECT_EQ(info.m_nKind, kestPreviewInfo::kindBitmap);
    EXPECT_EQ(info.m_bitmap.Size(), QSize(4, 2));
}

TEST_F(kestDocumentPreviewTest, LengthPrefixedPreviewStream)
{
    const QByteArray dib = Dib(kBlue);
    struct Case
    {
        const char* name;
        QByteArray stream;
        int kind;
        qsizetype count;
        bool loads;
    };
    // Each case gives the stream, the kind and byte count the read must return, and whether
    // loading succeeds. Extra bytes after the announced length are cut off. A negative or too
    // large length gives kind 0. A length of 0 still reads as kind 1 but does not load. Eight
    // copies of one byte pass the read yet fail to draw, so reading and loading are judged
    // separately.
    const Case cases[] = {
        {"a packed DIB", Prefixed(qint32(dib.size()), dib), 1, dib.size(), true},
        {"longer stream than announced", Prefixed(qint32(dib.size()), dib + "tail"), 1, dib.size(), true},
        {"length -1", Prefixed(-1, dib), 0, 0, false},
        {"length 0", Prefixed(0, QByteArray()), 1, 0, false},
        {"shorter than announced", Prefixed(qint32(dib.size()) + 1, dib), 0, 0, false},
        {"no room for the length", QByteArray("\x01\x00", 2), 0, 0, false},
        {"a bitmap that does not draw", Prefixed(8, QByteArray(8, '\x28')), 1, 8, false},
    };
    for (const Case& c : cases) {
        const QString path = Document({{"Preview", c.stream}});
        const kestDocumentPreview::Raw raw = m_reader.ReadDocumentPreview(path, QString(), &m_window);
        EXPECT_EQ(raw.kind, c.kind) << c.name;
        EXPECT_EQ(raw.buffer.size(), c.count) << c.name;

        kestPreviewInfo info;
        EXPECT_EQ(m_reader.LoadFilePreview(path, QString(), &m_window, info, 8, 8, 0), c.loads) << c.name;
        // m_nKind follows success: 1 for a loaded bitmap, 0 when nothing loaded.
        EXPECT_EQ(info.m_nKind, c.loads ? 1 : 0) << c.name;
        if (c.loads) {
            EXPECT_EQ(kestPreviewRenderer::ToImage(info.m_bitmap).pixel(0, 0), kBlue) << c.name;
        }
    }
}

TEST_F(kestDocumentPreviewTest, ThumbnailMetafileWhenNoStreamHoldsAPicture)
{
    // The document has only a stream of another name, so the reader falls back to the sources'
    // thumbnail metafile and reports kind 2.
    const QString path = Document({{"Other", "x"}});
    m_sources.thumbnail = WmfBuilder().Record(0x0214, {1, 1}).Bits();
    EXPECT_EQ(m_reader.ReadDocumentPreview(path, QString(), &m_window).kind, 2);

    kestPreviewInfo info;
    ASSERT_TRUE(m_reader.LoadFilePreview(path, QString(), &m_window, info, 8, 8, 0));
    EXPECT_EQ(info.m_nKind, kestPreviewInfo::kindMetafile);
    EXPECT_EQ(info.m_metafile, m_sources.thumbnail);

    // Bytes that are not a metafile make LoadFilePreview fail and leave the info with no kind and
    // no metafile bytes.
    m_sources.thumbnail = "not a metafile";
    kestPreviewInfo refused;
    EXPECT_FALSE(m_reader.LoadFilePreview(path, QString(), &m_window, refused, 8, 8, 0));
    EXPECT_EQ(refused.m_nKind, kestPreviewInfo::kindNone);
    EXPECT_TRUE(refused.m_metafile.isEmpty());

    // With no thumbnail either, nothing is left to try and the kind is 0.
    m_sources.thumbnail.clear();
    EXPECT_EQ(m_reader.ReadDocumentPreview(path, QString(), &m_window).kind, 0);
}

TEST_F(kestDocumentPreviewTest, NamedConfigurationReadsOnlyItsOwnStreams)
{
    const QByteArray dib = Dib(kBlue);
    const QString path = Document({{"Preview", Prefixed(qint32(dib.size()), dib)},
                                   {"Cfg7", Prefixed(qint32(dib.size()), dib)},
                                   {"Cfg9", Prefixed(qint32(dib.size()), dib)},
                                   {"Cfg9PNG", Png(kRed)}});
    m_sources.thumbnail = WmfBuilder().Bits();

    // No component to name the stream: no picture, though the root has one.
    EXPECT_EQ(m_reader.ReadDocumentPreview(path, "Default", &m_window).kind, 0);
    // A reader built without sources answers the same. Once a configuration is named, the root
    // Preview stream is never used.
    kestDocumentPreview withoutSources;
    EXPECT_EQ(withoutSources.ReadDocumentPreview(path, "Default", &m_window).kind, 0);

    // With the sources naming Cfg7, that stream is read the way Preview would be, and its
    // length-prefixed DIB comes back unchanged.
    m_sources.configurationStream = "Cfg7";
    const kestDocumentPreview::Raw own = m_reader.ReadDocumentPreview(path, "Default", &m_window);
    EXPECT_EQ(own.kind, 1);
    EXPECT_EQ(own.buffer, dib);

    // Cfg9PNG also exists and wins over Cfg9, just as PreviewPNG wins at the root.
    m_sources.configurationStream = "Cfg9";
    EXPECT_EQ(TopLeft(m_reader.ReadDocumentPreview(path, "Default", &m_window).buffer), kRed);

    // A named stream the document lacks gives kind 0; neither the root Preview nor the thumbnail
    // set above is used instead.
    m_sources.configurationStream = "Missing";
    EXPECT_EQ(m_reader.ReadDocumentPreview(path, "Default", &m_window).kind, 0);
}

TEST_F(kestDocumentPreviewTest, FilesThatAreNoCompoundDocumentGoToTheDrawingReader)
{
    const QString plain = m_dir.filePath("drawing.dwg");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Png(kRed));
    file.close();

    // This file holds PNG bytes but no compound structure, so IsStorageDocument rejects it, while
    // the libgsf document passes.
    EXPECT_FALSE(kestDocumentPreview::IsStorageDocument(plain));
    EXPECT_TRUE(kestDocumentPreview::IsStorageDocument(Document({{"Preview", "x"}})));
    // A picture file is no document preview.
    EXPECT_EQ(m_reader.ReadDocumentPreview(plain, QString(), &m_window).kind, 0);

    // Such files are answered by ReadDwgPreview, whose bytes pass through unchanged as a kind 1
    // buffer.
    m_sources.dwg = Dib(kRed);
    const kestDocumentPreview::Raw raw = m_reader.ReadDocumentPreview(plain, QString(), &m_window);
    EXPECT_EQ(raw.kind, 1);
    EXPECT_EQ(raw.buffer, m_sources.dwg);

    m_sources.dwg.clear();
    kestPreviewInfo info;
    // An empty path and a path to no file both fail to load and leave kindNone.
    EXPECT_FALSE(m_reader.LoadFilePreview(QString(), QString(), &m_window, info, 8, 8, 0));
    EXPECT_EQ(info.m_nKind, kestPreviewInfo::kindNone);
    EXPECT_FALSE(m_reader.LoadFilePreview(m_dir.filePath("missing"), QString(), &m_window, info, 8, 8, 0));
}
