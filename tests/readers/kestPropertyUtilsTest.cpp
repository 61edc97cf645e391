/*
 * Tests for the base property reader, which maps document properties onto a caller's list of vault
 * names by case-insensitive label. It can fill that list from a property list or from a document
 * record's last revision, and it answers standard names before vault names. The base class has no
 * document of its own, so its reading and writing operations return false. It also keeps one
 * loaded state per file, which survives only when a newly set path is the same file.
 */
#include "readers/kestPropertyUtils.h"

#include "model/kestConfigInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestPropertyInfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A reader whose standard and vault values the test sets, as a derived
// reader's load would.
class FilledReader : public kestPropertyUtils
{
public:
    using kestPropertyUtils::kestPropertyUtils;
    // Stands in for a derived reader's load by storing the standard description and the vault
    // values, then marking them loaded.
    void Fill(const QString& description, const QStringList& vaultValues)
    {
        m_strDescription = description;
        m_VaultValues = vaultValues;
        SetLoaded(true);
    }
};

void AddProperties(kestPropertyInfo* list, const QList<std::pair<QString, QString>>& pairs)
{
    for (const auto& [label, value] : pairs)
        list->AddEntry()->SetLabelValue(label, value);
}

// Labels match names case-insensitively and values are trimmed; the output list grows to the
// length of the name list when needed.
TEST(kestPropertyUtilsTest, PropertyListSpreadsOverTheVaultNames)
{
    const QStringList names = {"Material", "MATERIAL", "Finish", "Weight"};
    kestPropertyUtils reader(&names);
    EXPECT_EQ(reader.GetReaderKind(), kestPropertyUtils::BaseReader);
    kestPropertyInfo list;
    // A label equal to two names fills the first; blanks are not stored;
    // unknown labels are ignored.
    AddProperties(&list,
                  {{"material", "  steel "}, {"Finish", "   "}, {"Colour", "red"}, {"Weight", "4 kg"}});
    // Slots with no matching label keep their old value, so "b" and "kept" show what the call did
    // not write.
    QStringList values = {"a", "b", "kept"};
    ASSERT_TRUE(reader.GetValuesFromPropertyInfo(&values, &list));
    EXPECT_EQ(values, QStringList({"steel", "b", "kept", "4 kg"}));
}

// Only the last revision counts, and within it the configuration entry with an empty name.
TEST(kestPropertyUtilsTest, DocumentRecordGivesItsLastRevisionsDefaultConfiguration)
{
    const QStringList names = {"Material"};
    kestPropertyUtils reader(&names);
    kestDocumentInfo2 document;
    QStringList values = {"untouched"};
    // A document with no revisions and a null document both return false.
    EXPECT_FALSE(reader.GetValuesFromDocumentInfo(&values, &document)) << "no revisions";
    EXPECT_FALSE(reader.GetValuesFromDocumentInfo(&values, nullptr));

    kestDocRevInfo2* first = document.AddRevision("A");
    kestConfigEntry* firstEntry = first->GetConfigInfo()->AddEntry();
    firstEntry->SetValues(QString(), QString(), QString(), 1, 0);
    AddProperties(firstEntry->GetPropertyInfo(true), {{"Material", "old"}});
    kestDocRevInfo2* last = document.AddRevision("B");
    last->GetConfigInfo()->AddEntry()->SetValues("Other", QString(), QString(), 1, 0);
    // The last revision has only a named configuration, so the call fails and leaves the values
    // unchanged.
    EXPECT_FALSE(reader.GetValuesFromDocumentInfo(&values, &document)) << "last revision without the default";
    EXPECT_EQ(values, QStringList({"untouched"}));

    // Adding an unnamed entry to the last revision makes it the one read, so "new" wins over the
    // first revision's "old".
    kestConfigEntry* entry = last->GetConfigInfo()->AddEntry();
    entry->SetValues(QString(), QString(), QString(), 1, 0);
    AddProperties(entry->GetPropertyInfo(true), {{"Material", "new"}});
    ASSERT_TRUE(reader.GetValuesFromDocumentInfo(&values, &document));
    EXPECT_EQ(values, QStringList({"new"}));
}

// Without a name list the reader spreads nothing, yet GetStandardValue still succeeds and empties
// the value.
TEST(kestPropertyUtilsTest, WithoutNameListNothingIsSpread)
{
    kestPropertyUtils reader;
    kestPropertyInfo list;
    AddProperties(&list, {{"Material", "steel"}});
    QStringList values;
    EXPECT_FALSE(reader.GetValuesFromPropertyInfo(&values, &list));
    QString value = "x";
    EXPECT_TRUE(reader.GetStandardValue("Material", value));
    EXPECT_TRUE(value.isEmpty());
    // The derived readers' operations are theirs; the base has no document.
    EXPECT_FALSE(reader.HasProperty("Material"));
    EXPECT_FALSE(reader.GetPropertyValues(&values));
    EXPECT_FALSE(reader.WriteProperties("1", "d", "A", "p", "a", &values));
}

// A standard name such as Description is answered from the standard value before the vault list,
// and lookups ignore case.
TEST(kestPropertyUtilsTest, StandardNamesWinOverVaultNamesAndMissingValuesAreEmpty)
{
    const QStringList names = {"Description", "Material", "Weight"};
    FilledReader reader(&names);
    reader.Fill("standard", {"vault description", "steel"});
    QString value;
    reader.GetStandardValue("DESCRIPTION", value);
    EXPECT_EQ(value, "standard");
    reader.GetStandardValue("material", value);
    EXPECT_EQ(value, "steel");
    value = "x";
    // Weight is the third name but only two vault values were stored, so the result is empty.
    reader.GetStandardValue("Weight", value);
    EXPECT_TRUE(value.isEmpty()) << "a name beyond the stored values";
    reader.ClearValues();
    reader.GetStandardValue("Material", value);
    EXPECT_TRUE(value.isEmpty());
}

// Setting a new path keeps the loaded state only when it names the same canonical file, as a link
// does. Otherwise it resets that state and takes the new path.
TEST(kestPropertyUtilsTest, SameFileOnlyWhenEqualOrTheSameCanonicalFile)
{
    QTemporaryDir dir;
    const QString lower = dir.filePath("part.tvrprt");
    const QString upper = dir.filePath("PART.tvrprt");
    for (const QString& path : {lower, upper}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link resolves to the lower-case file, which the first SetFile loaded.
    ASSERT_TRUE(QFile::link(lower, dir.filePath("link.tvrprt")));

    FilledReader reader;
    reader.SetFile(lower);
    reader.Fill("loaded", {});
    reader.SetFile(dir.filePath("link.tvrprt"));
    EXPECT_TRUE(reader.IsLoaded()) << "a link to the same file";
    // Keeping the state also keeps the path first set, not the link's path.
    EXPECT_EQ(reader.GetFilePath(), lower);
    reader.SetFile(upper);
    EXPECT_FALSE(reader.IsLoaded()) << "another file on this system";
    EXPECT_EQ(reader.GetFilePath(), upper);
    EXPECT_TRUE(reader.IsFileSet());
}

} // namespace
