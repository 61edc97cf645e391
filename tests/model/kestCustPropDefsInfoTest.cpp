/*
 * Checks custom property definitions. Entry tests cover name trimming with its reserved-kind
 * lookup, value validation against the required flag, the list types and the exempt reserved
 * names, and how type changes clear allowed values. List tests cover duplicate and blank name
 * checks, the stream round trip, copying and cursors. ValidateValue reports by throwing kestError
 * with a code and message, while the list's Validate returns an error object.
 */
#include "model/kestCustPropDefsInfo.h"

#include "model/kestCustPropReserved.h"
#include "model/kestStringSet.h"
#include "protocol/XMLStoreException.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

TEST(kestCustPropDefEntry, SetNameTrimsAndTakesTheReservedKind)
{
    // A name of only spaces is refused, returning false and keeping the old name. Other names are
    // trimmed and take their kind from the reserved table, 0 when not reserved; lower-case
    // description still gets kind 2.
    const struct
    {
        const char* text;
        bool accepted;
        const char* name;
        qint32 system;
    } cases[] = {
        {"  Author ", true, "Author", 1},
        {"description", true, "description", 2},
        {"Cost", true, "Cost", 0},
        {"   ", false, "Old", 0},
    };
    for (const auto& c : cases) {
        kestCustPropDefEntry entry;
        entry.SetName("Old");
        EXPECT_EQ(entry.SetName(c.text), c.accepted) << c.text;
        EXPECT_EQ(entry.GetName(), c.name) << c.text;
        EXPECT_EQ(entry.GetSystem(), c.system) << c.text;
    }
    EXPECT_EQ(GetCustPropReserved().GetCount(), 6);
    EXPECT_EQ(GetCustPropReserved().GetValue("NUMBER"), 2);
}

TEST(kestCustPropDefEntry, ValidateValueByRequiredFlagTypeAndExemption)
{
    kestCustPropDefEntry cost;
    cost.SetNameAndRequired("Cost", true);
    try {
        // A required entry with an empty value throws code 70 with a message naming the property.
        cost.ValidateValue("");
        ADD_FAILURE() << "empty required value accepted";
    } catch (const kestError& e) {
        EXPECT_EQ(e.GetErrorCode(), 70);
        EXPECT_EQ(e.GetErrorMessage(), "Property: Cost is required.");
    }
    EXPECT_NO_THROW(cost.ValidateValue("12"));

    kestCustPropDefEntry colour;
    colour.SetName("Colour");
    colour.SetType(kestCustPropDefEntry::kTypeEnforcedList);
    // AddAllowedValue returns false for a value already held.
    EXPECT_TRUE(colour.AddAllowedValue("Red"));
    EXPECT_TRUE(colour.AddAllowedValue("Green"));
    EXPECT_FALSE(colour.AddAllowedValue("Red"));
    EXPECT_TRUE(colour.AddAllowedValue("red")); // values compare with case
    kestCustPropDefEntry strict;
    strict = colour; // the copy rebuilds its own cache
    strict.SetType(kestCustPropDefEntry::kTypeEnforcedList);
    EXPECT_NO_THROW(strict.ValidateValue("Red"));
    try {
        // A value outside the list throws code 71, and the message ends in CR LF.
        strict.ValidateValue("Blue");
        ADD_FAILURE() << "value outside the list accepted";
    } catch (const kestError& e) {
        EXPECT_EQ(e.GetErrorCode(), 71);
        EXPECT_EQ(e.GetErrorMessage(), "The value Blue is invalid for property name: Colour\r\n");
    }
    // The open list kind offers values but takes any.
    kestCustPropDefEntry open;
    open.SetName("Finish");
    open.SetType(kestCustPropDefEntry::kTypeOpenList);
    open.AddAllowedValue("Matt");
    EXPECT_NO_THROW(open.ValidateValue("Gloss"));

    // Status (kind 1) is checked; Revision (kind 1) and Description (kind 2) never.
    for (const char* name : {"Status", "Revision", "Description"}) {
        kestCustPropDefEntry reserved;
        reserved.SetNameAndRequired(name, true);
        const bool exempt = QString(name) != "Status";
        EXPECT_EQ(reserved.IsValueCheckExempt(), exempt) << name;
        bool threw = false;
        try {
            reserved.ValidateValue("");
        } catch (const kestError&) {
            threw = true;
        }
        EXPECT_EQ(threw, !exempt) << name;
    }
}

TEST(kestCustPropDefEntry, TypeChangesDropAllowedValues)
{
    kestCustPropDefEntry entry;
    EXPECT_FALSE(entry.AddAllowedValue("x")); // type 0 keeps no values
    QStringList values;
    EXPECT_EQ(entry.GetAllowedValues(values), 0);

    entry.SetType(2);
    entry.AddAllowedValue("a");
    // Setting the same type again keeps the values; a different type drops them from both the list
    // and the set.
    entry.SetType(2);
    EXPECT_EQ(entry.GetAllowedValues(values), 1);
    entry.SetType(3);
    EXPECT_EQ(entry.GetAllowedValues(values), 0);
    EXPECT_FALSE(entry.GetAllowedValueSet()->Contains("a"));
}

