/*
 * Tests kestPropertyInfo, an ordered list of label/value entries with an internal cursor
 * (ResetIterator, GetNext). The list is read and written in a positional form: a count, then each
 * label and value. Lookups and SetValue are case-blind and take the first match.
 * RemoveEmptyAndDuplicates keeps the last entry of each case-blind label. A last test covers
 * case-blind lookup in kestPropertyValuesArray.
 */
#include "model/kestPropertyInfo.h"
#include "model/kestPropertyValuesArray.h"
#include "protocol/XMLStoreException.h"
#include "support/StreamFixture.h"

#include "PositionalBytes.h"

#include <gtest/gtest.h>

namespace {

// Each value is its index as text, so {"Title", "Description", "Title"} gets "0", "1", "2" and any
// reordering shows in labelsOf.
kestPropertyInfo listOf(const QStringList& labels)
{
    kestPropertyInfo list;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        kestPropertyEntry* e = list.AddEntry();
        e->SetLabelValue(labels[i], QString::number(i));
    }
    return list;
}

QStringList labelsOf(kestPropertyInfo& list)
{
    QStringList out;
    // The cursor is shared state, so the walk restarts it rather than trusting where earlier calls
    // left it.
    list.ResetIterator();
    while (const kestPropertyEntry* e = list.GetNext())
        out << e->GetLabel() + "=" + e->GetValue();
    return out;
}

} // namespace

TEST(kestPropertyInfo, RoundTripKeepsOrderAndRestartsTheCursor)
{
    kestPropertyInfo written = listOf({"Title", "Description", "Title"});
    const QByteArray bytes = WrittenBytes(written);
    EXPECT_EQ(bytes,
              I32(3) + Str("Title") + Str("0") + Str("Description") + Str("1") + Str("Title") + Str("2"));

    kestPropertyInfo read = listOf({"stale"});
    read.GetNext();
    EXPECT_EQ(read.Read(*ReadingStoreOver(bytes)), 1);
    EXPECT_EQ(read.GetNext()->GetLabel(), "Title");
    EXPECT_EQ(labelsOf(read), (QStringList{"Title=0", "Description=1", "Title=2"}));

    // A count the bytes cannot hold keeps what arrived and raises the
    // stream's exception before making more entries.
    const QByteArray cut = I32(1000000) + Str("A") + Str("1");
    try {
        read.Read(*ReadingStoreOver(cut));
        ADD_FAILURE() << "short stream accepted";
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    }
    // Only the "A" entry that arrived before the stream ran out remains. The three entries read
    // earlier are gone.
    EXPECT_EQ(read.GetCount(), 1);
}

TEST(kestPropertyInfo, LookupsIgnoreCaseAndTakeTheFirstMatch)
{
    kestPropertyInfo list = listOf({"Description", "DESCRIPTION"});
    // With "Description" and "DESCRIPTION" both present, the first one's value "0" is returned. An
    // absent label gives an empty string.
    EXPECT_EQ(list.GetValue("description"), "0");
    EXPECT_EQ(list.GetValue("absent"), "");

    // SetValue changes the first case-blind match. The unknown "Weight" is appended as a new
    // entry.
    list.SetValue("description", "changed");
    list.SetValue("Weight", "5");
    EXPECT_EQ(labelsOf(list), (QStringList{"Description=changed", "DESCRIPTION=1", "Weight=5"}));

    // An empty label is never stored: the new entry keeps it empty.
    list.SetValue("", "x");
    EXPECT_EQ(list.GetCount(), 4);

    kestPropertyEntry entry;
    entry.SetLabelValue("L", "V");
    // An empty label is refused with 0 by both setters, and the entry keeps "L" and "V".
    EXPECT_EQ(entry.SetLabelValue("", "other"), 0);
    EXPECT_EQ(entry.SetLabel(""), 0);
    EXPECT_EQ(entry.GetLabel() + entry.GetValue(), "LV");
}

TEST(kestPropertyInfo, RemoveEmptyAndDuplicatesKeepsTheLastOfEachLabel)
{
    kestPropertyInfo list;
    for (const char* label : {"A", "b", "", "B", "a"}) {
        kestPropertyEntry* e = list.AddEntry();
        e->SetLabel(label);
        e->SetValue(label);
    }
    // Traced for A, b, "", B, a: the empty label goes, "b" gives way to the later "B" and "A" to
    // the later "a", leaving B then a. The second call returns false because nothing is removed.
    EXPECT_TRUE(list.RemoveEmptyAndDuplicates());
    EXPECT_EQ(labelsOf(list), (QStringList{"B=B", "a=a"}));
    EXPECT_FALSE(list.RemoveEmptyAndDuplicates());
    EXPECT_EQ(labelsOf(list), (QStringList{"B=B", "a=a"}));

    kestPropertyInfo copy = listOf({"x"});
    // CopyFrom replaces the "x" entry with the source's entries. A null source returns false and
    // leaves the copy unchanged.
    EXPECT_TRUE(copy.CopyFrom(&list));
    EXPECT_FALSE(copy.CopyFrom(nullptr));
    EXPECT_EQ(labelsOf(copy), labelsOf(list));
}

TEST(kestPropertyValuesArray, FindsByNameWithoutCase)
{
    kestPropertyValuesArray array;
    array.Add(std::make_unique<kestPropertyValueMap>("Material", QStringList{"Steel", "Brass"}));
    array.Add(std::make_unique<kestPropertyValueMap>("Finish", QStringList{"Matt"}, 4));
    // A map built without a data argument reports -1. The "Finish" map was given 4.
    EXPECT_EQ(array.Find("material")->GetData(), -1);
    EXPECT_EQ(array.Find("material")->GetValues(), (QStringList{"Steel", "Brass"}));
    EXPECT_EQ(array.Find("FINISH")->GetData(), 4);
    EXPECT_EQ(array.Find("Colour"), nullptr);
}
