// The sample-file search: the path checks, the picker, and the custom
// property names of CAD and OLE documents built here.

#include "app/Screenshot.h"
#include "support/PageFixture.h"

#include "model/kestAcadAttributeArray.h"
#include "pages/projects/kestSearchFileForProperties.h"
#include "platform/CompoundDocument.h"
#include "platform/ui/CFileDialog.h"
#include "readers/kestStorageFile.h"
#include "support/PropertySetBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

namespace {

// Each test makes its files in m_dir, a temporary directory that goes with the fixture.
class SampleSearchTest : public DialogTestBase
{
protected:
    void TearDown() override
    {
        // Clears any file picker a test installed, so that later tests get the default one.
        SetFilePicker({});
        DialogTestBase::TearDown();
    }

    // Writes an empty compound document into m_dir. When names are given, it sets each one as a
    // custom property whose value is the name plus " value", and commits before closing so the
    // dialog finds them in the file. It returns the path.
    QString document(const QString& name, const QStringList& properties)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(PropertySetBytes::WriteDocument(path, QByteArray(), QByteArray()));
        if (!properties.isEmpty()) {
            kestStorageFile file;
            EXPECT_TRUE(file.Open(path));
            for (const QString& property : properties)
                EXPECT_TRUE(file.SetProperty(property, property + " value"));
            EXPECT_TRUE(file.Commit());
            file.Close();
        }
        return path;
    }
    // Runs the dialog on the path with `act` once it is up.
    int run(kestSearchFileForProperties& search, const QString& path, std::function<void()> act)
    {
        // The path goes into m_strPath before runModal shows the dialog, and act runs once the
        // dialog is up.
        search.m_strPath = path;
        return runModal(search, std::move(act));
    }

    QTemporaryDir m_dir;
};

