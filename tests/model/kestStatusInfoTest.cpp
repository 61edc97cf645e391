/*
 * Tests kestStatusInfo, a workflow of statuses. Its header holds an Active value that also carries
 * two further bits, five flags, a specific-user text and a status count. Each kestStatusItem holds
 * a name and rules of kinds 1 to 7, each written as its kind then its values. The cases cover the
 * byte-exact round trip, the flag text in its several versions, finding, adding and removing items
 * and rules, deep copies, refusal of counts and rule kinds the stream cannot hold, and statuses
 * read, changed or shared between workflows, including after their store is gone.
 */
#include "model/kestStatusInfo.h"

#include "protocol/XMLStore.h"
#include "support/WireBytes.h"
#include "support/StreamFailure.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

namespace {

// The header of a workflow: "Active", the five flags, "SpecificUser", "Count".
QByteArray header(qint32 active, const QList<qint32>& flags, const QString& user, qint32 count)
{
    QByteArray bytes = Le32(active);
    for (qint32 flag : flags)
        bytes += Le32(flag);
    return bytes + Wstr(user) + Le32(count);
}

// One status carrying one rule of every kind.
void fillEveryKind(kestStatusInfo& info)
{
    info.m_Active = true;
    info.m_ActiveBit1 = false;
    info.m_ActiveBit2 = true;
    info.m_SpecificUserChange = true;
    info.SetSpecificUser("lead");
    kestStatusItem* item = info.AddItem();
    item->SetValue("Released");
    item->AddRuleCheckInRevRestriction()->SetAllow(2, true);
    item->AddRuleMoveToProject()->SetProject("Archive");
    item->AddRuleChangeOwner()->SetOwner("keeper");
    item->AddRuleCheckInChangeStatus()->SetBehavior(5, "Done");
    kestStatusRuleAccessControl* access = item->AddRuleAccessControl();
    access->SetWriteRestriction(true);
    access->SetWriteExceptions({"admins"});
    item->AddRuleChangeFromSubsequentItem()->SetAllowed(false);
    item->AddRuleChangeOtherRevsStatus()->SetBehavior(0, "");
}

} // namespace

TEST(kestStatusInfo, DefaultRecordBytesAndFlagText)
{
    const kestStatusInfo info;
    // A default record writes Active 0, flags 0,1,1,0,0, an empty user and no statuses. Its flag
    // text is pinned whole.
    EXPECT_EQ(WrittenBytes(info), header(0, {0, 1, 1, 0, 0}, "", 0));
    EXPECT_EQ(info.GetFlagText(), "31100010");
}

TEST(kestStatusInfo, WorkflowWithEveryRuleKindWritesReadsAndWritesTheSameBytes)
{
    kestStatusInfo info;
    fillEveryKind(info);
    // Active with ActiveBit2 set and ActiveBit1 clear writes 5. Since all three write 7 in the
    // next test, ActiveBit1 adds 2. The fifth flag is 1 here because m_SpecificUserChange is set,
    // against 0 in the default.
    const QByteArray expected = header(5, {0, 1, 1, 0, 1}, "lead", 1) + Wstr("Released") + Le32(7) //
                                + Le32(1) + Le32(0) + Le32(0) + Le32(1) + Le32(0)               //
                                + Le32(2) + Wstr("Archive")                                        //
                                + Le32(3) + Wstr("keeper")                                         //
                                + Le32(4) + Le32(5) + Wstr("Done")                               //
                                + Le32(5) + Le32(0) + Le32(1) + Le32(0) + Le32(1) +
                                Wstr("admins")     //
                                + Le32(6) + Le32(0) //
                                + Le32(7) + Le32(0) + Wstr("");
    const QByteArray bytes = WrittenBytes(info);
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    kestStatusInfo back;
    auto store = ReadingStoreOver(bytes);
    EXPECT_EQ(back.Read(*store), 1);
    EXPECT_EQ(WrittenBytes(back), bytes);

    // FindItem ignores case, so "RELEASED" finds "Released".
    kestStatusItem* item = back.FindItem("RELEASED");
    ASSERT_NE(item, nullptr);
    for (int kind = 1; kind <= 7; ++kind)
        EXPECT_EQ(item->FindRule(kind)->GetType(), kind);
    EXPECT_EQ(static_cast<kestStatusRuleCheckInChangeStatus*>(item->FindRule(4))->GetStatus(), "Done");
    EXPECT_TRUE(back.m_ActiveBit2);
    EXPECT_FALSE(back.m_ActiveBit1);
}

