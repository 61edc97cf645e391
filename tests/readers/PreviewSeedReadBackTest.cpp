// Documents seeded for the popup preview, read back through the request
// connection: the preview pictures of both kinds as the readers draw them,
// the summary, the revisions with their obsolete flags and configurations,
// and each of the four requests refused on demand.

#include "model/kestDocumentInfo2.h"
#include "model/kestDocumentSummary.h"
#include "protocol/kestConnection.h"
#include "protocol/kestPreviewInfo.h"
#include "protocol/kestPreviewWindow.h"
#include "readers/kestMetafilePlayer.h"
#include "readers/kestPreviewRenderer.h"
#include "testvault/TestVaultPreviewSeed.h"
#include "testvault/TestVaultServer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test starts a fresh server, adds the user "ann", connects as that user and seeds two
// documents, so no state carries over between tests.
class PreviewSeedReadBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the server fails to start, its last error text goes into the failure message. ASSERT
        // then returns from SetUp before anything is seeded.
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        m_server.State().AddUser("ann", "pw");
        // The connection is initialised against the ports the running server reports. It logs in
        // with the user added on the line above, so that user must exist first.
        ASSERT_TRUE(m_conn.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
        // The renderer is attached before any request, so it is in place when GetPreviewInfo is
        // called in the tests.
        m_conn.SetPreviewDrawer(&m_renderer);
        auto& documents = m_server.State().Documents();
        // The part has revisions A, B and C, with only B obsolete, and two configurations. Its
        // preview is a 40x20 packed DIB whose fill and frame colours the first test checks. The
        // test expects AddDocument to return 0.
        ASSERT_EQ(documents.AddDocument(TestVaultPreviewSeed::Document(
                      "flange.tvrprt", "Pump", {"A", "B", "C"}, {"B"}, {"Default", "Large"},
                      TestVaultPreviewSeed::kPackedDib,
                      TestVaultPreviewSeed::PackedDib(40, 20, 0x4682B4, 0x203040))),
                  0);
        // The drawing has one revision, one configuration and a 400x300 metafile preview in two
        // colours, which the first test finds on its rectangle and ellipse.
        ASSERT_EQ(documents.AddDocument(TestVaultPreviewSeed::Document(
                      "layout.tvrdrw", "Pump", {"A"}, {}, {"Sheet1"}, TestVaultPreviewSeed::kMetafileBits,
                      TestVaultPreviewSeed::Metafile(400, 300, 0xE0C060, 0x3070C0))),
                  0);
    }

    TestVaultServer m_server;
    // Members are destroyed in reverse order, so the connection, which holds the renderer's
    // address, goes before the renderer, and both go before the server.
    kestPreviewRenderer m_renderer;
    kestConnection m_conn;
};

} // namespace

TEST_F(PreviewSeedReadBack, BothPictureKindsDrawAsSeeded)
{
    int code = -1;
    kestPreviewWindow window(QSize(80, 40));
    kestPreviewInfo bitmap;
    // Revision C of the part is asked for at the window's 80x40. Pixel (40,20) is then the middle
    // of the picture, inside the fill, and (0,0) is the corner on the frame.
    ASSERT_TRUE(m_conn.GetPreviewInfo("flange.tvrprt", "C", "", &window, &bitmap, 80, 40, 0, code));
    // The kind is asserted first because m_bitmap is only read for a bitmap reply.
    ASSERT_EQ(bitmap.m_nKind, kestPreviewInfo::kindBitmap);
    const QImage drawn = kestPreviewRenderer::ToImage(bitmap.m_bitmap);
    // Pixels compare as ARGB, so the seeded 0x4682B4 reads back with alpha 0xFF in front.
    EXPECT_EQ(drawn.pixel(40, 20), 0xFF4682B4u) << "the fill";
    EXPECT_EQ(drawn.pixel(0, 0), 0xFF203040u) << "the frame, the picture drawn right way up";

    kestPreviewInfo metafile;
    // The same window is reused. The drawing is asked for with an empty revision string.
    ASSERT_TRUE(m_conn.GetPreviewInfo("layout.tvrdrw", "", "", &window, &metafile, 80, 40, 0, code));
    ASSERT_EQ(metafile.m_nKind, kestPreviewInfo::kindMetafile);
    // The metafile is played onto a 400x300 canvas filled white, so any point it does not draw on
    // stays 0xFFFFFFFF, as checked at (20,20).
    QImage played(400, 300, QImage::Format_RGB32);
    played.fill(Qt::white);
    QPainter painter(&played);
    ASSERT_TRUE(kestMetafilePlayer::Play(metafile.m_metafile, painter, played.rect()));
    // Painting is ended before any pixel of the canvas is read.
    painter.end();
    EXPECT_EQ(played.pixel(200, 150), 0xFF3070C0u) << "the ellipse";
    EXPECT_EQ(played.pixel(110, 80), 0xFFE0C060u) << "the rectangle";
    EXPECT_EQ(played.pixel(20, 20), 0xFFFFFFFFu) << "nothing outside";
}

TEST_F(PreviewSeedReadBack, SummaryRevisionsAndConfigurationsReadBack)
{
    int code = -1;
    kestDocumentSummary summary;
    // An empty QString is passed as the second argument.
    ASSERT_TRUE(m_conn.GetDocumentSummary("flange.tvrprt", QString(), &summary, code));
    EXPECT_EQ(summary.m_CurrentRevision, "C");
    EXPECT_EQ(summary.m_Project, "Pump");
    // Only the presence of a modified date is checked, not its value.
    EXPECT_FALSE(summary.m_ModifiedDateTime.isEmpty());

    QStringList revisions;
    // The project read back in the summary feeds the revisions request.
    ASSERT_TRUE(m_conn.GetDocumentRevisions("flange.tvrprt", summary.m_Project, revisions, code));
    EXPECT_EQ(revisions, (QStringList{"A", "B", "C"}));

    kestDocumentInfo2 info;
    ASSERT_TRUE(m_conn.GetDocumentInfo("flange.tvrprt", &info, code));
    // Each seeded revision is looked up by name. Only B was seeded obsolete, so IsObsolete must
    // equal (name == "B").
    for (const char* name : {"A", "B", "C"}) {
        kestDocRevInfo2* revision = info.FindRevision(name);
        ASSERT_NE(revision, nullptr) << name;
        EXPECT_EQ(revision->IsObsolete(), QString(name) == "B") << name;
        QStringList configurations;
        // The iterator is reset before GetNext walks the entries. GetNext returning null ends the
        // loop.
        revision->GetConfigInfo()->ResetIterator();
        while (kestConfigEntry* entry = revision->GetConfigInfo()->GetNext())
            configurations << entry->GetName();
        // Every revision reports both of the document's configurations, in the order they were
        // seeded.
        EXPECT_EQ(configurations, (QStringList{"Default", "Large"})) << name;
    }
}

TEST_F(PreviewSeedReadBack, EachRequestAnswersTheInjectedCode)
{
    // Each case pairs the request number handed to InjectError with a call that makes that request
    // through the connection.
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
        // The injected 77 must come back as the failing call's code. The next call of the same
        // request must then succeed, as the last check of the loop requires.
        m_server.State().InjectError(c.request, 77, 1);
        // The code is reset for each case, so a 77 left by the previous case cannot pass the
        // check.
        int code = 0;
        EXPECT_FALSE(c.call(code)) << c.request;
        EXPECT_EQ(code, 77) << c.request;
        // The code variable is reused here; only the return value of this second call is checked.
        EXPECT_TRUE(c.call(code)) << c.request << ": once only";
    }
}
