#pragma once
// The vault's workflow: the status-change security flags and the ordered
// list of document statuses, each with its rules. It travels in the
// positional stream only; the flags also have a one-line flag text.

#include "model/kestStatusRule.h"
#include "protocol/XMLObj.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

class XMLStore;

class kestStatusItem : public XMLObj
{
public:
    kestStatusItem() = default;
    ~kestStatusItem() override;
    kestStatusItem(const kestStatusItem&) = delete;
    kestStatusItem& operator=(const kestStatusItem&) = delete;

    int SetValue(const QString& text)
    {
        m_value = text;
        changed();
        return 1;
    }
    QString GetValue() const { return m_value; }

    void ResetIterator() { m_cursor = 0; }
    // The next rule, to read or change.
    kestStatusRule* GetNext();
    int GetRuleCount() const { return int(m_rules.size()); }
    // The rule at that place in the item's order; null outside it.
    const kestStatusRule* GetRule(int index) const
    {
        return index >= 0 && index < GetRuleCount() ? m_rules[std::size_t(index)].get() : nullptr;
    }

    // The first rule of the kind, or null.
    const kestStatusRule* FindRule(int type) const;
    // The same, to change.
    kestStatusRule* FindRule(int type);
    // A default rule of the kind, appended; null and nothing appended for a
    // kind outside 1 to 7.
    kestStatusRule* AddRule(int type);
    kestStatusRuleCheckInRevRestriction* AddRuleCheckInRevRestriction();
    kestStatusRuleMoveToProject* AddRuleMoveToProject();
    kestStatusRuleChangeOwner* AddRuleChangeOwner();
    kestStatusRuleCheckInChangeStatus* AddRuleCheckInChangeStatus();
    kestStatusRuleAccessControl* AddRuleAccessControl();
    kestStatusRuleChangeFromSubsequentItem* AddRuleChangeFromSubsequentItem();
    kestStatusRuleChangeOtherRevsStatus* AddRuleChangeOtherRevsStatus();
    // Deletes a rule of this item; false for null or a rule held elsewhere.
    bool RemoveRule(kestStatusRule* rule);
    void RemoveAll();
    bool CopyFrom(const kestStatusItem* other);

    int Write(XMLStore& store) const override;
    // A rule of a kind this side does not know ends the read with the
    // stream's exception: its values cannot be told from what follows them.
    int Read(XMLStore& store) override;

private:
    friend class kestStatusInfo;

    template <class Rule> Rule* append(Rule* rule);
    // The name and the rules, value by value.
    void writeValues(XMLStore& store) const;
    // Read; the bytes read are kept in block, the block the store read,
    // when the values write them again as they came.
    int read(XMLStore& store, const std::shared_ptr<const char>& block);
    // Whatever may change the name or a rule drops the bytes read.
    void changed()
    {
        m_encoding.reset();
        m_length = 0;
    }

    QString m_value;
    std::size_t m_cursor = 0;
    std::vector<std::unique_ptr<kestStatusRule>> m_rules;
    // The status's m_length bytes as the stream brought them, in the block
    // they came in, kept while nothing changed and only when writing the
    // values gives exactly these bytes (a text cut at a NUL, a narrow text
    // or a flag other than 0 or 1 do not). A workflow saved with most
    // statuses unchanged then writes them a block each, not value by value
    // over objects spread through memory.
    std::shared_ptr<const char> m_encoding;
    qint64 m_length = 0;
};

class kestStatusInfo : public XMLObj
{
public:
    kestStatusInfo() = default;
    ~kestStatusInfo() override;
    kestStatusInfo(const kestStatusInfo&) = delete;
    kestStatusInfo& operator=(const kestStatusInfo&) = delete;

    void RemoveAll();
    kestStatusItem* AddItem();
    // A status held with another workflow: a workflow made again from one
    // read, with few statuses changed, keeps the others as they are rather
    // than copying their rules. Whoever shares an item leaves it unchanged.
    std::shared_ptr<kestStatusItem> GetSharedItem(int index) const
    {
        return index >= 0 && index < GetItemCount() ? m_items[std::size_t(index)] : nullptr;
    }
    void AddSharedItem(std::shared_ptr<kestStatusItem> item) { m_items.push_back(std::move(item)); }
    // Room for that many statuses, for a workflow made up item by item.
    void ReserveItems(int count) { m_items.reserve(std::size_t(std::max(count, 0))); }
    void ResetIterator() { m_cursor = 0; }
    kestStatusItem* GetNext();
    int GetItemCount() const { return int(m_items.size()); }
    // The first status whose name matches without regard to case, or null.
    kestStatusItem* FindItem(const QString& name) const;
    bool CopyFrom(const kestStatusInfo* other);

    QString GetSpecificUser() const { return m_SpecificUser; }
    void SetSpecificUser(const QString& user) { m_SpecificUser = user; }
    void SetSpecificUserChange(bool flag) { m_SpecificUserChange = flag; }
    void SetOnlyAdminsChangePrevRevs(bool flag) { m_OnlyAdminsChangePrevRevs = flag; }

    // Always the newest version of the flag text; the parser takes all four.
    QString GetFlagText() const;
    bool ParseFlagText(const QString& text);

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    bool m_Active = false;
    bool m_SecurityEnabled = false;
    bool m_ActiveBit1 = true;
    bool m_OwnerChange = true;
    bool m_ActiveBit2 = false;
    bool m_AdminChange = true;
    bool m_SpecificUserChange = false;
    QString m_SpecificUser;
    bool m_OnlyAdminsChangePrevRevs = false;

private:
    std::size_t m_cursor = 0;
    std::vector<std::shared_ptr<kestStatusItem>> m_items;
};
