// Previews fetched from the test vault on loopback and drawn by the readers'
// renderer into the holder and the caller's slot.

#include "protocol/kestConnection.h"
#include "tests/readers/PixelHelpers.h"
#include "protocol/kestPreviewInfo.h"
#include "protocol/kestPreviewWindow.h"
#include "readers/kestDibDecoder.h"
#include "readers/kestPreviewRenderer.h"
#include "testvault/TestVaultServer.h"

#include "DibBytes.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {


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

    TestVaultServer m_server;
    kestPreviewRenderer m_renderer;
    kestConnection m_conn;
};

} // namespace

TEST_F(PreviewEndToEnd, EachKindFillsTheHolderAsItShould)
{
    // 4 x 2 red pixels into 20 x 20 with a margin of 2: full width, half height.
    Seed("dib.prt", 1, kestDibDecoder::Encode24(Solid(4, 2, kRed)));
    Seed("png.prt", 3, Png(Solid(4, 2, kRed)));
    const QByteArray wmf = WmfBuilder().Record(0x020C, {10, 10}).Bits();
    Seed("wmf.prt", 2, wmf);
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
        m_conn.SetProject("Left over");
        kestPreviewWindow window(QSize(20, 20));
        kestPreviewInfo info;
        int code = -1;
        EXPECT_EQ(m_conn.GetPreviewInfo(c.doc, "A", "Default", &window, &info, 20, 20, 2, code), c.ok)
            << c.doc;
        EXPECT_EQ(code, 0) << c.doc << ": the exchange itself succeeded";
        EXPECT_EQ(info.m_nKind, c.kind) << c.doc;
        EXPECT_TRUE(m_conn.GetProject().isEmpty()) << c.doc << ": the current project is emptied";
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
        EXPECT_EQ(info.m_metafile, c.kind == kestPreviewInfo::kindMetafile ? wmf : QByteArray()) << c.doc;
    }

    kestPreviewWindow window(QSize(20, 20));
    kestPreviewInfo info;
    int code = -1;
    EXPECT_FALSE(m_conn.GetPreviewInfo("ghost.prt", "A", "", &window, &info, 20, 20, 2, code));
    EXPECT_EQ(code, TestVaultDocuments::kUnknownDocument);
    EXPECT_EQ(info.m_nKind, kestPreviewInfo::kindNone);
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
    EXPECT_TRUE(m_conn.DrawPreview("dib.prt", "A", "", "Mech", &window, bitmap, 12, 8, 1, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_conn.GetProject(), "Mech");
    ASSERT_EQ(bitmap.Size(), QSize(12, 8));
    // 3 x 3 into 12 x 8: eight pixels square from (1, 1), its last row clipped.
    EXPECT_EQ(At(bitmap, 0, 0), kestPreviewRenderer::kBackground);
    EXPECT_EQ(At(bitmap, 1, 1), kRed);
    EXPECT_EQ(At(bitmap, 8, 7), kRed);
    EXPECT_EQ(At(bitmap, 9, 4), kestPreviewRenderer::kBackground);

    EXPECT_FALSE(m_conn.DrawPreview("bad.prt", "A", "", "Mech", &window, bitmap, 12, 8, 1, code));
    EXPECT_EQ(code, 1) << "fetched but not drawable";
    EXPECT_FALSE(m_conn.DrawPreview("ghost.prt", "A", "", "Mech", &window, bitmap, 12, 8, 1, code));
    EXPECT_EQ(code, TestVaultDocuments::kUnknownDocument);
}
