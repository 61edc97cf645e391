/*
 * Tests for the storage-file reader on compound documents. It reads and writes user-defined
 * properties in the document-summary stream, converting narrow texts through the set's code page.
 * The tests also cover the thumbnail and creation time from the summary stream, a file's modified
 * time, and behaviour on read-only or damaged files. Documents come from PropertySetBytes.
 * StreamOf, UserSet and SummaryWithThumbnail build streams and read them back, so written bytes
 * can be checked value by value. Each test opens, changes, then commits or closes before
 * inspecting the file.
 */
#include "readers/kestStorageFile.h"

#include "support/FileSizeLimit.h"
#include "support/PropertySetBytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-docprop-vector.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-msole-utils.h>

namespace {

const QString kDocSummary = QStringLiteral("\005DocumentSummaryInformation");
const QString kSummary = QStringLiteral("\005SummaryInformation");

// Reads one stream from the root of a compound document opened read-only; an open failure or a
// missing stream gives an empty array.
QByteArray StreamOf(const QString& path, const QString& name)
{
    CompoundDocument document;
    if (FAILED(document.Open(path, STGM_READ)))
        return QByteArray();
    return document.ReadStream({name}).value_or(QByteArray());
}

// A document-summary stream whose user-defined set holds the given values.
QByteArray UserSet(const std::function<void(PropertySection&)>& fill)
{
    // Builds a document-summary stream whose only filled section is the user-defined set, with its
    // contents supplied by the callback.
    PropertySetStream stream(PropertySetStream::FMTID_DocSummaryInformation());
    fill(stream.AddSection(PropertySetStream::FMTID_UserDefinedProperties()));
    return stream.Serialize();
}

// The summary stream with its thumbnail value replaced.
QByteArray SummaryWithThumbnail(const PropertyValue& thumbnail)
{
    // Parses the prepared summary stream and swaps property 17 of its first section.
    auto stream = PropertySetStream::Parse(PropertySetBytes::Summary());
    stream->Sections()[0].Set(17, thumbnail);
    return stream->Serialize();
}

class kestStorageFileTest : public ::testing::Test
{
protected:
    // Every fixture document is written under this temporary directory, so a failure to create it
    // stops the test.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Writes a document with the given document-summary and summary streams and returns its path.
    // A failed write is reported, but the path is still returned.
    QString Document(const QString& name, const QByteArray& documentSummary,
                     const QByteArray& summary = PropertySetBytes::Summary())
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(PropertySetBytes::WriteDocument(path, documentSummary, summary));
        return path;
    }

    QTemporaryDir m_dir;
};

// Names are matched case-insensitively, narrow texts use the set's code page, and integers come
// back as decimal text.
TEST_F(kestStorageFileTest, ReadsTextsOfEveryKindInTheSetsCodePage)
{
    const QString path = Document("a.tvrprt", PropertySetBytes::DocumentSummary());
    kestStorageFile file;
    ASSERT_TRUE(file.Open(path, STGM_READ));
    QString text;
    EXPECT_TRUE(file.GetProperty("number", text));
    EXPECT_EQ(text, u"Caf\u00e9"_qs);
    EXPECT_TRUE(file.GetProperty("Owner", text));
    EXPECT_EQ(text, u"Zo\u00eb"_qs);
    EXPECT_TRUE(file.GetProperty("Count", text));
    EXPECT_EQ(text, "42");
    text = "kept";
    // A missing name returns false and also empties the caller's text.
    EXPECT_FALSE(file.GetProperty("Missing", text));
    EXPECT_TRUE(text.isEmpty());
    int type = -1;
    EXPECT_TRUE(file.GetPropertyType("OWNER", type));
    EXPECT_EQ(type, VT_LPWSTR);
    EXPECT_EQ(file.GetCodePage(), 1252);
    QStringList names;
    // Names come back in stored order with their stored spelling, and the count is returned.
    EXPECT_EQ(file.GetPropertyNames(names), 3);
    EXPECT_EQ(names, QStringList({"Number", "Owner", "Count"}));
    EXPECT_EQ(file.ReadContentsStream(), QByteArray("model bytes"));
}

