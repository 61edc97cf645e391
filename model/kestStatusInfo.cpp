/*
 * Keeps the workflow as an ordered list of shared status items, each owning its rules, and moves
 * it through the XML store. Reading a status notes where its bytes began in the store's shared
 * block; when no value in it was read in an altered form and the read stayed inside the block, the
 * item keeps a pointer to those bytes and Write copies them back unchanged. The methods that
 * change the name or the rule list, or hand out a rule to change, call changed() first, so Write
 * falls back to writing value by value. Both classes step through their lists with a cursor that
 * ResetIterator rewinds and GetNext advances.
 */
#include "model/kestStatusInfo.h"

#include "model/kestStreamHelpers.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

#include <algorithm>
#include <utility>

namespace {

// The least an entry takes in the stream: a rule its "Type"; a status its
// name's string head and its rule count.
constexpr qint64 kMinRuleBytes = 4;
constexpr qint64 kMinItemBytes = 12;

} // namespace

// ---- kestStatusItem ----

kestStatusItem::~kestStatusItem() = default;

// The caller may alter the returned rule, so the kept bytes are dropped even if nothing changes.
kestStatusRule* kestStatusItem::GetNext()
{
    if (m_cursor >= m_rules.size())
        return nullptr;
    changed();
    return m_rules[m_cursor++].get();
}

const kestStatusRule* kestStatusItem::FindRule(int type) const
{
    for (const auto& rule : m_rules) {
        if (rule->GetType() == type)
            return rule.get();
    }
    return nullptr;
}

kestStatusRule* kestStatusItem::FindRule(int type)
{
    changed();
    // The const overload does the search; changed() runs even when no rule matches.
    return const_cast<kestStatusRule*>(std::as_const(*this).FindRule(type));
}

template <class Rule> Rule* kestStatusItem::append(Rule* rule)
{
    // The list never holds an empty slot, so the count written always
    // matches the rules that follow it.
    if (rule) {
        // The item takes ownership here; callers keep only a borrowed pointer.
        m_rules.emplace_back(rule);
        changed();
    }
    return rule;
}

kestStatusRule* kestStatusItem::AddRule(int type)
{
    // An unknown kind gives null from Create, and append then adds nothing and returns that null.
    return append(kestStatusRuleFactory::Create(type));
}

kestStatusRuleCheckInRevRestriction* kestStatusItem::AddRuleCheckInRevRestriction()
{
    return append(new kestStatusRuleCheckInRevRestriction);
}

kestStatusRuleMoveToProject* kestStatusItem::AddRuleMoveToProject()
{
    return append(new kestStatusRuleMoveToProject);
}

kestStatusRuleChangeOwner* kestStatusItem::AddRuleChangeOwner()
{
    return append(new kestStatusRuleChangeOwner);
}

kestStatusRuleCheckInChangeStatus* kestStatusItem::AddRuleCheckInChangeStatus()
{
    return append(new kestStatusRuleCheckInChangeStatus);
}

kestStatusRuleAccessControl* kestStatusItem::AddRuleAccessControl()
{
    return append(new kestStatusRuleAccessControl);
}

kestStatusRuleChangeFromSubsequentItem* kestStatusItem::AddRuleChangeFromSubsequentItem()
{
    return append(new kestStatusRuleChangeFromSubsequentItem);
}

kestStatusRuleChangeOtherRevsStatus* kestStatusItem::AddRuleChangeOtherRevsStatus()
{
    return append(new kestStatusRuleChangeOtherRevsStatus);
}

bool kestStatusItem::RemoveRule(kestStatusRule* rule)
{
    if (!rule)
        return false;
    const auto found =
        std::find_if(m_rules.begin(), m_rules.end(), [rule](const auto& held) { return held.get() == rule; });
    if (found == m_rules.end())
        return false;
    // The index is taken before erase, which invalidates found.
    const auto index = std::size_t(found - m_rules.begin());
    m_rules.erase(found);
    changed();
    // The cursor keeps pointing at the same next rule: with the cursor at 3 and the rule at index
    // 1 removed, it becomes 2.
    if (m_cursor > index)
        --m_cursor;
    return true;
}

void kestStatusItem::RemoveAll()
{
    m_rules.clear();
    m_cursor = 0;
    changed();
}

bool kestStatusItem::CopyFrom(const kestStatusItem* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // Clears the rules and the kept bytes; the clones appended below drop them again, which is why
    // the bytes are copied only after the loop.
    RemoveAll();
    m_value = other->m_value;
    // Each rule is cloned, so the copy owns rules of its own.
    for (const auto& rule : other->m_rules)
        append(rule->Clone());
    // The same values write the same bytes.
    m_encoding = other->m_encoding;
    m_length = other->m_length;
    return true;
}

