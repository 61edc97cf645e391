/*
 * Holds the configurations of one owner: each kestConfigEntry keeps its names, quantity and state,
 * up to six item lists and a property list, each made on first request, and kestConfigInfo owns
 * the entries in one list walked by a single shared cursor. The collection's read methods call
 * EnsureLoaded first. Both classes stream in a fixed order that Read must mirror: scalars, then a
 * presence flag per list in kListTags order with the body after it, then the properties. Query
 * values climb the parent chain through PassUp, and an entry answers only questions about the
 * configuration's name.
 */
#include "model/kestConfigInfo.h"

#include "model/kestItemInfo.h"
#include "model/kestPropertyInfo.h"
#include "model/kestReadLimits.h"
#include "platform/Collate.h"
#include "platform/SortRange.h"
#include "protocol/XMLStore.h"

namespace {

// The tags of the optional item lists, in stream order.
const char* const kListTags[] = {"Ref",          "ExtRef",      "WhereUsed",
                                 "ExtWhereUsed", "Attachments", "AttachmentWhereUsed"};

} // namespace

kestConfigEntry::kestConfigEntry(QueryInfo* parent) : QueryLink(parent) {}

kestConfigEntry::kestConfigEntry(const QString& name, const QString& alt, const QString& desc,
                                 qint32 quantity, qint32 state)
    : m_Name(name), m_Alt(alt), m_Desc(desc), m_Quantity(quantity), m_State(state)
{
}

kestConfigEntry::~kestConfigEntry() = default;

// Each setter reports success with 1; SetState alone returns the previous value instead.
int kestConfigEntry::SetName(const QString& name)
{
    m_Name = name;
    return 1;
}

int kestConfigEntry::SetAlt(const QString& alt)
{
    m_Alt = alt;
    return 1;
}

int kestConfigEntry::SetDesc(const QString& desc)
{
    m_Desc = desc;
    return 1;
}

int kestConfigEntry::SetQuantity(qint32 quantity)
{
    m_Quantity = quantity;
    return 1;
}

qint32 kestConfigEntry::SetState(qint32 state)
{
    return std::exchange(m_State, state);
}

int kestConfigEntry::SetValues(const QString& name, const QString& alt, const QString& desc, qint32 quantity,
                               qint32 state)
{
    m_Name = name;
    m_Alt = alt;
    m_Desc = desc;
    m_Quantity = quantity;
    m_State = state;
    return 1;
}

bool kestConfigEntry::holdsEntries(const kestItemInfo* list)
{
    return list && list->GetCount() > 0;
}

// The slot must lie in 0..slotCount-1, as it indexes m_lists unchecked. A made list has this entry
// as its parent and is kept, so later calls return the same list; without create an absent list is
// null.
kestItemInfo* kestConfigEntry::list(int slot, bool create)
{
    if (!m_lists[slot] && create)
        m_lists[slot] = std::make_unique<kestItemInfo>(this);
    return m_lists[slot].get();
}

// With create the attachment check is skipped. For example, with where-used holding 0 entries and
// attachment where-used holding 3, create false gives null while create true gives the reference
// list.
kestItemInfo* kestConfigEntry::GetRefList(bool create)
{
    if (!create && !holdsEntries(m_lists[slotWhereUsed].get()) &&
        holdsEntries(m_lists[slotAttachmentWhereUsed].get()))
        return nullptr;
    return list(slotRef, create);
}

kestItemInfo* kestConfigEntry::GetExtRefList(bool create)
{
    return list(slotExtRef, create);
}

// With create the result is always the where-used slot itself, never the attachment list.
kestItemInfo* kestConfigEntry::GetWhereUsedList(bool create)
{
    if (!create && holdsEntries(m_lists[slotAttachmentWhereUsed].get()))
        return m_lists[slotAttachmentWhereUsed].get();
    return list(slotWhereUsed, create);
}

kestItemInfo* kestConfigEntry::GetExtWhereUsedList(bool create)
{
    return list(slotExtWhereUsed, create);
}

kestItemInfo* kestConfigEntry::GetAttachmentsList(bool create)
{
    return list(slotAttachments, create);
}

kestItemInfo* kestConfigEntry::GetAttachmentWhereUsedList(bool create)
{
    return list(slotAttachmentWhereUsed, create);
}