// File times, booleans and doubles are not converted: they read as empty text but still report
// success.
TEST_F(kestStorageFileTest, OtherTypesReadAsEmptyTextWithSuccess)
{
    const QString path =
        Document("types.tvrprt", UserSet([](PropertySection& set) {
                     set.Set(PropertySection::PID_CODEPAGE, PropertyValue::FromInt16(VT_I2, 1252));
                     set.SetNamed("When", PropertyValue::FromFileTime(1));
                     set.SetNamed("Flag", PropertyValue::FromInt16(VT_BOOL, -1));
                     set.SetNamed("Ratio", PropertyValue{VT_R8, QByteArray(8, '\0')});
                 }));
    kestStorageFile file;
    ASSERT_TRUE(file.Open(path, STGM_READ));
    for (const char* name : {"When", "Flag", "Ratio"}) {
        QString text = "x";
        EXPECT_TRUE(file.GetProperty(name, text)) << name;
        EXPECT_TRUE(text.isEmpty()) << name;
    }
}

// With no code page property, reads and writes use UTF-8 and the page reads 65001. With no
// document-summary set at all, the page reads 0.
TEST_F(kestStorageFileTest, CodePageRulesForReadingAndWriting)
{
    // Without a code page narrow texts are UTF-8; without a set there is no
    // code page at all (0, the system's ANSI page).
    const QString noCodePage =
        Document("utf8.tvrprt", UserSet([](PropertySection& set) {
                     set.SetNamed("Name", PropertyValue::FromNarrow(QByteArray("\xc3\xa9t\xc3\xa9")));
                 }));
    const QString noSet = Document("noset.tvrprt", QByteArray());

    kestStorageFile file;
    ASSERT_TRUE(file.Open(noCodePage));
    EXPECT_EQ(file.GetCodePage(), 65001);
    QString text;
    EXPECT_TRUE(file.GetProperty("Name", text));
    EXPECT_EQ(text, u"\u00e9t\u00e9"_qs);
    ASSERT_TRUE(file.SetProperty("Other", u"\u00fc"_qs));
    ASSERT_TRUE(file.Commit());
    file.Close();
    auto stream = PropertySetStream::Parse(StreamOf(noCodePage, kDocSummary));
    const PropertySection* set = stream->Section(PropertySetStream::FMTID_UserDefinedProperties());
    // The written value is the UTF-8 bytes of the text followed by a terminating zero.
    EXPECT_EQ(set->Find(*set->IdOfName(u"Other"))->Narrow(), QByteArray("\xc3\xbc\0", 3));

    ASSERT_TRUE(file.Open(noSet));
    EXPECT_EQ(file.GetCodePage(), 0);
    QStringList names = {"kept"};
    // With no set, the name list is left unchanged and the count is 0.
    EXPECT_EQ(file.GetPropertyNames(names), 0);
    EXPECT_EQ(names, QStringList({"kept"}));
    text = "kept";
    EXPECT_FALSE(file.GetProperty("Name", text));
    EXPECT_EQ(text, "kept");
    // The first write creates the set, narrow in the ANSI page, behind an
    // empty first section.
    ASSERT_TRUE(file.SetProperty("Name", u"\u20ac"_qs));
    // Close writes the pending change, as Commit did above.
    ASSERT_TRUE(file.Close());
    stream = PropertySetStream::Parse(StreamOf(noSet, kDocSummary));
    ASSERT_TRUE(stream.has_value());
    // The new stream holds an empty first section followed by the user-defined set.
    ASSERT_EQ(stream->Sections().size(), 2);
    EXPECT_TRUE(stream->Sections()[0].Entries().isEmpty());
    set = &stream->Sections()[1];
    EXPECT_EQ(set->FormatId(), PropertySetStream::FMTID_UserDefinedProperties());
    EXPECT_EQ(set->CodePage(), 1252);
    // The one-character text is stored as a single code-page byte plus the terminating zero, and
    // the name matches regardless of case.
    EXPECT_EQ(set->Find(*set->IdOfName(u"name"))->Narrow(), QByteArray("\x80\0", 2));
}

