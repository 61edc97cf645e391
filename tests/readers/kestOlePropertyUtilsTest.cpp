/*
 * Tests kestOlePropertyUtils against real compound documents in a temporary directory. Document
 * writes each file with PropertySetBytes and fills its user-defined set through kestStorageFile.
 * Text reads one property back the same way, so checks see the file itself rather than the
 * reader's own answer. The map from SetUp turns vault names into stored names, and m_names fixes
 * the order and count of vault value lists. Calls made before SetFile, or after a refused file,
 * fail; later tests cover links, a shared lock and a file size limit.
 */
#include "readers/kestOlePropertyUtils.h"

#include "model/kestPropertyInfo.h"
#include "support/FileSizeLimit.h"
#include "support/PropertySetBytes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class kestOlePropertyUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Number and Material are stored as PartNo and Mat. Finish maps to an empty name, and the
        // first test reads it from a property named Finish.
        m_map.insert("Number", "PartNo");
        m_map.insert("Material", "Mat");
        m_map.insert("Finish", "");
    }

    // A compound document whose user-defined set holds the pairs as narrow texts.
    QString Document(const QString& name, const QList<std::pair<QString, QString>>& pairs)
    {
        const QString path = m_dir.filePath(name);
        // The file starts with only a summary set. Each pair is then set by key, and the file is
        // closed so the reader finds it on disk.
        EXPECT_TRUE(PropertySetBytes::WriteDocument(path, QByteArray(), PropertySetBytes::Summary()));
        kestStorageFile file;
        EXPECT_TRUE(file.Open(path));
        for (const auto& [key, value] : pairs)
            EXPECT_TRUE(file.SetProperty(key, value));
        EXPECT_TRUE(file.Close());
        return path;
    }

    QString Text(const QString& path, const QString& name)
    {
        kestStorageFile file;
        QString text;
        // No result is checked, so a missing document or property reads as an empty text.
        file.Open(path, STGM_READ);
        file.GetProperty(name, text);
        return text;
    }

    QTemporaryDir m_dir;
    MorvanePropToCustPropMap m_map;
    const QStringList m_names = {"Material", "Finish", "Weight"};
};

TEST_F(kestOlePropertyUtilsTest, LoadsStandardAndVaultValuesUnderTheirMappedNames)
{
    // Number is read from PartNo without regard to case and with blanks trimmed, so number gives
    // 42, and a text of blanks gives empty. In the vault list, Material reads Mat rather than the
    // property named Material. Weight is absent, so its slot keeps the value already there.
    const QString path = Document("part.tvrprt", {{"PartNo", " 42 "},
                                                  {"Description", "Bracket"},
                                                  {"Revision", "   "},
                                                  {"Mat", "steel"},
                                                  {"Finish", "matt"},
                                                  {"Material", "ignored: mapped away"}});
    kestOlePropertyUtils reader(&m_map, &m_names);
    EXPECT_EQ(reader.GetReaderKind(), kestPropertyUtils::OleReader);
    reader.SetFile(path);
    ASSERT_TRUE(reader.IsFileSet());

    QString value;
    ASSERT_TRUE(reader.GetPropertyValue("number", &value));
    EXPECT_EQ(value, "42");
    reader.GetPropertyValue("Revision", &value);
    EXPECT_TRUE(value.isEmpty()) << "blanks only";
    QStringList values = {"", "", "kept"};
    ASSERT_TRUE(reader.GetPropertyValues(&values));
    EXPECT_EQ(values, QStringList({"steel", "matt", "kept"}));

    EXPECT_TRUE(reader.HasProperty("Material"));
    EXPECT_TRUE(reader.HasProperty("finish"));
    EXPECT_FALSE(reader.HasProperty("Weight"));

    // GetAllProperties returns every stored name and value as written, untrimmed and in the order
    // they were set.
    QStringList names;
    ASSERT_TRUE(reader.GetAllProperties(&names, &values));
    EXPECT_EQ(names, QStringList({"PartNo", "Description", "Revision", "Mat", "Finish", "Material"}));
    EXPECT_EQ(values.first(), " 42 ");
}