kestItemInfo* kestConfigEntry::GetItemList(int type, bool create)
{
    switch (type) {
    case listRef:
        return GetRefList(create);
    case listWhereUsed:
        return GetWhereUsedList(create);
    case listExtRef:
        return GetExtRefList(create);
    case listExtWhereUsed:
        return GetExtWhereUsedList(create);
    default:
        return nullptr;
    }
}

// The property list gets this entry as its query parent, so its questions climb through
// GetQueryValue here.
kestPropertyInfo* kestConfigEntry::GetPropertyInfo(bool create)
{
    if (!m_Properties && create) {
        m_Properties = std::make_unique<kestPropertyInfo>();
        m_Properties->SetParentQuery(this);
    }
    return m_Properties.get();
}

// Each name is asked through this entry's own GetQueryValue, which answers only
// configuration-level questions, so all three come from the layers above; the passed object is
// returned for chaining.
DocRevProject& kestConfigEntry::GetDocRevProject(DocRevProject& names)
{
    names.m_Document = GetQueryValue(QueryParams(QueryParams::levelDocument, QueryParams::fieldName, 1));
    names.m_Revision = GetQueryValue(QueryParams(QueryParams::levelRevision, QueryParams::fieldRevision, 1));
    names.m_Project = GetQueryValue(QueryParams(QueryParams::levelDocument, QueryParams::fieldProject, 1));
    return names;
}

// Returns 0 without writing when the store is reading. A present but empty list still writes a
// true flag, which keeps absent and empty apart.
int kestConfigEntry::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("Name", m_Name);
    store.WriteString("Alt", m_Alt);
    store.WriteString("Desc", m_Desc);
    store.WriteInt("Quantity", m_Quantity);
    store.WriteInt("State", m_State);
    for (int slot = 0; slot < slotCount; ++slot) {
        // The flag written decides whether the list body follows it.
        if (store.WriteBool(kListTags[slot], m_lists[slot] != nullptr))
            m_lists[slot]->Write(store);
    }
    if (store.WriteBool("Properties", m_Properties != nullptr))
        m_Properties->Write(store);
    return 1;
}

// Returns 0 when the store is writing. A list whose flag is false keeps whatever list the entry
// already held; it is not cleared.
int kestConfigEntry::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Name = store.ReadString("Name");
    m_Alt = store.ReadString("Alt");
    m_Desc = store.ReadString("Desc");
    m_Quantity = store.ReadInt("Quantity");
    m_State = store.ReadInt("State");
    // A list replaces the one held only once it is read whole.
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!store.ReadBool(kListTags[slot]))
            continue;
        auto fresh = std::make_unique<kestItemInfo>(this);
        fresh->Read(store);
        m_lists[slot] = std::move(fresh);
    }
    if (store.ReadBool("Properties")) {
        auto fresh = std::make_unique<kestPropertyInfo>();
        fresh->SetParentQuery(this);
        fresh->Read(store);
        m_Properties = std::move(fresh);
    }
    return 1;
}

// Skip-first mode never answers here: the question goes up re-marked as an answer, so the next
// layer up answers it. In answer mode the configuration level gives m_Name for the configuration
// field and empty for any other field, and every other level is passed up; any other mode gives
// empty.
QString kestConfigEntry::GetQueryValue(QueryParams params)
{
    if (params.m_Mode == QueryParams::modeSkipFirst)
        return PassUp(QueryParams(params.m_Level, params.m_FieldId, QueryParams::modeAnswer));
    if (params.m_Mode != QueryParams::modeAnswer)
        return QString();
    if (params.m_Level != QueryParams::levelConfiguration)
        return PassUp(params);
    return params.m_FieldId == QueryParams::fieldConfiguration ? m_Name : QString();
}

// Returns the previous parent, or null with the parent left unchanged when the entry itself is
// offered.
QueryInfo* kestConfigEntry::SetParentQuery(QueryInfo* parent)
{
    if (parent == static_cast<QueryInfo*>(this))
        return nullptr;
    return std::exchange(m_Parent, parent);
}

kestConfigInfo::~kestConfigInfo() = default;

qsizetype kestConfigInfo::GetCount()
{
    EnsureLoaded();
    return m_entries.Count();
}

void kestConfigInfo::ResetIterator()
{
    EnsureLoaded();
    m_entries.Reset();
}