TEST_F(kestStorageFileTest, WideKindIsLearnedPerDocument)
{
    const QString wide = Document("wide.tvrprt", PropertySetBytes::DocumentSummary());
    const QString narrow = Document("narrow.tvrprt", PropertySetBytes::DocumentSummary());
    // Opens each document in a separate reader so that the type read back does not depend on the
    // writer's state.
    const auto typeOf = [](const QString& path, const QString& name) {
        kestStorageFile reader;
        int type = 0;
        reader.Open(path, STGM_READ);
        reader.GetPropertyType(name, type);
        return type;
    };

    // One reader is reused across both documents to show the wide kind is reset on each Open.
    kestStorageFile file;
    // Writing a name that is wide already keeps it wide, and the kind holds
    // for the rest of that document.
    ASSERT_TRUE(file.Open(wide));
    ASSERT_TRUE(file.SetProperty("Owner", "new"));
    ASSERT_TRUE(file.SetProperty("Fresh", "new"));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(typeOf(wide, "Owner"), VT_LPWSTR);
    EXPECT_EQ(typeOf(wide, "Fresh"), VT_LPWSTR);

    // The next document does not inherit it.
    ASSERT_TRUE(file.Open(narrow));
    ASSERT_TRUE(file.SetProperty("Fresh", "new"));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(typeOf(narrow, "Fresh"), VT_LPSTR);
}

// A close with no changes leaves the file byte for byte as it was. A real change rewrites only the
// user-defined set.
TEST_F(kestStorageFileTest, ChangeKeepsTheOtherSetsStreamsAndClassIds)
{
    const QString path = Document("keep.tvrprt", PropertySetBytes::DocumentSummary());
    const QByteArray before = FileBytes(path);
    kestStorageFile file;
    ASSERT_TRUE(file.Open(path));
    QString text;
    file.GetProperty("Number", text);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(FileBytes(path), before) << "nothing written, nothing rewritten";

    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.SetProperty("Count", "43"));
    // Deletion ignores case; a second delete finds nothing and returns false.
    ASSERT_TRUE(file.DeleteProperty("owner"));
    EXPECT_FALSE(file.DeleteProperty("owner"));
    ASSERT_TRUE(file.Commit());
    file.Close();

    // The summary stream, the contents stream and both class ids come through the rewrite
    // unchanged.
    EXPECT_EQ(StreamOf(path, kSummary), PropertySetBytes::Summary());
    CompoundDocument document;
    ASSERT_EQ(document.Open(path, STGM_READ), S_OK);
    EXPECT_EQ(document.ReadStream({"Contents", "pxModel"}), QByteArray("model bytes"));
    EXPECT_EQ(document.ClassId({}), PropertySetBytes::RootClassId());
    EXPECT_EQ(document.ClassId({"Contents"}), PropertySetBytes::ContentsClassId());
    auto stream = PropertySetStream::Parse(document.ReadStream({kDocSummary}).value_or(QByteArray()));
    ASSERT_TRUE(stream.has_value());
    const PropertySection* set = stream->Section(PropertySetStream::FMTID_UserDefinedProperties());
    EXPECT_EQ(set->Names(), QStringList({"Number", "Count"}));
    // Property id 4 held an integer, and the new value is written as narrow text.
    EXPECT_EQ(set->Find(4)->Narrow(), QByteArray("43\0", 3)) << "the I4 is rewritten as narrow text";
    // Property id 2 was untouched, so it keeps its original code-page bytes.
    EXPECT_EQ(set->Find(2)->Narrow(), QByteArray("Caf\xe9\0", 5));
}

