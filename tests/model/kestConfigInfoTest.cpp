/*
 * Checks configuration entries, their optional item lists and property info, and the item and
 * configuration lists that hold them. The tests cover which optional lists a configuration writes
 * and reads, and how an item's quantity and state come from its configurations. They also cover
 * how removal, sorting and walks over items reorder the lists and set their modified flags. Stream
 * bytes are built with Str and I32 from PositionalBytes.
 */
#include "model/kestConfigInfo.h"
#include "model/kestItemInfo.h"
#include "model/kestPropertyInfo.h"
#include "support/StreamFixture.h"

#include "PositionalBytes.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Head of one configuration's bytes: the name, two empty strings, the quantity and the state.
QByteArray configHead(const QString& name, qint32 quantity, qint32 state)
{
    return Str(name) + Str("") + Str("") + I32(quantity) + I32(state);
}

// Restarts the list's own iterator and collects names in list order.
QStringList configNames(kestConfigInfo& list)
{
    QStringList names;
    list.ResetIterator();
    while (const kestConfigEntry* e = list.GetNext())
        names << e->GetName();
    return names;
}

// Callback for ForEachItem; user points at the QStringList that collects the item names.
void countItem(kestItemEntry* item, void* user)
{
    static_cast<QStringList*>(user)->append(item->GetName());
}

} // namespace

TEST(kestConfigEntry, AbsentAndEmptyListsStayApartInTheStream)
{
    kestConfigEntry written("Default", "", "", 2, 1);
    written.GetPropertyInfo(true)->AddEntry()->SetLabelValue("Mass", "3");
    const QByteArray onlyProperties = WrittenBytes(written);
    // Six zero words precede the property info, which carries 1, 1 and then one label and value.
    // In the bytes below, a present where-used list adds a word, so it writes 1 followed by its
    // count of 0.
    EXPECT_EQ(onlyProperties, configHead("Default", 2, 1) + I32(0) + I32(0) + I32(0) + I32(0) + I32(0) +
                                  I32(0) + I32(1) + I32(1) + Str("Mass") + Str("3"));

    // An empty where-used list is present: flag 1, count 0.
    written.GetWhereUsedList(true);
    const QByteArray withEmpty = WrittenBytes(written);
    EXPECT_EQ(withEmpty, configHead("Default", 2, 1) + I32(0) + I32(0) + I32(1) + I32(0) + I32(0) + I32(0) +
                             I32(0) + I32(1) + I32(1) + Str("Mass") + Str("3"));

    kestConfigEntry read;
    ASSERT_EQ(read.Read(*ReadingStoreOver(onlyProperties)), 1);
    // Lists absent on the wire stay nullptr when fetched without creating. The property lookup
    // ignores case, and the property info's parent query is the entry that read it.
    for (int type = 1; type <= 4; ++type)
        EXPECT_EQ(read.GetItemList(type, false), nullptr) << type;
    EXPECT_EQ(read.GetAttachmentsList(false), nullptr);
    EXPECT_EQ(read.GetPropertyInfo(false)->GetValue("mass"), "3");
    EXPECT_EQ(read.GetPropertyInfo(false)->GetParentQuery(), &read);

    ASSERT_EQ(read.Read(*ReadingStoreOver(withEmpty)), 1);
    ASSERT_NE(read.GetWhereUsedList(false), nullptr);
    EXPECT_EQ(read.GetWhereUsedList(false)->GetCount(), 0);
    EXPECT_EQ(read.GetExtRefList(false), nullptr);
    // The empty where-used list survives the read and writes back the same bytes.
    EXPECT_EQ(WrittenBytes(read), withEmpty);

    // A flag of 0 leaves the list that was there.
    ASSERT_EQ(read.Read(*ReadingStoreOver(onlyProperties)), 1);
    EXPECT_NE(read.GetWhereUsedList(false), nullptr);
}

TEST(kestConfigEntry, AttachmentsTakeOverTheWhereUsedSide)
{
    kestConfigEntry entry;
    entry.GetRefList(true)->AddEntry()->SetName("ref");
    entry.GetWhereUsedList(true);
    // Once an attachment where-used list exists, GetWhereUsedList returns it and the ref list
    // reads as absent through both getters. Asking with create true still returns the earlier ref
    // list with its entry.
    kestItemInfo* attachedTo = entry.GetAttachmentWhereUsedList(true);
    attachedTo->AddEntry()->SetName("host");

    EXPECT_EQ(entry.GetWhereUsedList(false), attachedTo);
    EXPECT_EQ(entry.GetRefList(false), nullptr);
    EXPECT_EQ(entry.GetItemList(kestConfigEntry::listRef, false), nullptr);
    EXPECT_EQ(entry.GetRefList(true)->GetNext()->GetName(), "ref");

    // Item list types outside 1 to 4 give nullptr even when asked to create.
    EXPECT_EQ(entry.GetItemList(5, true), nullptr);
    EXPECT_EQ(entry.GetItemList(0, true), nullptr);
    EXPECT_EQ(entry.GetExtRefList(false), nullptr);
}