// One cursor serves ResetIterator, GetNext, ForEachItem and HasItems, so calling either of the
// last two during a walk moves it.
kestConfigEntry* kestConfigInfo::GetNext()
{
    EnsureLoaded();
    return m_entries.Next();
}

// Names match without case, in collation; with duplicates the first in list order wins.
kestConfigEntry* kestConfigInfo::FindEntry(const QString& name)
{
    EnsureLoaded();
    return m_entries.FindFirst(
        [&](const kestConfigEntry& e) { return CollateNoCase(e.GetName(), name) == 0; });
}

// An empty list gives 0.
qint32 kestConfigInfo::GetTotalQuantity()
{
    EnsureLoaded();
    qint32 total = 0;
    for (const auto& entry : m_entries)
        total += entry->GetQuantity();
    return total;
}

// The new entry is appended last, takes this collection as its query parent and copies its
// file-data mode.
kestConfigEntry* kestConfigInfo::AddEntry()
{
    kestConfigEntry* entry = m_entries.Append(std::make_unique<kestConfigEntry>(this));
    entry->SetFileDataMode(m_fileData);
    return entry;
}

// Only an actual removal marks the collection modified; with duplicate names only the first goes.
int kestConfigInfo::RemoveEntry(const QString& name, bool mustExist)
{
    EnsureLoaded();
    const qsizetype index =
        m_entries.IndexOf([&](const kestConfigEntry& e) { return CollateNoCase(e.GetName(), name) == 0; });
    if (index < 0)
        return mustExist ? 0 : 1;
    m_entries.RemoveAt(index);
    m_Modified = 1;
    return 1;
}

void kestConfigInfo::RemoveAll()
{
    m_entries.Clear();
}

// The comparator reads the items live, so indices always refer to the current order. Swapping
// moves only the owning pointers, so entry pointers held elsewhere stay valid.
void kestConfigInfo::Sort()
{
    auto& items = m_entries.Items();
    SortRange::Sort(
        qsizetype(items.size()),
        [&](qsizetype i, qsizetype j) {
            return CollateNoCase(items[size_t(i)]->GetName(), items[size_t(j)]->GetName()) < 0;
        },
        [&](qsizetype i, qsizetype j) { std::swap(items[size_t(i)], items[size_t(j)]); });
}

// Lists are fetched without create, so entries lacking one are skipped and none are made. Type 2
// may visit attachment where-used items through GetWhereUsedList.
void kestConfigInfo::ForEachItem(ItemCallback callback, int listType, void* user)
{
    m_entries.Reset();
    while (kestConfigEntry* config = m_entries.Next()) {
        kestItemInfo* items = config->GetItemList(listType, false);
        if (!items)
            continue;
        items->ResetIterator();
        while (kestItemEntry* item = items->GetNext())
            callback(item, user);
    }
}

// Returns 1 at the first entry whose list holds items, leaving the shared cursor just past that
// entry.
int kestConfigInfo::HasItems(int listType)
{
    if (m_entries.IsEmpty())
        return 0;
    m_entries.Reset();
    while (kestConfigEntry* config = m_entries.Next()) {
        const kestItemInfo* items = config->GetItemList(listType, false);
        if (items && items->GetCount() > 0)
            return 1;
    }
    return 0;
}

int kestConfigInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    m_entries.WriteCounted(store, "Size");
    return 1;
}

// The guard lives for the whole read, so nested reads count against one depth. Held entries are
// dropped first, each entry read is budgeted at the 60 bytes of kMinStreamBytes (3*8 + 2*4 + 7*4),
// and the cursor is reset so a walk starts at the first entry.
int kestConfigInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Every level of nesting passes through here.
    kestReadLimits::NestingGuard depth;
    const qint32 size = store.ReadInt("Size");
    m_entries.Clear();
    m_entries.ReadAppend(store, size, kestConfigEntry::kMinStreamBytes,
                         [this] { return std::make_unique<kestConfigEntry>(this); });
    m_entries.Reset();
    return 1;
}

// The collection never answers; active questions go up unchanged and inactive ones give empty.
QString kestConfigInfo::GetQueryValue(QueryParams params)
{
    if (!params.IsActiveMode())
        return QString();
    return PassUp(params);
}