TEST_F(kestOlePropertyUtilsTest, WritesStandardValuesAndVaultValuesOnlyWhenCountsAgree)
{
    const QString path = Document("write.tvrprt", {});
    kestOlePropertyUtils reader(&m_map, &m_names);
    reader.SetFile(path);
    // Two values for three vault names: the standard values are written, but none of the vault
    // values.
    const QStringList shortValues = {"steel", "matt"};
    ASSERT_TRUE(reader.WriteProperties("7", "Bolt", "B", "Fasteners", "Ann", &shortValues));
    EXPECT_EQ(Text(path, "PartNo"), "7");
    EXPECT_EQ(Text(path, "Author"), "Ann");
    EXPECT_EQ(Text(path, "Mat"), "") << "counts differ: no vault value";

    const QStringList values = {"steel", "matt", "3 kg"};
    ASSERT_TRUE(reader.WritePropertiesWithStatus("8", "Bolt", "C", "Fasteners", "Ann", "Released", &values));
    EXPECT_EQ(Text(path, "Status"), "Released");
    EXPECT_EQ(Text(path, "Mat"), "steel");
    EXPECT_EQ(Text(path, "Finish"), "matt");
    EXPECT_EQ(Text(path, "Weight"), "3 kg");
    // What was written is what the reader answers next.
    QString value;
    reader.GetPropertyValue("Number", &value);
    EXPECT_EQ(value, "8");
}

// A document listed through a link: the values land in the document the
// link names, and the link stays; a link leading nowhere is refused.
TEST_F(kestOlePropertyUtilsTest, ADocumentReachedThroughALinkIsWrittenWhereItLies)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("elsewhere"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("load"));
    const QString target = Document("elsewhere/report.tvrprt", {});
    const QString link = m_dir.filePath("load/report.tvrprt");
    const QString gone = m_dir.filePath("load/gone.tvrprt");
    // The relative targets resolve from load/; gone points to a file that does not exist.
    ASSERT_EQ(::symlink("../elsewhere/report.tvrprt", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("../elsewhere/gone.tvrprt", QFile::encodeName(gone).constData()), 0);
    const QStringList values = {"steel", "matt", "3 kg"};
    {
        kestOlePropertyUtils writer(&m_map, &m_names);
        writer.SetFile(link);
        // Writing through the link must not replace the link with a regular file.
        ASSERT_TRUE(writer.WritePropertiesWithStatus("8", "Bolt", "C", "Fasteners", "Ann", "Released", &values));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(Text(target, "PartNo"), "8");
    EXPECT_EQ(Text(target, "Mat"), "steel");
    {
        kestOlePropertyUtils writer(&m_map, &m_names);
        writer.SetFile(gone);
        EXPECT_FALSE(writer.WritePropertiesWithStatus("8", "Bolt", "C", "Fasteners", "Ann", "Released", &values));
    }
    EXPECT_TRUE(QFileInfo(gone).isSymLink());
    // The refused write created no document at the link's target.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("elsewhere/gone.tvrprt")));
    // Hidden and system entries are listed too, so any file left behind in load/ would show up;
    // only the two links may remain.
    EXPECT_EQ(QDir(m_dir.filePath("load")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"gone.tvrprt", "report.tvrprt"}));
}

TEST_F(kestOlePropertyUtilsTest, PropertyInfoListsOnlyTheDocumentsOwnProperties)
{
    // author matches the standard Author without regard to case, PartNo and Mat are mapped names,
    // Skip is left out as SKIP, and Empty has no value. That leaves only Supplier and Colour.
    const QString path = Document("info.tvrprt", {{"author", "Ann"},
                                                  {"PartNo", "1"},
                                                  {"Mat", "steel"},
                                                  {"Supplier", "Acme"},
                                                  {"Skip", "x"},
                                                  {"Empty", ""},
                                                  {"Colour", "red"}});
    kestOlePropertyUtils reader(&m_map, &m_names);
    kestPropertyInfo list;
    EXPECT_FALSE(reader.ReadPropertyInfo(&list, nullptr)) << "no file set";
    reader.SetFile(path);
    const QStringList leaveOut = {"SKIP"};
    ASSERT_TRUE(reader.ReadPropertyInfo(&list, &leaveOut));
    QStringList labels;
    list.ResetIterator();
    while (kestPropertyEntry* entry = list.GetNext())
        labels.append(entry->GetLabel() + "=" + entry->GetValue());
    EXPECT_EQ(labels, QStringList({"Supplier=Acme", "Colour=red"}));
}

TEST_F(kestOlePropertyUtilsTest, CheckInStampKeepsTheWholeTime)
{
    const QString path = Document("stamp.tvrprt", {});
    kestOlePropertyUtils reader(&m_map, &m_names);
    reader.SetFile(path);
    // Each time, including one above 32 bits and a negative one, is stored as decimal text in
    // MorvaneDCI and read back whole.
    for (qint64 time : {qint64(1700000000), qint64(1) << 40, qint64(-5)}) {
        ASSERT_TRUE(reader.WriteCheckInDate(time));
        qint64 read = 0;
        EXPECT_TRUE(reader.ReadCheckInDate(read));
        EXPECT_EQ(read, time);
    }
    EXPECT_EQ(Text(path, "MorvaneDCI"), "-5");

    const struct
    {
        const char* stored;
        qint64 time;
        bool result;
    } cases[] = {{"123abc", 123, true}, {"-2147483648", -2147483648LL, true}, {"x", 0, true}, {"", 0, false}};
    for (const auto& c : cases) {
        kestStorageFile file;
        ASSERT_TRUE(file.Open(path));
        file.SetProperty("MorvaneDCI", c.stored);
        file.Close();
        qint64 read = 99;
        EXPECT_EQ(reader.ReadCheckInDate(read), c.result) << c.stored;
        EXPECT_EQ(read, c.time) << c.stored;
    }
}