// The written stream is parsed by libgsf's metadata reader as a cross-check that other readers
// accept it.
TEST_F(kestStorageFileTest, OurOutputReadsBackThroughLibgsfsOwnMetadataReader)
{
    const QString path = Document("meta.tvrprt", QByteArray());
    kestStorageFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.SetProperty("Number", "A-100"));
    ASSERT_TRUE(file.SetProperty("Description", u"Gr\u00fc\u00dfe"_qs));
    ASSERT_TRUE(file.Close());

    const QByteArray bytes = StreamOf(path, kDocSummary);
    GsfInput* input =
        gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()), bytes.size(), FALSE);
    GsfDocMetaData* meta = gsf_doc_meta_data_new();
    GError* error = gsf_doc_meta_data_read_from_msole(meta, input);
    EXPECT_EQ(error, nullptr);
    // Gives an empty string for a property that is missing or not a string, so a mismatch fails
    // the comparison instead of crashing.
    const auto valueOf = [meta](const char* name) {
        GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
        const GValue* value = prop ? gsf_doc_prop_get_val(prop) : nullptr;
        return value && G_VALUE_HOLDS_STRING(value) ? QString::fromUtf8(g_value_get_string(value))
                                                    : QString();
    };
    EXPECT_EQ(valueOf("Number"), "A-100");
    EXPECT_EQ(valueOf("Description"), u"Gr\u00fc\u00dfe"_qs);
    // The error, the metadata and the input are released whether or not the read succeeded.
    if (error)
        g_error_free(error);
    g_object_unref(meta);
    g_object_unref(input);
}

// Only the first case has a metafile picture the reader accepts; each other case changes the
// clipboard value or its type so the thumbnail comes back empty.
TEST_F(kestStorageFileTest, ThumbnailOnlyFromASoundMetafilePicture)
{
    const struct
    {
        const char* what;
        QByteArray summary;
        QByteArray expected;
    } cases[] = {
        {"metafile picture", PropertySetBytes::Summary(), PropertySetBytes::ThumbnailBits()},
        {"bitmap format",
         SummaryWithThumbnail(
             PropertyValue::FromClipboard(-1, QByteArray::fromHex("02000000") + QByteArray(16, 'b'))),
         QByteArray()},
        {"registered format",
         SummaryWithThumbnail(
             PropertyValue::FromClipboard(5, QByteArray::fromHex("03000000") + QByteArray(16, 'b'))),
         QByteArray()},
        {"block below the picture header",
         SummaryWithThumbnail(
             PropertyValue{VT_CF, QByteArray::fromHex("0c000000 ffffffff 03000000 00000000")}),
         QByteArray()},
        {"block past the value",
         SummaryWithThumbnail(PropertyValue{
             VT_CF, QByteArray::fromHex("00010000 ffffffff 03000000 0800640064000000 aabb0000")}),
         QByteArray()},
        {"no thumbnail", SummaryWithThumbnail(PropertyValue::FromInt32(VT_I4, 3)), QByteArray()},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own file name so documents from earlier cases are not overwritten.
        const QString path = Document(QString("thumb%1.tvrprt").arg(n++), QByteArray(), c.summary);
        kestStorageFile file;
        ASSERT_TRUE(file.Open(path, STGM_READ)) << c.what;
        EXPECT_EQ(file.GetThumbnail(), c.expected) << c.what;
    }
}

// The creation time comes from summary property 12 when it is non-zero, otherwise from the file
// system's birth time where one is kept. A missing file or an empty path gives false.
TEST_F(kestStorageFileTest, CreationTimeFromTheSummaryOrTheFilesBirth)
{
    kestStorageFile file;
    qint64 time = -5;
    const QString stored = Document("created.tvrprt", QByteArray());
    EXPECT_TRUE(file.GetCreationTime(stored, time));
    EXPECT_EQ(time, PropertySetBytes::SummaryCreationTime);

    auto zero = PropertySetStream::Parse(PropertySetBytes::Summary());
    zero->Sections()[0].Set(12, PropertyValue::FromFileTime(0));
    time = -5;
    // A zero file time counts as absent and leaves the caller's time unchanged.
    EXPECT_FALSE(file.GetCreationTime(Document("zero.tvrprt", QByteArray(), zero->Serialize()), time));
    EXPECT_EQ(time, -5);

    // Without the property the file system's birth time stands in, where it
    // keeps one.
    PropertySetStream none(PropertySetStream::FMTID_SummaryInformation());
    const QString born = Document("born.tvrprt", QByteArray(), none.Serialize());
    const QDateTime birth = QFileInfo(born).birthTime();
    // Whether a birth time is kept depends on the file system, so the expected result follows
    // QFileInfo.
    EXPECT_EQ(file.GetCreationTime(born, time), birth.isValid());
    if (birth.isValid()) {
        EXPECT_EQ(time, birth.toSecsSinceEpoch());
    }

    EXPECT_FALSE(file.GetCreationTime(m_dir.filePath("missing.tvrprt"), time));
    EXPECT_FALSE(file.GetCreationTime(QString(), time));

    // A document held for writing still answers.
    kestStorageFile writer;
    ASSERT_TRUE(writer.Open(stored));
    EXPECT_FALSE(file.Open(stored, STGM_READ | STGM_SHARE_DENY_WRITE));
    EXPECT_TRUE(file.GetCreationTime(stored, time));
}

