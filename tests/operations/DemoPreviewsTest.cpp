// The pictures of the run script's content: the demo vault's CAD documents
// and the sample files for the bulk load each carry a drawing that the
// client's own readers decode, so the popup preview shows it.

#include "protocol/kestPreviewDrawer.h"
#include "readers/kestDibDecoder.h"
#include "readers/kestDocumentPreview.h"
#include "testvault/TestVaultPreviewSeed.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultState.h"
#include "testvault/samples/SampleDocuments.h"

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A picture with something on it: a decoded DIB of more than one colour.
bool isDrawing(const QByteArray& dib, const QString& what)
{
    QImage image;
    if (kestDibDecoder::Decode(dib, image) != kestDibDecoder::ok || image.isNull()) {
        ADD_FAILURE() << what.toStdString() << ": the picture does not decode";
        return false;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
    return false;
}

bool isCad(const QString& name)
{
    static const QStringList extensions = {"tvrprt", "tvrasm", "tvrdrw", "prt", "asm", "drw"};
    return extensions.contains(name.section('.', -1).toLower());
}

} // namespace

TEST(DemoPreviews, EveryCadDocumentOfTheDemoVaultHasAPicture)
{
    TestVaultState state;
    TestVaultSeed::Demo(state);
    int cad = 0;
    for (const TestVaultDocument& document : state.Documents().Documents()) {
        if (!isCad(document.Name))
            continue;
        ++cad;
        for (const TestVaultRevision& revision : document.Revisions) {
            EXPECT_FALSE(revision.Preview.isEmpty()) << document.Name.toStdString();
            if (revision.PreviewType == TestVaultPreviewSeed::kPackedDib) {
                EXPECT_TRUE(isDrawing(revision.Preview, document.Name)) << document.Name.toStdString();
            }
        }
    }
    EXPECT_GE(cad, 6);
}

TEST(DemoPreviews, TheSampleCadFilesShowTheirDrawingInThePreview)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(SampleDocuments::Write(folder.path()));
    const kestDocumentPreview reader;
    int files = 0;
    for (QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (!isCad(path))
            continue;
        ++files;
        const kestDocumentPreview::Raw raw = reader.ReadDocumentPreview(path, QString(), nullptr);
        EXPECT_EQ(raw.kind, kestPreviewKind::packedDib) << path.toStdString();
        EXPECT_TRUE(isDrawing(raw.buffer, path)) << path.toStdString();
    }
    EXPECT_EQ(files, 4);
}
