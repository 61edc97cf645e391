// Every reader of a user's file meets a named pipe no one writes into, named
// as each reader's kind of file: each returns at once with nothing read,
// where an open that waits for a writer would hold its caller for ever.

#include "platform/DwgUtility.h"
#include "platform/DxfDrawing.h"
#include "readers/kestAutocadPreview.h"
#include "readers/kestAutoCADReferencesUtils.h"
#include "readers/kestDocumentPreview.h"
#include "readers/kestSamplePropertyNames.h"
#include "readers/kestStorageFile.h"
#include "model/kestAcadAttributeArray.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

TEST(NamedPipeReadersTest, EachReaderOfAUsersFileReturnsFromAPipeWithNothingRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Makes a FIFO with owner-only permissions and returns its path; nothing opens its write end,
    // so any reader that waits on open or read would hang the test.
    const auto pipe = [&dir](const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << name;
        return path;
    };
    // Each pipe carries the extension of the reader's kind of file, so readers that look at the
    // extension still reach the pipe.
    const QString drawing = pipe("sheet.dwg");
    const QString exchange = pipe("sheet.dxf");
    const QString picture = pipe("photo.png");
    const QString part = pipe("bracket.tvrprt");

    struct Case
    {
        const char* reader;
        std::function<bool()> readsNothing;
    };
    const Case cases[] = {
        {"the drawing's preview picture",
         [&] {
             QByteArray buffer;
             int kind = 0;
             // The reader must return 0 with an empty buffer and leave kind at 0.
             return kestAutocadPreview().ReadPreviewBitmap(drawing, buffer, kind) == 0 && buffer.isEmpty() &&
                    kind == 0;
         }},
        {"the binary drawing check", [&] { return !DxfDrawing::IsBinaryDwg(drawing); }},
        {"the drawing reader",
         [&] {
             DxfDrawing read;
             // Read must fail and leave an error message in the drawing.
             return !DxfDrawing::Read(exchange, read) && !read.error.isEmpty();
         }},
        {"the title-block attributes",
         [&] {
             QList<DwgBlockAttributes> records;
             return getAttributesFromDwg(drawing, QStringLiteral("TITLE"), 3, 0, records) == 0 && records.isEmpty();
         }},
        {"the drawing's references",
         [&] {
             QList<DwgReference> references;
             // Both reference readers are tried: the DWG one on the drawing pipe and the utility
             // on the exchange pipe, which must report failure.
             return getReferencesFromDwg(drawing, references) == 0 && references.isEmpty() &&
                    !kestAutoCADReferencesUtils(exchange).GetReferences(&references);
         }},
        {"the sample drawing's title blocks",
         [&] {
             kestBaseAcadAttributeArray blocks;
             int flag = 0;
             return GetAttributesFromTitleBlock(drawing, blocks, &flag) == 0 && blocks.GetSize() == 0;
         }},
        {"the picture file's preview bytes",
         [&] {
             // The name given is a PNG file's while its bytes come from the pipe; the result's
             // kind must stay 0.
             return kestDocumentPreview().ReadPreviewBytes(QStringLiteral("photo.png"), picture, QString()).kind ==
                    0;
         }},
        {"the drawing's preview bytes",
         [&] {
             return kestDocumentPreview().ReadPreviewBytes(QStringLiteral("sheet.dwg"), drawing, QString()).kind ==
                    0;
         }},
        {"the document's preview",
         [&] {
             kestPreviewInfo info;
             // Loading must fail and leave the info with no kind.
             return !kestDocumentPreview().LoadFilePreview(drawing, QString(), nullptr, info, 64, 48, 0) &&
                    info.m_nKind == kestPreviewInfo::kindNone;
         }},
        {"the sample document's property names",
         [&] {
             QStringList names;
             return !ReadSamplePropertyNames(part, names) && names.isEmpty();
         }},
        {"the document's storage", [&] { return !kestStorageFile().Open(part, STGM_READ | STGM_SHARE_DENY_NONE); }},
    };
    // Every case runs even after an earlier one fails, and each failure names its reader.
    for (const Case& c : cases)
        EXPECT_TRUE(c.readsNothing()) << c.reader;
}

} // namespace