TEST(kestCustPropDefsInfo, ValidateFindsBlankAndDuplicateNames)
{
    kestCustPropDefsInfo empty;
    // Validate's error code is 0 when the list passes; two names that are equal once trimmed and
    // lowered give 66.
    EXPECT_EQ(empty.Validate().GetErrorCode(), 0);

    kestCustPropDefsInfo duplicates;
    duplicates.AddEntry()->SetName("Part No");
    duplicates.AddEntry()->SetName("part no ");
    EXPECT_EQ(duplicates.Validate().GetErrorCode(), 66);

    // A blank name can only come from the wire: SetName refuses it.
    const QByteArray blank = Le32(2) + Wstr("author") + Le32(0) + Le32(0) + Le32(0) + WstrList({}) +
                             Wstr("  ") + Le32(0) + Le32(0) + Le32(0) + WstrList({});
    kestCustPropDefsInfo list;
    ASSERT_EQ(list.Read(*ReadingStoreOver(blank)), 1);
    EXPECT_EQ(list.Validate().GetErrorCode(), 65);
    // Entries before the failing one have their kind refreshed.
    EXPECT_EQ(list.FindByName("AUTHOR")->GetSystem(), 1);
}

// Two names are the same when their trimmed texts lowered are, whether they
// are plain ASCII, already lower case, or past ASCII.
TEST(kestCustPropDefsInfo, ValidateComparesTrimmedNamesLowered)
{
    const struct
    {
        QStringList names;
        int code;
    } cases[] = {
        {{"part no", "Other", "PART NO"}, 66},
        {{"Cost", "cost"}, 66},
        {{"Cost", "Costs", "Cos"}, 0},
        {{QString::fromUtf16(u"\u00c4rger"), QString::fromUtf16(u"\u00e4rger")}, 66},
        // The Kelvin sign lowers to a plain k; sharp s does not become ss.
        {{"k", QString::fromUtf16(u"\u212a")}, 66},
        {{QString::fromUtf16(u"Gr\u00f6\u00dfe"), QString::fromUtf16(u"GR\u00d6SSE")}, 0},
        {{QString(80, QChar(u'A')), QString(80, QChar(u'a'))}, 66},
    };
    for (const auto& c : cases) {
        kestCustPropDefsInfo list;
        for (const QString& name : c.names)
            list.AddEntry()->SetName(name);
        EXPECT_EQ(list.Validate().GetErrorCode(), c.code) << c.names.join('|').toStdString();
    }
    // Names read from the wire keep their spaces; the check trims them.
    const QByteArray spaced = Le32(2) + Wstr(" Cost") + Le32(0) + Le32(0) + Le32(0) + WstrList({}) +
                              Wstr("COST  ") + Le32(0) + Le32(0) + Le32(0) + WstrList({});
    kestCustPropDefsInfo read;
    ASSERT_EQ(read.Read(*ReadingStoreOver(spaced)), 1);
    EXPECT_EQ(read.Validate().GetErrorCode(), 66);
}

TEST(kestCustPropDefsInfo, PositionalFormRoundTripsInListOrder)
{
    kestCustPropDefsInfo list;
    kestCustPropDefEntry* size = list.AddEntry();
    size->SetNameAndRequired("Size", true);
    size->SetType(2);
    size->AddAllowedValue("S");
    size->AddAllowedValue("M");
    list.AddEntry()->SetName("Author");

    // Each entry writes its name, reserved kind, required flag, type and allowed values. Size
    // writes 0, 1, 2, and Author writes kind 1 from the reserved table.
    const QByteArray expected = Le32(2) + Wstr("Size") + Le32(0) + Le32(1) + Le32(2) + WstrList({"S", "M"}) +
                                Wstr("Author") + Le32(1) + Le32(0) + Le32(0) + WstrList({});
    EXPECT_EQ(WrittenBytes(list), expected);

    kestCustPropDefsInfo read;
    read.AddEntry()->SetName("stale");
    // Read replaces the stale entry, and the read Size entry accepts M.
    ASSERT_EQ(read.Read(*ReadingStoreOver(expected)), 1);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.FindByName("stale"), nullptr);
    EXPECT_NO_THROW(read.FindByName("size")->ValidateValue("M"));
    EXPECT_TRUE(read.HasUserDefinitions());

    // A count beyond the bytes left is refused before entries are made.
    try {
        read.Read(*ReadingStoreOver(Le32(1000000) + expected.mid(4)));
        ADD_FAILURE() << "count beyond the block accepted";
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    }
}

TEST(kestCustPropDefsInfo, CursorsCopiesAndRemoval)
{
    kestCustPropDefsInfo list;
    for (const char* name : {"A", "B", "C"})
        list.AddEntry()->SetName(name);

    kestCustPropDefsInfo copy(list);
    list.FindByName("a")->SetName("Changed");
    EXPECT_NE(copy.FindByName("A"), nullptr); // a deep copy

    // Removing an entry already handed out keeps the list's own walk on course.
    list.ResetIterator();
    EXPECT_EQ(list.GetNext()->GetName(), "Changed");
    // A Cursor is a position the caller owns. ResetIterator(&mine) starts it at the first entry
    // while the list's own cursor sits after Changed.
    kestCustPropDefsInfo::Cursor mine = 0;
    list.ResetIterator(&mine);
    // Removing the entry that both cursors point at moves both of them on to B; a second removal
    // finds nothing and returns false.
    EXPECT_TRUE(list.RemoveByName("changed"));
    EXPECT_FALSE(list.RemoveByName("changed"));
    EXPECT_EQ(list.GetNext()->GetName(), "B");
    EXPECT_EQ(list.GetNext(&mine)->GetName(), "B");
    EXPECT_EQ(list.GetNext()->GetName(), "C");
    EXPECT_EQ(list.GetNext(), nullptr);
}
