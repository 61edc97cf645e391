// Previews fetched from the test vault on loopback and drawn by the readers'
// renderer into the holder and the caller's slot; and the documents seeded
// for the popup preview, read back with each request refused on demand.

#include "model/kestDocumentInfo2.h"
#include "model/kestDocumentSummary.h"
#include "protocol/kestConnection.h"
#include "protocol/kestPreviewInfo.h"
#include "protocol/kestPreviewWindow.h"
#include "readers/kestDibDecoder.h"
#include "readers/kestMetafilePlayer.h"
#include "readers/kestPreviewRenderer.h"
#include "tests/readers/PixelHelpers.h"
#include "testvault/TestVaultPreviewSeed.h"
#include "testvault/TestVaultServer.h"

#include "DibBytes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Encodes an image as PNG in memory, giving the bytes seeded as an encoded preview.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PreviewEndToEnd : public ::testing::Test
{
protected:
    // Starts the vault on loopback, adds user ann and logs the connection in on the request and
    // data ports; the renderer becomes the preview drawer, so fetched previews are drawn into the
    // holder. A failed ASSERT here stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        m_server.State().AddUser("ann", "pw");
        ASSERT_TRUE(m_conn.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
        m_conn.SetPreviewDrawer(&m_renderer);
    }

    // A document whose only revision holds a preview of that kind.
    void Seed(const QString& name, int kind, const QByteArray& data)
    {
        TestVaultDocument document;
        document.Name = name;
        TestVaultRevision rev;
        rev.Record.Rev = "A";
        rev.PreviewType = kind;
        rev.Preview = data;
        document.Revisions = {rev};
        ASSERT_EQ(m_server.State().Documents().AddDocument(document), 0);
    }
    // The popup preview's documents: revisions, an obsolete one, their
    // configurations, and a bitmap or a metafile picture.
    void SeedPreviewDocuments()
    {
        auto& documents = m_server.State().Documents();
        // flange.tvrprt in project Pump: revisions A, B and C with B obsolete, configurations
        // Default and Large, and a 40 x 20 packed DIB whose fill and frame colours the drawing
        // test probes.
        ASSERT_EQ(documents.AddDocument(TestVaultPreviewSeed::Document(
                      "flange.tvrprt", "Pump", {"A", "B", "C"}, {"B"}, {"Default", "Large"},
                      TestVaultPreviewSeed::kPackedDib,
                      TestVaultPreviewSeed::PackedDib(40, 20, 0x4682B4, 0x203040))),
                  0);
        // layout.tvrdrw in Pump: revision A, configuration Sheet1, and a 400 x 300 metafile whose
        // two colours the drawing test finds in its ellipse and rectangle.
        ASSERT_EQ(documents.AddDocument(TestVaultPreviewSeed::Document(
                      "layout.tvrdrw", "Pump", {"A"}, {}, {"Sheet1"}, TestVaultPreviewSeed::kMetafileBits,
                      TestVaultPreviewSeed::Metafile(400, 300, 0xE0C060, 0x3070C0))),
                  0);
    }

    TestVaultServer m_server;
    kestPreviewRenderer m_renderer;
    kestConnection m_conn;
};

} // namespace