TEST(kestStatusInfo, ActiveValueCarriesTwoFurtherBits)
{
    kestStatusInfo info;
    auto store = ReadingStoreOver(header(6, {0, 0, 0, 0, 0}, "", 0));
    info.Read(*store);
    EXPECT_TRUE(info.m_Active);
    EXPECT_TRUE(info.m_ActiveBit1);
    EXPECT_TRUE(info.m_ActiveBit2);
    // A read of 6 sets Active and both bits, and writing them gives 7.
    EXPECT_EQ(WrittenBytes(info).left(4), Le32(7));

    // Without Active the bits are not written, so they read back clear.
    info.m_Active = false;
    kestStatusInfo back;
    auto again = ReadingStoreOver(WrittenBytes(info));
    back.Read(*again);
    EXPECT_FALSE(back.m_Active);
    EXPECT_FALSE(back.m_ActiveBit1);
    EXPECT_FALSE(back.m_ActiveBit2);
}

TEST(kestStatusInfo, ParsesEveryVersionOfTheFlagText)
{
    {
        kestStatusInfo info;
        info.SetSpecificUser("old");
        // The first character selects the version. This four-character text sets OwnerChange and
        // SpecificUserChange, clears AdminChange and also clears the earlier specific user.
        EXPECT_TRUE(info.ParseFlagText("0101"));
        EXPECT_TRUE(info.m_OwnerChange);
        EXPECT_FALSE(info.m_AdminChange);
        EXPECT_TRUE(info.m_SpecificUserChange);
        EXPECT_EQ(info.GetSpecificUser(), "");
    }
    {
        kestStatusInfo info;
        info.m_ActiveBit1 = false;
        EXPECT_TRUE(info.ParseFlagText("211111carol"));
        EXPECT_TRUE(info.m_SecurityEnabled && info.m_SpecificUserChange && info.m_OnlyAdminsChangePrevRevs);
        EXPECT_EQ(info.GetSpecificUser(), "carol");
        EXPECT_FALSE(info.m_ActiveBit1); // version 2 does not carry it
        // A flag character other than "1" clears its flag.
        EXPECT_TRUE(info.ParseFlagText("11200"));
        EXPECT_FALSE(info.m_SecurityEnabled);
        EXPECT_EQ(info.GetSpecificUser(), "carol"); // kept while the user flag is clear
    }
    // Each refused text returns false and leaves the flags and the user exactly as they were, so a
    // failed parse changes nothing.
    for (const char* refused : {"1111", "4111", "311", "", "x1111111"}) {
        kestStatusInfo info;
        info.SetSpecificUser("kept");
        const QString before = info.GetFlagText();
        EXPECT_FALSE(info.ParseFlagText(refused)) << refused;
        EXPECT_EQ(info.GetFlagText(), before);
        EXPECT_EQ(info.GetSpecificUser(), "kept");
    }
    kestStatusInfo source;
    fillEveryKind(source);
    kestStatusInfo parsed;
    EXPECT_TRUE(parsed.ParseFlagText(source.GetFlagText()));
    // The filled record's flag text parses back to itself, with the user "lead" appended after the
    // flags.
    EXPECT_EQ(parsed.GetFlagText(), "31101001lead");
}

TEST(kestStatusInfo, ItemsAndRulesAreFoundAddedAndRemoved)
{
    kestStatusInfo info;
    kestStatusItem* first = info.AddItem();
    first->SetValue("In Work");
    kestStatusItem* second = info.AddItem();
    EXPECT_EQ(info.FindItem("in work"), first);
    EXPECT_EQ(info.FindItem("Released"), nullptr);

    // Kind 8 is unknown, so AddRule returns null and adds nothing.
    EXPECT_EQ(first->AddRule(8), nullptr);
    EXPECT_EQ(first->GetRuleCount(), 0);
    kestStatusRule* owner = first->AddRule(3);
    kestStatusRule* other = second->AddRuleChangeOwner();
    // A rule owned by another item, or null, is refused by RemoveRule and stays where it is.
    EXPECT_FALSE(first->RemoveRule(other));
    EXPECT_FALSE(first->RemoveRule(nullptr));
    EXPECT_EQ(second->FindRule(3), other);
    EXPECT_TRUE(first->RemoveRule(owner));
    EXPECT_EQ(first->FindRule(3), nullptr);

    info.ResetIterator();
    // The cursor returns items in the order they were added.
    EXPECT_EQ(info.GetNext(), first);
    EXPECT_EQ(info.GetNext(), second);
    EXPECT_EQ(info.GetNext(), nullptr);
}