TEST_F(SampleSearchTest, ReadsTheCustomPropertyNamesOfADocumentInBothModesAndLeavesTheFileAsItWas)
{
    const QString part = document("sample.tvrprt", {"PartNo", "Mass"});
    // The file's bytes before any search are kept, so the end of the test can show that reading
    // changed nothing.
    const QByteArray before = [&] {
        QFile f(part);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Modes 0 and 1 read the same names. Only the prompt differs: string 336 in mode 0, 335 in
    // mode 1.
    for (int mode : {0, 1}) {
        kestSearchFileForProperties search(mode);
        const int result = run(search, part, [&] {
            EXPECT_EQ(search.GetDlgItemText(kestSearchFileForProperties::kPrompt),
                      str(mode == 0 ? 336 : 335));
            if (mode == 0)
                SaveScreenshot(&search, "sample_search_dialog");
            search.OnCmdMsg(IDOK);
        });
        EXPECT_EQ(result, IDOK) << mode;
        QStringList names = search.m_propertyNames;
        // Sorted, because the order of the names read is not part of what is checked.
        names.sort();
        EXPECT_EQ(names, QStringList({"Mass", "PartNo"})) << mode;
    }
    QFile after(part);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    // A sample someone is reading is still read: the search only reads
    // too, where opening it for writing would be refused.
    kestStorageFile reader;
    // This reader denies writing to everyone else, so the search can only succeed if it opens for
    // reading, and the writer check after it confirms the denial holds.
    ASSERT_TRUE(reader.Open(part, STGM_READ | STGM_SHARE_DENY_WRITE));
    kestSearchFileForProperties shared(1);
    EXPECT_EQ(run(shared, part, [&] { shared.OnCmdMsg(IDOK); }), IDOK);
    EXPECT_EQ(shared.m_propertyNames.size(), 2);
    EXPECT_TRUE(asked.isEmpty());
    kestStorageFile writer;
    EXPECT_FALSE(writer.Open(part)) << "the fixture would not show a writing search";
    reader.Close();

    kestSearchFileForProperties empty(0);
    // A document with no custom properties still ends with IDOK and an empty name list.
    EXPECT_EQ(run(empty, document("bare.tvrasm", {}), [&] { empty.OnCmdMsg(IDOK); }), IDOK);
    EXPECT_TRUE(empty.m_propertyNames.isEmpty());
}

TEST_F(SampleSearchTest, AnEmptyPathAMissingFileAndANonDocumentKeepTheDialogOpen)
{
    QFile text(m_dir.filePath("notes.tvrdrw"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text, no document");
    text.close();
    const QString missing = m_dir.filePath("gone.tvrprt");
    kestSearchFileForProperties search(0);
    // Each OK is refused with its own box, in turn: 295 for the empty path, 296 naming the missing
    // file, 352 for the text file. The dialog stays visible throughout, and the run ends with
    // IDCANCEL.
    const int result = run(search, QString(), [&] {
        search.OnCmdMsg(IDOK);
        search.SetDlgItemText(kestSearchFileForProperties::kPath, missing);
        search.OnCmdMsg(IDOK);
        search.SetDlgItemText(kestSearchFileForProperties::kPath, text.fileName());
        search.OnCmdMsg(IDOK);
        EXPECT_TRUE(search.isVisible());
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(askedTexts(), QStringList({str(295), str(296).arg(missing), str(352)}));
}

// A named pipe picked as the sample, in any mode, is never read: the search
// says what it is and stays open, where reading it would wait for a writer.
TEST_F(SampleSearchTest, APipePickedAsTheSampleIsRefusedWithWhyInEveryMode)
{
    const struct
    {
        int mode;
        const char* name;
    } cases[] = {{0, "feed.tvrprt"}, {1, "feed.xls"}, {2, "feed.dwg"}, {2, "feed.dxf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pipe = m_dir.filePath(QString::fromLatin1(c.name));
        // mkfifo makes a named pipe readable and writable by its owner only, and the test stops if
        // it cannot be made.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        asked.clear();
        kestSearchFileForProperties search(c.mode);
        kestAcadAttributeArray blocks;
        // An attribute array is given in every mode, so the test can show that a pipe adds no
        // blocks to it.
        search.m_pAttributes = &blocks;
        const int result = run(search, pipe, [&] {
            search.OnCmdMsg(IDOK);
            EXPECT_TRUE(search.isVisible());
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(askedTexts(), QStringList({str(9761).arg(pipe)}));
        EXPECT_EQ(blocks.GetSize(), 0);
        EXPECT_TRUE(search.m_propertyNames.isEmpty());
    }
}

TEST_F(SampleSearchTest, BrowseOffersTheModesFilterAndTakesTheChosenPath)
{
    QList<kestFileDialogRequest> requests;
    QString chosen = "/samples/drawing.dwg";
    // The picker records each request and returns chosen. The empty choice on the second browse
    // leaves the first path in the field.
    SetFilePicker([&](const kestFileDialogRequest& request) {
        requests.append(request);
        return chosen;
    });
    kestSearchFileForProperties search(2);
    run(search, "before.dxf", [&] {
        search.OnBrowse();
        EXPECT_EQ(search.GetDlgItemText(kestSearchFileForProperties::kPath), "/samples/drawing.dwg");
        chosen.clear();
        search.OnBrowse();
        EXPECT_EQ(search.GetDlgItemText(kestSearchFileForProperties::kPath), "/samples/drawing.dwg");
    });
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].Open);
    EXPECT_EQ(requests[0].DefaultExtension, "dwg");
    EXPECT_EQ(requests[0].Filter, "AutoCAD Drawing Files (*.dwg;*.dxf)|*.dwg; *.dxf||");
}

} // namespace

namespace {

QByteArray dxf(const QList<QPair<int, QByteArray>>& groups)
{
    QByteArray text;
    for (const auto& [code, value] : groups)
        text += QByteArray::number(code) + "\n" + value + "\n";
    return text;
}

// A drawing with two title blocks, a block without attributes and, when
// asked, attribute definitions of its own outside any block.
QByteArray titleDrawing(bool ownAttributes)
{
    // The blocks are Frame (TITLE, NO), Plain (only a LINE), FRAME (X) and Stamp (DATE). FRAME
    // differs from Frame only in case, so the expected results drop it as a repeat, and Plain is
    // dropped for having no attributes.
    QList<QPair<int, QByteArray>> g = {
        {0, "SECTION"}, {2, "BLOCKS"},  {0, "BLOCK"},  {2, "Frame"},  {0, "ATTDEF"}, {2, "TITLE"},
        {0, "ATTDEF"},  {2, "NO"},      {0, "ENDBLK"}, {0, "BLOCK"},  {2, "Plain"},  {0, "LINE"},
        {0, "ENDBLK"},  {0, "BLOCK"},   {2, "FRAME"},  {0, "ATTDEF"}, {2, "X"},      {0, "ENDBLK"},
        {0, "BLOCK"},   {2, "Stamp"},   {0, "ATTDEF"}, {2, "DATE"},   {0, "ENDBLK"}, {0, "ENDSEC"},
        {0, "SECTION"}, {2, "ENTITIES"}};
    if (ownAttributes)
        g += {{0, "ATTDEF"}, {2, "SHEET"}};
    g += {{0, "ENDSEC"}, {0, "EOF"}};
    return dxf(g);
}

class TitleBlockSearchTest : public SampleSearchTest
{
protected:
    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile closes as it leaves scope, after its path has been taken, so the bytes are
        // written before the search opens the file.
        return f.fileName();
    }
    // The blocks found, as "name:tag,tag"; the dialog's result first.
    QStringList search(const QString& path, int* result = nullptr)
    {
        kestAcadAttributeArray blocks;
        // The array starts with a block named Old. No expected list contains it, not even the
        // empty ones of refused files, so every search clears what was there before.
        fill(blocks);
        kestSearchFileForProperties dialog(2);
        dialog.m_pAttributes = &blocks;
        const int r = run(dialog, path, [&] { dialog.OnCmdMsg(IDOK); });
        if (result)
            *result = r;
        QStringList found;
        for (int i = 0; i < blocks.GetSize(); ++i)
            found << blocks.GetAt(i)->GetBlockName() + ":" + blocks.GetAt(i)->GetAttributeNames().join(",");
        return found;
    }
    // Something the search must replace.
    static void fill(kestAcadAttributeArray& blocks)
    {
        blocks.AddUnique(std::make_unique<kestAcadBlockAttributeData>("Old"));
    }
};

TEST_F(TitleBlockSearchTest, NamedBlocksWithAttributesComeInFileOrderOnceEachIgnoringCase)
{
    int result = 0;
    // The upper-case extension DWG is accepted.
    EXPECT_EQ(search(file("sheet.DWG", titleDrawing(false)), &result),
              QStringList({"Frame:TITLE,NO", "Stamp:DATE"}));
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(asked.isEmpty());
    // A drawing's own attributes come first, under the file name without its last extension:
    // a.b.dxf gives "a.b".
    EXPECT_EQ(search(file("a.b.dxf", titleDrawing(true))),
              QStringList({"a.b:SHEET", "Frame:TITLE,NO", "Stamp:DATE"}));
}

TEST_F(TitleBlockSearchTest, OlderDrawingsOfferTheirNonAsciiBlocksAndTagsAsWritten)
{
    // Drawings before AC1021 write their strings in the code page they name:
    // here the western one with an escaped character, and Shift-JIS.
    const QDir fixtures(QStringLiteral(KEST_DXF_FIXTURES));
    EXPECT_EQ(search(fixtures.filePath("r12_cp1252.dxf")),
              QStringList({"SCHRIFTFELD_GRÖSSE:BENENNUNG,ZEICHNUNGSNR,ÄNDERUNG"}));
    EXPECT_EQ(search(fixtures.filePath("r2004_cjk.dxf")), QStringList({"表題欄:図番,品名,REVISION"}));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(TitleBlockSearchTest, ADrawingThatIsItsOwnTitleBlockTakesItsFileName)
{
    const QByteArray own =
        dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ATTDEF"}, {2, "SHEET"}, {0, "ENDSEC"}, {0, "EOF"}});
    EXPECT_EQ(search(file("a.b.dwg", own)), QStringList({"a.b:SHEET"}));
    // Only the last extension is dropped, a name that is nothing but ".dwg" is kept whole, and a
    // backslash also separates folders.
    EXPECT_EQ(kestSearchFileForProperties::DrawingTitleName("/x/.dwg"), ".dwg");
    EXPECT_EQ(kestSearchFileForProperties::DrawingTitleName("C:\\x\\plan.v2.dxf"), "plan.v2");
}

TEST_F(TitleBlockSearchTest, OtherExtensionsBinaryDrawingsAndDrawingsWithoutAttributesAreRefused)
{
    const QString wrong = file("sheet.dwgx", titleDrawing(false));
    // The length 14 keeps the embedded zero bytes, which construction from a plain C string would
    // cut off at the first zero.
    const QString binary = file("sheet.dwg", QByteArray("AC1032\0\0binary", 14));
    const QString bare =
        file("bare.dxf", dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}));
    int result = 0;
    // Three refusals, each with its own box and an empty block list: a wrong extension (297), a
    // .dwg whose bytes are not text groups (294), and a text drawing without attributes (298).
    for (const QString& path : {wrong, binary, bare}) {
        EXPECT_TRUE(search(path, &result).isEmpty()) << path.toStdString();
        EXPECT_EQ(result, IDCANCEL);
    }
    EXPECT_EQ(askedTexts(), QStringList({str(297).arg(wrong), str(294).arg(binary), str(298).arg(bare)}));
}

} // namespace