TEST_F(PreviewEndToEnd, EachKindFillsTheHolderAsItShould)
{
    // 4 x 2 red pixels into 20 x 20 with a margin of 2: full width, half height.
    Seed("dib.prt", 1, kestDibDecoder::Encode24(Solid(4, 2, kRed)));
    // Kinds seeded here pair with the expected results below: 1 with a packed DIB, 3 with PNG
    // bytes and 2 with metafile bits, all held as bitmap or metafile, and 0 with nothing.
    Seed("png.prt", 3, Png(Solid(4, 2, kRed)));
    // One record of function 0x020C with two words plus the end record; these exact bytes must
    // come back in m_metafile.
    const QByteArray wmf = WmfBuilder().Record(0x020C, {10, 10}).Bits();
    Seed("wmf.prt", 2, wmf);
    // A metafile kind whose bytes are no metafile: the exchange succeeds with code 0 but
    // GetPreviewInfo returns false and no kind.
    Seed("badwmf.prt", 2, QByteArray("not a metafile"));
    Seed("none.prt", 0, QByteArray());

    const struct
    {
        const char* doc;
        bool ok;
        int kind;
    } cases[] = {
        {"dib.prt", true, kestPreviewInfo::kindBitmap},
        {"png.prt", true, kestPreviewInfo::kindBitmap}, // an encoded picture is held as a bitmap too
        {"wmf.prt", true, kestPreviewInfo::kindMetafile},
        {"badwmf.prt", false, kestPreviewInfo::kindNone},
        {"none.prt", true, kestPreviewInfo::kindNone},
    };
    for (const auto& c : cases) {
        // A project is set before each call so each case shows that GetPreviewInfo empties it.
        m_conn.SetProject("Left over");
        kestPreviewWindow window(QSize(20, 20));
        kestPreviewInfo info;
        int code = -1;
        EXPECT_EQ(m_conn.GetPreviewInfo(c.doc, "A", "Default", &window, &info, 20, 20, 2, code), c.ok)
            << c.doc;
        EXPECT_EQ(code, 0) << c.doc << ": the exchange itself succeeded";
        EXPECT_EQ(info.m_nKind, c.kind) << c.doc;
        EXPECT_TRUE(m_conn.GetProject().isEmpty()) << c.doc << ": the current project is emptied";
        // Pixels (0, 0) and (1, 1) lie in the margin, (2, 2) and (19, 10) inside the red picture,
        // and (10, 12) below it because the 4 x 2 picture keeps its aspect.
        if (c.kind == kestPreviewInfo::kindBitmap) {
            ASSERT_EQ(info.m_bitmap.Size(), QSize(20, 20)) << c.doc;
            EXPECT_EQ(At(info.m_bitmap, 0, 0), kestPreviewRenderer::kBackground) << c.doc;
            EXPECT_EQ(At(info.m_bitmap, 1, 1), kestPreviewRenderer::kBackground) << c.doc << ": the margin";
            EXPECT_EQ(At(info.m_bitmap, 2, 2), kRed) << c.doc;
            EXPECT_EQ(At(info.m_bitmap, 19, 10), kRed) << c.doc;
            EXPECT_EQ(At(info.m_bitmap, 10, 12), kestPreviewRenderer::kBackground)
                << c.doc << ": aspect kept";
        } else {
            EXPECT_TRUE(info.m_bitmap.IsNull()) << c.doc;
        }
        // Only the metafile case keeps bytes, and they must equal the seeded ones.
        EXPECT_EQ(info.m_metafile, c.kind == kestPreviewInfo::kindMetafile ? wmf : QByteArray()) << c.doc;
    }

    kestPreviewWindow window(QSize(20, 20));
    kestPreviewInfo info;
    int code = -1;
    // An unknown document fails with the vault's unknown-document code and leaves the kind empty.
    EXPECT_FALSE(m_conn.GetPreviewInfo("ghost.prt", "A", "", &window, &info, 20, 20, 2, code));
    EXPECT_EQ(code, TestVaultDocuments::kUnknownDocument);
    EXPECT_EQ(info.m_nKind, kestPreviewInfo::kindNone);
    // With a null holder the call fails with code 13 and the request port's accepted count stays
    // the same, so nothing reached the server.
    const int before = m_server.Accepted(TestVaultServer::Port::Request);
    EXPECT_FALSE(m_conn.GetPreviewInfo("dib.prt", "A", "", &window, nullptr, 20, 20, 2, code));
    EXPECT_EQ(code, 13);
    EXPECT_EQ(m_server.Accepted(TestVaultServer::Port::Request), before) << "no holder, nothing sent";
}