TEST(kestStatusInfo, CopyOwnsItsItemsAndRules)
{
    auto source = std::make_unique<kestStatusInfo>();
    fillEveryKind(*source);
    const QByteArray bytes = WrittenBytes(*source);
    kestStatusInfo copy;
    copy.AddItem()->SetValue("replaced");
    EXPECT_FALSE(copy.CopyFrom(nullptr));
    EXPECT_TRUE(copy.CopyFrom(source.get()));
    source.reset();
    EXPECT_EQ(WrittenBytes(copy), bytes);

    // Copying a record onto itself must leave its bytes unchanged.
    EXPECT_TRUE(copy.CopyFrom(&copy));
    EXPECT_EQ(WrittenBytes(copy), bytes);
}

TEST(kestStatusInfo, EmptyOrNegativeCountsReadAsNoEntries)
{
    kestStatusInfo info;
    info.AddItem();
    // A count of -1 reads as no statuses and still drops the item added before.
    auto store = ReadingStoreOver(header(0, {0, 0, 0, 0, 0}, "", -1));
    EXPECT_EQ(info.Read(*store), 1);
    EXPECT_EQ(info.GetItemCount(), 0);

    kestStatusItem item;
    item.AddRuleChangeOwner();
    // The item read replaces the earlier owner rule, leaving the name and no rules.
    auto itemStore = ReadingStoreOver(Wstr("Empty") + Le32(0));
    item.Read(*itemStore);
    EXPECT_EQ(item.GetRuleCount(), 0);
    EXPECT_EQ(item.GetValue(), "Empty");
}

// A rule kind this side does not know cannot be stepped over: its values
// would be read as the next rule's. The read stops there, and what is left
// writes a count that matches its rules.
TEST(kestStatusInfo, UnknownRuleTypeFailsTheRead)
{
    // Three rules are announced: kind 6, then the unknown kind 9, then an owner rule behind it
    // that must not be reached.
    const QByteArray bytes = header(1, {0, 0, 0, 0, 0}, "", 1) + Wstr("S") + Le32(3) //
                             + Le32(6) + Le32(1)                                        //
                             + Le32(9) + Le32(2) + Wstr("looks like a rule")       //
                             + Le32(3) + Wstr("owner");
    kestStatusInfo info;
    auto store = ReadingStoreOver(bytes);
    EXPECT_FALSE(ThrownStreamMessage([&] { info.Read(*store); }).isEmpty());
    info.ResetIterator();
    kestStatusItem* item = info.GetNext();
    ASSERT_NE(item, nullptr);
    // Only the kind 6 rule read before the unknown kind stays.
    EXPECT_EQ(item->GetRuleCount(), 1);

    const QByteArray again = WrittenBytes(info);
    // The count written is 1, matching the single rule kept, so the result reads back cleanly.
    EXPECT_EQ(again, header(1, {0, 0, 0, 0, 0}, "", 1) + Wstr("S") + Le32(1) + Le32(6) + Le32(1));
    kestStatusInfo back;
    auto backStore = ReadingStoreOver(again);
    EXPECT_EQ(back.Read(*backStore), 1);
}

TEST(kestStatusInfo, CountsBeyondTheStreamAreRefusedBeforeAllocating)
{
    // The cases are a huge status count, a huge rule count, a second status that is missing and a
    // header cut after three flags. Each must throw with a message.
    const QByteArray cases[] = {
        header(0, {0, 0, 0, 0, 0}, "", 0x7fffffff),
        header(0, {0, 0, 0, 0, 0}, "", 1) + Wstr("S") + Le32(0x40000000),
        header(0, {0, 0, 0, 0, 0}, "", 2) + Wstr("S") + Le32(0), // second status missing
        header(0, {0, 0, 0}, "", 0),                                    // short header
    };
    for (const QByteArray& bytes : cases) {
        kestStatusInfo info;
        auto store = ReadingStoreOver(bytes);
        EXPECT_FALSE(ThrownStreamMessage([&] { info.Read(*store); }).isEmpty()) << bytes.toHex().constData();
    }
}