void kestStatusItem::writeValues(XMLStore& store) const
{
    store.WriteString("value", m_value);
    // The count comes from the list, which never holds a null, so it matches the rules written
    // below.
    store.WriteInt("Count", qint32(m_rules.size()));
    for (const auto& rule : m_rules)
        kestStatusRuleFactory::Write(store, rule.get());
}

int kestStatusItem::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    // A status is never empty: its name's head and its count at least.
    if (m_encoding)
        store.WriteEncoded(m_encoding.get(), m_length);
    else
        writeValues(store);
    return 1;
}

int kestStatusItem::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // The store's shared block lets the item keep the bytes it reads.
    return read(store, store.SharedBlock());
}

int kestStatusItem::read(XMLStore& store, const std::shared_ptr<const char>& block)
{
    if (!store.IsReading())
        return 0;
    // Old rules and kept bytes go first, so a read that throws leaves only the rules read before
    // the failure.
    RemoveAll();
    // Snapshots of position and altered-read count; comparing them after the loop tells whether
    // this status alone can be written back from its bytes.
    const qint64 start = store.Buffer().GetPosition();
    const qint64 altered = store.AlteredReads();
    m_value = store.ReadString("value");
    // As ReadBoundedCount, but a negative count, read as none, is written
    // back as 0.
    const qint32 countRead = store.ReadInt("Count");
    kestStreamLimits::RequireItems(store, countRead, kMinRuleBytes);
    // A negative count is marked as altered, so its bytes are not kept: writing the values would
    // give Count 0, not the number read (-5 becomes 0 rules).
    if (countRead < 0)
        store.CountAlteredRead();
    const qint32 count = std::max(countRead, 0);
    // The count is bounded by the bytes left, so the room is taken at once.
    m_rules.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        kestStatusRule* rule = kestStatusRuleFactory::Read(store);
        // The exception is thrown by pointer, so a handler must catch XMLStoreException*; rules
        // already appended stay in the item.
        if (!rule)
            throw new XMLStoreException(QStringLiteral("kestStatusItem::Read() : unknown rule type"));
        append(rule);
    }
    // The bytes read are kept only when the values write them again as
    // they are: no value of the status was read otherwise than it would be
    // written, and none was cut short by the block's end.
    if (block && !store.ReadPastEnd() && store.AlteredReads() == altered) {
        // The aliasing constructor shares ownership of the whole block while pointing at this
        // status's first byte, so the block lives as long as any item keeps bytes in it.
        m_encoding = std::shared_ptr<const char>(block, block.get() + start);
        // Length is the bytes this status consumed, its name, count and every rule.
        m_length = store.Buffer().GetPosition() - start;
    }
    return 1;
}

// ---- kestStatusInfo ----

kestStatusInfo::~kestStatusInfo() = default;

void kestStatusInfo::RemoveAll()
{
    m_items.clear();
    m_cursor = 0;
}

kestStatusItem* kestStatusInfo::AddItem()
{
    // Held by shared_ptr so GetSharedItem can hand the same item to another workflow.
    m_items.push_back(std::make_shared<kestStatusItem>());
    return m_items.back().get();
}

kestStatusItem* kestStatusInfo::GetNext()
{
    if (m_cursor >= m_items.size())
        return nullptr;
    return m_items[m_cursor++].get();
}