TEST_F(PreviewEndToEnd, DrawPreviewKeepsTheProjectAndSaysWhetherItDrew)
{
    Seed("dib.prt", 1, kestDibDecoder::Encode24(Solid(3, 3, kRed)));
    Seed("bad.prt", 1, QByteArray("BM garbage that is no bitmap header"));
    kestPreviewWindow window(QSize(12, 8));
    kestPreviewBitmap bitmap;
    int code = -1;
    // Unlike GetPreviewInfo, DrawPreview leaves the given project Mech as the current one.
    EXPECT_TRUE(m_conn.DrawPreview("dib.prt", "A", "", "Mech", &window, bitmap, 12, 8, 1, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_conn.GetProject(), "Mech");
    ASSERT_EQ(bitmap.Size(), QSize(12, 8));
    // 3 x 3 into 12 x 8: eight pixels square from (1, 1), its last row clipped.
    EXPECT_EQ(At(bitmap, 0, 0), kestPreviewRenderer::kBackground);
    EXPECT_EQ(At(bitmap, 1, 1), kRed);
    EXPECT_EQ(At(bitmap, 8, 7), kRed);
    EXPECT_EQ(At(bitmap, 9, 4), kestPreviewRenderer::kBackground);

    // A bitmap that is fetched but cannot be decoded gives false with code 1.
    EXPECT_FALSE(m_conn.DrawPreview("bad.prt", "A", "", "Mech", &window, bitmap, 12, 8, 1, code));
    EXPECT_EQ(code, 1) << "fetched but not drawable";
    EXPECT_FALSE(m_conn.DrawPreview("ghost.prt", "A", "", "Mech", &window, bitmap, 12, 8, 1, code));
    EXPECT_EQ(code, TestVaultDocuments::kUnknownDocument);
}

TEST_F(PreviewEndToEnd, SeededPreviewDocumentsDrawBothPictureKinds)
{
    SeedPreviewDocuments();
    int code = -1;
    kestPreviewWindow window(QSize(80, 40));
    kestPreviewInfo bitmap;
    ASSERT_TRUE(m_conn.GetPreviewInfo("flange.tvrprt", "C", "", &window, &bitmap, 80, 40, 0, code));
    ASSERT_EQ(bitmap.m_nKind, kestPreviewInfo::kindBitmap);
    const QImage drawn = kestPreviewRenderer::ToImage(bitmap.m_bitmap);
    EXPECT_EQ(drawn.pixel(40, 20), 0xFF4682B4u) << "the fill";
    // The frame colour at the top-left corner shows the rows were not drawn upside down.
    EXPECT_EQ(drawn.pixel(0, 0), 0xFF203040u) << "the frame, the picture drawn right way up";

    kestPreviewInfo metafile;
    ASSERT_TRUE(m_conn.GetPreviewInfo("layout.tvrdrw", "", "", &window, &metafile, 80, 40, 0, code));
    ASSERT_EQ(metafile.m_nKind, kestPreviewInfo::kindMetafile);
    // The metafile is played into a white 400 x 300 image, the seeded size, so the probes use the
    // seed's own coordinates.
    QImage played(400, 300, QImage::Format_RGB32);
    played.fill(Qt::white);
    QPainter painter(&played);
    ASSERT_TRUE(kestMetafilePlayer::Play(metafile.m_metafile, painter, played.rect()));
    painter.end();
    EXPECT_EQ(played.pixel(200, 150), 0xFF3070C0u) << "the ellipse";
    EXPECT_EQ(played.pixel(110, 80), 0xFFE0C060u) << "the rectangle";
    EXPECT_EQ(played.pixel(20, 20), 0xFFFFFFFFu) << "nothing outside";
}

TEST_F(PreviewEndToEnd, SeededPreviewDocumentsReadBackTheirRevisionsAndConfigurations)
{
    SeedPreviewDocuments();
    int code = -1;
    kestDocumentSummary summary;
    // An empty project string is passed, and the summary reports the seeded project Pump.
    ASSERT_TRUE(m_conn.GetDocumentSummary("flange.tvrprt", QString(), &summary, code));
    EXPECT_EQ(summary.m_CurrentRevision, "C");
    EXPECT_EQ(summary.m_Project, "Pump");
    EXPECT_FALSE(summary.m_ModifiedDateTime.isEmpty());

    QStringList revisions;
    ASSERT_TRUE(m_conn.GetDocumentRevisions("flange.tvrprt", summary.m_Project, revisions, code));
    EXPECT_EQ(revisions, (QStringList{"A", "B", "C"}));

    kestDocumentInfo2 info;
    ASSERT_TRUE(m_conn.GetDocumentInfo("flange.tvrprt", &info, code));
    // Every revision, obsolete or not, must list both configurations in seeded order.
    for (const char* name : {"A", "B", "C"}) {
        kestDocRevInfo2* revision = info.FindRevision(name);
        ASSERT_NE(revision, nullptr) << name;
        EXPECT_EQ(revision->IsObsolete(), QString(name) == "B") << name;
        QStringList configurations;
        // ResetIterator comes before GetNext so the walk starts at the first entry.
        revision->GetConfigInfo()->ResetIterator();
        while (kestConfigEntry* entry = revision->GetConfigInfo()->GetNext())
            configurations << entry->GetName();
        EXPECT_EQ(configurations, (QStringList{"Default", "Large"})) << name;
    }
}

TEST_F(PreviewEndToEnd, EachPreviewRequestAnswersTheInjectedCode)
{
    SeedPreviewDocuments();
    // Each case pairs a request number with the connection call that sends it.
    const struct
    {
        qint32 request;
        std::function<bool(int&)> call;
    } cases[] = {
        {12,
         [&](int& code) {
             kestDocumentSummary summary;
             return m_conn.GetDocumentSummary("flange.tvrprt", QString(), &summary, code);
         }},
        {13,
         [&](int& code) {
             kestPreviewWindow window(QSize(10, 10));
             kestPreviewInfo info;
             return m_conn.GetPreviewInfo("flange.tvrprt", "", "", &window, &info, 10, 10, 0, code);
         }},
        {14,
         [&](int& code) {
             QStringList revisions;
             return m_conn.GetDocumentRevisions("flange.tvrprt", "Pump", revisions, code);
         }},
        {60,
         [&](int& code) {
             kestDocumentInfo2 info;
             return m_conn.GetDocumentInfo("flange.tvrprt", &info, code);
         }},
    };
    for (const auto& c : cases) {
        // The next request of that number answers 77, with a count of 1.
        m_server.State().InjectError(c.request, 77, 1);
        int code = 0;
        EXPECT_FALSE(c.call(code)) << c.request;
        EXPECT_EQ(code, 77) << c.request;
        // The same call repeated succeeds, showing the injected error is used up after one answer.
        EXPECT_TRUE(c.call(code)) << c.request << ": once only";
    }
}