TEST(kestStatusInfo, WrongModeDoesNothing)
{
    kestStatusInfo info;
    // Read on a writing store and Write on a reading store each return 0, and the writing store
    // stays empty.
    XMLStore writing(XMLStore::modeWrite);
    EXPECT_EQ(info.Read(writing), 0);
    auto reading = ReadingStoreOver(QByteArray());
    EXPECT_EQ(info.Write(*reading), 0);
    kestStatusItem item;
    EXPECT_EQ(item.Read(writing), 0);
    EXPECT_EQ(item.Write(*reading), 0);
    EXPECT_TRUE(writing.GetBytes().isEmpty());
}

namespace {

// A workflow of one status: the name, then the rules' bytes.
QByteArray oneStatus(const QByteArray& name, qint32 ruleCount, const QByteArray& rules)
{
    // The header is fixed to Active 1, the default flags, no user and one status, so each case
    // differs only in the status bytes.
    return header(1, {0, 1, 1, 0, 0}, "", 1) + name + Le32(ruleCount) + rules;
}

QByteArray narrow(const QByteArray& text)
{
    // A text marked 0, followed by its byte count and the raw bytes, unlike Wstr's form.
    return Le32(0) + Le32(qint32(text.size())) + text;
}

} // namespace

// A status read is written back as its values say, also where the vault's
// bytes said it otherwise: a flag other than 0 or 1, a narrow or otherwise
// marked text, a text holding a NUL, an odd byte count, a negative list count.
TEST(kestStatusInfo, AStatusReadIsWrittenAsItsValuesSay)
{
    // One rule of kind 1 with the values 0,1,0,0.
    const QByteArray allow = Le32(1) + Le32(0) + Le32(1) + Le32(0) + Le32(0);
    // One rule of kind 5 whose list holds "admins", with a final 0.
    const QByteArray access = Le32(5) + Le32(1) + Le32(0) + Le32(1) + Wstr("admins") + Le32(0);
    const struct
    {
        const char* what;
        QByteArray read;
        QByteArray written;
    } cases[] = {
        {"as written", oneStatus(Wstr("Done"), 1, allow), oneStatus(Wstr("Done"), 1, allow)},
        {"flag of 2", oneStatus(Wstr("Done"), 1, Le32(1) + Le32(0) + Le32(2) + Le32(0) + Le32(0)),
         oneStatus(Wstr("Done"), 1, allow)},
        {"subsequent flag of -1", oneStatus(Wstr("Done"), 1, Le32(6) + Le32(-1)),
         oneStatus(Wstr("Done"), 1, Le32(6) + Le32(1))},
        {"access flag of 7",
         oneStatus(Wstr("Done"), 1, Le32(5) + Le32(7) + Le32(0) + Le32(1) + Wstr("admins") + Le32(0)),
         oneStatus(Wstr("Done"), 1, access)},
        {"negative list count",
         oneStatus(Wstr("Done"), 1, Le32(5) + Le32(1) + Le32(0) + Le32(1) + Wstr("admins") + Le32(-3)),
         oneStatus(Wstr("Done"), 1, access)},
        {"narrow name", oneStatus(narrow("Done"), 1, allow), oneStatus(Wstr("Done"), 1, allow)},
        {"narrow empty name", oneStatus(narrow(""), 1, allow), oneStatus(Wstr(""), 1, allow)},
        {"name marked 2", oneStatus(Le32(2) + Wstr("Done").mid(4), 1, allow), oneStatus(Wstr("Done"), 1, allow)},
        {"name holding a NUL", oneStatus(Wstr(QString::fromUtf16(u"Do\0ne", 5)), 1, allow),
         oneStatus(Wstr("Do"), 1, allow)},
        {"odd byte count", oneStatus(Le32(1) + Le32(9) + Wstr("Done").mid(8) + "x", 1, allow),
         oneStatus(Wstr("Done"), 1, allow)},
        {"negative rule count", oneStatus(Wstr("Done"), -2, QByteArray()), oneStatus(Wstr("Done"), 0, QByteArray())},
        {"project holding a NUL", oneStatus(Wstr("Done"), 1, Le32(2) + Wstr(QString::fromUtf16(u"Arc\0hive", 8))),
         oneStatus(Wstr("Done"), 1, Le32(2) + Wstr("Arc"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kestStatusInfo info;
        auto store = ReadingStoreOver(c.read);
        ASSERT_EQ(info.Read(*store), 1);
        // The read must not run past the bytes given, even for the odd-byte case.
        ASSERT_FALSE(store->ReadPastEnd());
        EXPECT_EQ(WrittenBytes(info).toHex(), c.written.toHex());
        // The status alone, and shared into another workflow, the same.
        kestStatusItem item;
        // Skipping the fixed header gives the status bytes alone, which an item read by itself
        // must write back the same way.
        auto itemStore = ReadingStoreOver(c.read.mid(header(1, {0, 1, 1, 0, 0}, "", 1).size()));
        item.Read(*itemStore);
        EXPECT_EQ(WrittenBytes(item).toHex(), c.written.mid(header(1, {0, 1, 1, 0, 0}, "", 1).size()).toHex());
        kestStatusInfo shared;
        shared.m_Active = true;
        shared.m_ActiveBit1 = false;
        // The same status, shared into a workflow whose header matches oneStatus, writes the whole
        // expected record.
        shared.AddSharedItem(info.GetSharedItem(0));
        EXPECT_EQ(WrittenBytes(shared).toHex(), c.written.toHex());
    }
}

// A status changed after the read, by whichever way, is written with the
// change, exactly as the same status built value by value.
TEST(kestStatusInfo, AStatusChangedAfterTheReadIsWrittenWithTheChange)
{
    using Change = std::function<void(kestStatusItem&)>;
    const struct
    {
        const char* what;
        Change change;
    } cases[] = {
        {"renamed", [](kestStatusItem& item) { item.SetValue("Approved"); }},
        {"rule found and changed",
         [](kestStatusItem& item) { static_cast<kestStatusRuleMoveToProject*>(item.FindRule(2))->SetProject("Old"); }},
        {"rule stepped to and changed",
         [](kestStatusItem& item) {
             item.ResetIterator();
             static_cast<kestStatusRuleCheckInRevRestriction*>(item.GetNext())->SetAllow(0, true);
         }},
        {"rule added", [](kestStatusItem& item) { item.AddRuleChangeOwner()->SetOwner("second"); }},
        {"rule of a kind added", [](kestStatusItem& item) { item.AddRule(6); }},
        {"rule removed", [](kestStatusItem& item) { item.RemoveRule(item.FindRule(3)); }},
        {"rules cleared", [](kestStatusItem& item) { item.RemoveAll(); }},
        {"copied over", [](kestStatusItem& item) {
             kestStatusItem other;
             other.SetValue("Other");
             other.AddRuleChangeFromSubsequentItem();
             item.CopyFrom(&other);
         }},
    };
    kestStatusInfo built;
    fillEveryKind(built);
    const QByteArray bytes = WrittenBytes(built);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kestStatusInfo expected;
        fillEveryKind(expected);
        // The expected record is built value by value and then changed the same way as the read
        // one.
        c.change(*expected.GetSharedItem(0));

        kestStatusInfo read;
        {
            auto store = ReadingStoreOver(bytes);
            ASSERT_EQ(read.Read(*store), 1);
        }
        // Before the change, the read record writes exactly the built bytes.
        ASSERT_EQ(WrittenBytes(read), bytes);
        c.change(*read.GetSharedItem(0));
        // After the change, the read record must write the same bytes as the changed built record.
        EXPECT_EQ(WrittenBytes(read).toHex(), WrittenBytes(expected).toHex());
    }
}

// The statuses read keep what they need of the block they came in: the
// store gone, they, a copy of them and a workflow copied from them still
// write the bytes read.
TEST(kestStatusInfo, StatusesReadOutliveTheirStore)
{
    kestStatusInfo built;
    fillEveryKind(built);
    built.AddItem()->SetValue("Second");
    const QByteArray bytes = WrittenBytes(built);

    auto read = std::make_unique<kestStatusInfo>();
    auto store = ReadingStoreOver(bytes);
    ASSERT_EQ(read->Read(*store), 1);
    // The store is freed before writing, so the read statuses cannot depend on it.
    store.reset();
    EXPECT_EQ(WrittenBytes(*read), bytes);

    kestStatusItem copy;
    copy.CopyFrom(read->GetSharedItem(0).get());
    kestStatusInfo copied;
    copied.CopyFrom(read.get());
    // Freeing the read workflow leaves both the workflow copied from it and the item copied from
    // it intact.
    read.reset();
    EXPECT_EQ(WrittenBytes(copied), bytes);
    kestStatusItem expected;
    expected.CopyFrom(built.GetSharedItem(0).get());
    // The item copied from the read status writes the same bytes as a copy of the built status.
    EXPECT_EQ(WrittenBytes(copy), WrittenBytes(expected));
}