TEST(kestItemEntry, QuantityAndStateFromItsConfigurations)
{
    struct Case
    {
        QList<qint32> values;
        qint32 quantity;
        qint32 state; // the same values taken as configuration states
    };
    // Quantity is the sum of the configuration quantities, or 1 when that sum is 0, as with {} and
    // {0, 0}. State is the smallest configuration state, so {3, 1, 2} gives a quantity of 6 and a
    // state of 1.
    const Case cases[] = {
        {{}, 1, 0}, {{0, 0}, 1, 0}, {{2, 3}, 5, 2}, {{3, 2, 3}, 8, 2}, {{3, 1, 2}, 6, 1}, {{3, 3}, 6, 3},
    };
    for (const Case& c : cases) {
        kestItemEntry item;
        for (qint32 v : c.values)
            item.GetConfigInfo()->AddEntry()->SetValues("c", "", "", v, v);
        EXPECT_EQ(item.GetQuantity(), c.quantity) << c.values.size();
        EXPECT_EQ(item.GetState(), c.state) << c.values.size();
    }

    // A stored state is returned without a scan.
    kestItemEntry item;
    item.GetConfigInfo()->AddEntry()->SetValues("c", "", "", 1, 1);
    // SetState returns 0 here, and the stored 3 wins over the one configuration's state of 1.
    EXPECT_EQ(item.SetState(3), 0);
    EXPECT_EQ(item.GetState(), 3);
}

TEST(kestConfigInfo, RemovingSortingAndWalkingItems)
{
    // The default locale is set for this test and put back to C at the end so later tests are not
    // affected.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    kestConfigInfo list;
    for (const char* name : {"beta", "Alpha", "gamma"})
        list.AddEntry()->SetName(name);

    // For a missing name, RemoveEntry returns 0 when its second argument is true and 1 when it is
    // false; neither call marks the list modified.
    EXPECT_EQ(list.RemoveEntry("delta", true), 0);
    EXPECT_EQ(list.RemoveEntry("delta", false), 1);
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(list.GetCount(), 3);
    list.Sort();
    EXPECT_EQ(configNames(list), (QStringList{"Alpha", "beta", "gamma"}));
    // Removal matches the name without case and marks the list modified.
    EXPECT_EQ(list.RemoveEntry("BETA", true), 1);
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(configNames(list), (QStringList{"Alpha", "gamma"}));

    EXPECT_EQ(list.HasItems(kestConfigEntry::listRef), 0);
    list.FindEntry("gamma")->GetRefList(true)->AddEntry()->SetName("bolt");
    list.FindEntry("alpha")->GetRefList(true)->AddEntry()->SetName("nut");
    EXPECT_EQ(list.HasItems(kestConfigEntry::listRef), 1);
    EXPECT_EQ(list.HasItems(kestConfigEntry::listExtRef), 0);
    QStringList seen;
    // ForEachItem visits configurations in list order, alpha then gamma, so nut comes before bolt
    // even though bolt was added first.
    list.ForEachItem(countItem, kestConfigEntry::listRef, &seen);
    EXPECT_EQ(seen, (QStringList{"nut", "bolt"}));
    QLocale::setDefault(QLocale::c());
}

TEST(kestItemInfo, RemoveAddAndModifiedFlags)
{
    kestItemInfo list;
    for (const char* name : {"a", "b", "c"})
        list.AddEntry()->SetName(name);
    // SetModified(false, true) clears the flag so that the removal below is what sets it again.
    list.SetModified(false, true);
    EXPECT_FALSE(list.IsModified());

    EXPECT_EQ(list.RemoveEntry("x"), 0);
    EXPECT_EQ(list.RemoveEntry("B"), 1);
    EXPECT_EQ(list.GetNext()->GetName(), "c");
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_TRUE(list.IsModified());

    kestItemInfo items;
    // AddItem merges by name without case. The second call updates the rev and the library flag on
    // the same entry, and because M6 and m6 also match, it sets that configuration's quantity to 5
    // instead of adding a second configuration.
    EXPECT_EQ(items.AddItem("bolt", "A", "M6", 2, 0), 1);
    EXPECT_EQ(items.AddItem("BOLT", "B", "m6", 5, 1), 1);
    ASSERT_EQ(items.GetCount(), 1);
    kestItemEntry* bolt = items.FindEntry("bolt");
    EXPECT_EQ(bolt->GetRev(), "B");
    EXPECT_EQ(bolt->GetIsLibraryDoc(), 1);
    EXPECT_EQ(bolt->GetConfigInfo()->GetCount(), 1);
    EXPECT_EQ(bolt->GetConfigInfo()->FindEntry("M6")->GetQuantity(), 5);

    // A removal inside an item's configurations marks the item and its list.
    items.SetModified(false, true);
    EXPECT_FALSE(items.IsModified());
    bolt->GetConfigInfo()->RemoveEntry("M6", true);
    EXPECT_TRUE(items.IsModified());
    EXPECT_TRUE(bolt->IsModified());
}