kestStatusItem* kestStatusInfo::FindItem(const QString& name) const
{
    for (const auto& item : m_items) {
        // Names are compared without regard to case, and the first match in list order wins.
        if (item->GetValue().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

bool kestStatusInfo::CopyFrom(const kestStatusInfo* other)
{
    if (!other)
        return false;
    // Copying onto itself would delete the very items it is about to copy.
    if (other == this)
        return true;
    RemoveAll();
    m_Active = other->m_Active;
    m_SecurityEnabled = other->m_SecurityEnabled;
    m_ActiveBit1 = other->m_ActiveBit1;
    m_OwnerChange = other->m_OwnerChange;
    m_ActiveBit2 = other->m_ActiveBit2;
    m_AdminChange = other->m_AdminChange;
    m_SpecificUserChange = other->m_SpecificUserChange;
    m_OnlyAdminsChangePrevRevs = other->m_OnlyAdminsChangePrevRevs;
    m_SpecificUser = other->m_SpecificUser;
    for (const auto& item : other->m_items)
        AddItem()->CopyFrom(item.get());
    return true;
}

QString kestStatusInfo::GetFlagText() const
{
    // Version digit 3, then seven digits in version 3's order, then the user only when the flag is
    // set: owner and admin change on, ActiveBit1 on, the rest off gives "31100010".
    QString text = QStringLiteral("3");
    for (bool flag : {m_OwnerChange, m_AdminChange, m_SecurityEnabled, m_SpecificUserChange,
                      m_OnlyAdminsChangePrevRevs, m_ActiveBit1, m_ActiveBit2})
        text += flag ? u'1' : u'0';
    if (m_SpecificUserChange)
        text += m_SpecificUser;
    return text;
}

bool kestStatusInfo::ParseFlagText(const QString& text)
{
    // The shortest valid text is version 0 with its three flags.
    if (text.size() < 4)
        return false;
    // Each version adds flags behind the ones the older versions carry.
    static bool kestStatusInfo::*const kPositions[4][7] = {
        {&kestStatusInfo::m_OwnerChange, &kestStatusInfo::m_AdminChange,
         &kestStatusInfo::m_SpecificUserChange},
        {&kestStatusInfo::m_OwnerChange, &kestStatusInfo::m_AdminChange, &kestStatusInfo::m_SecurityEnabled,
         &kestStatusInfo::m_SpecificUserChange},
        {&kestStatusInfo::m_OwnerChange, &kestStatusInfo::m_AdminChange, &kestStatusInfo::m_SecurityEnabled,
         &kestStatusInfo::m_SpecificUserChange, &kestStatusInfo::m_OnlyAdminsChangePrevRevs},
        {&kestStatusInfo::m_OwnerChange, &kestStatusInfo::m_AdminChange, &kestStatusInfo::m_SecurityEnabled,
         &kestStatusInfo::m_SpecificUserChange, &kestStatusInfo::m_OnlyAdminsChangePrevRevs,
         &kestStatusInfo::m_ActiveBit1, &kestStatusInfo::m_ActiveBit2},
    };
    static const int kFlagCount[4] = {3, 4, 5, 7};

    // A first character other than '0' to '3' falls outside the range and is rejected.
    const int version = text[0].unicode() - u'0';
    if (version < 0 || version > 3)
        return false;
    // For version 1 the four flags sit at indexes 1 to 4 and the user starts at index 5.
    const int userStart = 1 + kFlagCount[version];
    if (text.size() < userStart)
        return false;
    // Flags the version does not carry keep their values; any digit other than '1' reads as false.
    for (int i = 0; i < kFlagCount[version]; ++i)
        this->*kPositions[version][i] = text[1 + i] == u'1';
    // With the flag off, the old user is left as it was.
    if (m_SpecificUserChange)
        m_SpecificUser = text.mid(userStart);
    return true;
}

int kestStatusInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    // Active packs three bits, 1 for active and 2 and 4 for the two bits, and is 0 when inactive
    // whatever the bits hold: active with only ActiveBit2 writes 5.
    qint32 active = 0;
    if (m_Active)
        active = 1 | (m_ActiveBit1 ? 2 : 0) | (m_ActiveBit2 ? 4 : 0);
    store.WriteInt("Active", active);
    store.WriteInt("SecurityEnabled", m_SecurityEnabled ? 1 : 0);
    store.WriteInt("OwnerChange", m_OwnerChange ? 1 : 0);
    store.WriteInt("AdminChange", m_AdminChange ? 1 : 0);
    store.WriteInt("OnlyAdminsChangePrevRevs", m_OnlyAdminsChangePrevRevs ? 1 : 0);
    store.WriteInt("SpecificUserChange", m_SpecificUserChange ? 1 : 0);
    store.WriteString("SpecificUser", m_SpecificUser);
    store.WriteInt("Count", qint32(m_items.size()));
    for (const auto& item : m_items)
        item->Write(store);
    return 1;
}

int kestStatusInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    RemoveAll();
    const qint32 active = store.ReadInt("Active");
    m_Active = active != 0;
    m_ActiveBit1 = (active & 2) != 0;
    m_ActiveBit2 = (active & 4) != 0;
    m_SecurityEnabled = store.ReadInt("SecurityEnabled") != 0;
    m_OwnerChange = store.ReadInt("OwnerChange") != 0;
    m_AdminChange = store.ReadInt("AdminChange") != 0;
    m_OnlyAdminsChangePrevRevs = store.ReadInt("OnlyAdminsChangePrevRevs") != 0;
    m_SpecificUserChange = store.ReadInt("SpecificUserChange") != 0;
    m_SpecificUser = store.ReadString("SpecificUser");
    // The count is checked against the bytes left at kMinItemBytes per status before room is
    // reserved.
    const qint32 count = ReadBoundedCount(store, "Count", kMinItemBytes);
    m_items.reserve(size_t(count));
    // The shared block is fetched only when there is a status to read into it.
    const std::shared_ptr<const char> block = count > 0 ? store.SharedBlock() : nullptr;
    for (qint32 i = 0; i < count; ++i) {
        // Appended before it reads, so the statuses read before a failure stay.
        AddItem()->read(store, block);
    }
    return 1;
}