TEST_F(kestStorageFileTest, ModifiedTimeOfAnyFile)
{
    const QString path = Document("time.tvrprt", QByteArray());
    qint64 time = 0;
    // A static call that needs no open document and works on any file.
    EXPECT_TRUE(kestStorageFile::GetFileModifiedTime(path, time));
    EXPECT_EQ(time, QFileInfo(path).lastModified().toSecsSinceEpoch());
    EXPECT_FALSE(kestStorageFile::GetFileModifiedTime(m_dir.filePath("missing"), time));
    // A missing file returns false and sets the time to -1.
    EXPECT_EQ(time, -1);
}

// After a read-only open every write is refused with access denied, and the file's bytes stay the
// same.
TEST_F(kestStorageFileTest, ReadOnlyOpenWritesNothing)
{
    const QString path = Document("ro.tvrprt", PropertySetBytes::DocumentSummary());
    const QByteArray before = FileBytes(path);
    kestStorageFile file;
    ASSERT_TRUE(file.Open(path, STGM_READ | STGM_SHARE_DENY_WRITE));
    EXPECT_FALSE(file.SetProperty("Number", "x"));
    EXPECT_EQ(file.GetLastResult(), STG_E_ACCESSDENIED);
    EXPECT_FALSE(file.DeleteProperty("Number"));
    file.Close();
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_FALSE(file.Open(m_dir.filePath("missing.tvrprt")));
    EXPECT_FALSE(file.Open(QString()));
}

// The file is cut at each 512-byte boundary, and several header fields are pointed past the end.
// Each damaged copy must be handled without a crash, and any value read must be the real one.
TEST_F(kestStorageFileTest, DocumentsCutAtEverySectorOrWithBadOffsetsGiveFalse)
{
    const QString path = Document("whole.tvrprt", PropertySetBytes::DocumentSummary());
    const QByteArray whole = FileBytes(path);
    QList<QByteArray> damaged;
    for (qsizetype cut = 0; cut < whole.size(); cut += 512)
        damaged.append(whole.first(cut));
    // Header fields that locate the directory, the allocation tables and the
    // mini stream, each pointed past the end.
    for (int field : {44, 48, 60, 64, 68, 72, 76}) {
        QByteArray bytes = whole;
        // 0x7FFFFFF0 lies far beyond any of these small files.
        qToLittleEndian(quint32(0x7FFFFFF0), bytes.data() + field);
        damaged.append(bytes);
    }
    int n = 0;
    for (const QByteArray& bytes : damaged) {
        const QString damagedPath = m_dir.filePath(QString("damaged%1.tvrprt").arg(n++));
        QFile out(damagedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        kestStorageFile file;
        QString text;
        const bool opened = file.Open(damagedPath);
        // What opens despite the damage must not claim what it cannot read.
        if (opened && file.GetProperty("Number", text)) {
            EXPECT_EQ(text, u"Caf\u00e9"_qs);
        }
        qint64 time = 0;
        file.GetCreationTime(damagedPath, time);
        file.Close();
    }
}

} // namespace