TEST_F(kestOlePropertyUtilsTest, RefusedFileIsForgottenSoNothingLandsInThePreviousDocument)
{
    kestOlePropertyUtils reader(&m_map, &m_names);
    QString value;
    qint64 time = 0;
    EXPECT_FALSE(reader.GetPropertyValue("Number", &value)) << "nothing set yet";
    EXPECT_FALSE(reader.WriteCheckInDate(1));

    const QString path = Document("previous.tvrprt", {{"PartNo", "1"}});
    reader.SetFile(path);
    ASSERT_TRUE(reader.GetPropertyValue("Number", &value));
    const QByteArray before = FileBytes(path);

    const QString text = m_dir.filePath("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a compound document");
    file.close();
    // A text file that is not a compound document and a missing path are both refused. The reader
    // forgets the earlier file, every read and write fails, and that earlier document keeps its
    // bytes.
    for (const QString& refused : {text, m_dir.filePath("missing.tvrprt")}) {
        reader.SetFile(refused);
        EXPECT_FALSE(reader.IsFileSet());
        EXPECT_FALSE(reader.GetPropertyValue("Number", &value));
        EXPECT_FALSE(reader.WriteProperties("2", "", "", "", "", nullptr));
        EXPECT_FALSE(reader.WriteCheckInDate(2));
        EXPECT_FALSE(reader.ReadCheckInDate(time));
        EXPECT_FALSE(reader.HasProperty("Number"));
    }
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(kestOlePropertyUtilsTest, PathsInOtherLetterCaseAreOtherDocuments)
{
    // These are two separate files, and switching between them must give each its own value.
    const QString lower = Document("bolt.tvrprt", {{"PartNo", "lower"}});
    const QString upper = Document("BOLT.tvrprt", {{"PartNo", "upper"}});
    kestOlePropertyUtils reader(&m_map, &m_names);
    QString value;
    reader.SetFile(lower);
    reader.GetPropertyValue("Number", &value);
    EXPECT_EQ(value, "lower");
    reader.SetFile(upper);
    reader.GetPropertyValue("Number", &value);
    EXPECT_EQ(value, "upper");
}

TEST_F(kestOlePropertyUtilsTest, ReadsShareTheDocumentAndFailedWritesAreReported)
{
    const QString path = Document("shared.tvrprt", {{"PartNo", "1"}});
    kestOlePropertyUtils reader(&m_map, &m_names);
    reader.SetFile(path);

    // Another reader holds the document: reading still works, writing does not.
    kestStorageFile other;
    // This handle denies writes to others, so the reader can still read, but every write fails.
    ASSERT_TRUE(other.Open(path, STGM_READ | STGM_SHARE_DENY_WRITE));
    QString value;
    EXPECT_TRUE(reader.GetPropertyValue("Number", &value));
    EXPECT_FALSE(reader.WriteCheckInDate(5));
    EXPECT_FALSE(reader.WriteProperties("2", "", "", "", "", nullptr));
    other.Close();

    // A rewrite that cannot be written is reported, and the document stays.
    {
        // A 1 MiB Preview stream makes the document larger than the 256 KiB limit set below.
        CompoundDocument document;
        ASSERT_EQ(document.Open(path, STGM_READWRITE), S_OK);
        document.WriteStream({"Preview"}, QByteArray(1 << 20, 'p'));
        ASSERT_EQ(document.Commit(), S_OK);
    }
    const QByteArray before = FileBytes(path);
    bool stamped = true;
    bool written = true;
    {
        // The limit holds only within this block. Both writes must report failure and leave the
        // file byte for byte as before.
        const FileSizeLimit limit(256 * 1024);
        ASSERT_TRUE(limit.IsActive());
        stamped = reader.WriteCheckInDate(6);
        written = reader.WriteProperties("3", "", "", "", "", nullptr);
    }
    EXPECT_FALSE(stamped);
    EXPECT_FALSE(written);
    EXPECT_EQ(FileBytes(path), before);
}

} // namespace
