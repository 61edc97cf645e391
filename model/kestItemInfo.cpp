/*
 * Keeps a list of related-document items, each with its own configuration list, and tracks
 * changes, a derived state and the tagged-store transfer through them. Every item is built with a
 * configuration list that points back at it, and every item the list makes points back at the
 * list, so a query an item cannot answer climbs to its parents. Setters raise an item's modified
 * flag. IsModified asks down the tree and latches the answer on the way up, while SetModified with
 * recurse pushes a value down to the items.
 */
#include "model/kestItemInfo.h"

#include "model/kestConfigInfo.h"
#include "platform/Collate.h"
#include "protocol/XMLStore.h"

// Both constructors make the configuration list, and copying is deleted, so m_ConfigInfo is never
// null for the life of an entry.
kestItemEntry::kestItemEntry(const QString& name, const QString& rev, const QString& desc,
                             const QString& number, const QString& project, const QString& projectDesc,
                             qint32 isLibraryDoc)
    : m_Name(name), m_Rev(rev), m_Desc(desc), m_Number(number), m_Project(project),
      m_ProjectDesc(projectDesc), m_IsLibraryDoc(isLibraryDoc),
      m_ConfigInfo(std::make_unique<kestConfigInfo>(this))
{
}

kestItemEntry::kestItemEntry(QueryInfo* parent)
    : QueryLink(parent), m_ConfigInfo(std::make_unique<kestConfigInfo>(this))
{
}

// Defined here, where kestConfigInfo is a complete type, because the unique_ptr member needs the
// full type to delete it.
kestItemEntry::~kestItemEntry() = default;

int kestItemEntry::SetValues(const QString& name, const QString& rev, const QString& desc,
                             const QString& number, const QString& project, const QString& projectDesc,
                             qint32 isLibraryDoc)
{
    // The flag is set even when every value equals the old one, because no comparison is made; the
    // single setters behave the same way.
    m_Modified = 1;
    m_Name = name;
    m_Rev = rev;
    m_Desc = desc;
    m_Number = number;
    m_Project = project;
    m_ProjectDesc = projectDesc;
    m_IsLibraryDoc = isLibraryDoc;
    return 1;
}

namespace {
template <typename Value> int setModified(quint8& modified, Value& field, const Value& value)
{
    modified = 1;
    field = value;
    return 1;
}
} // namespace

int kestItemEntry::SetName(const QString& name)
{
    return setModified(m_Modified, m_Name, name);
}

int kestItemEntry::SetRev(const QString& rev)
{
    return setModified(m_Modified, m_Rev, rev);
}

int kestItemEntry::SetDesc(const QString& desc)
{
    return setModified(m_Modified, m_Desc, desc);
}

int kestItemEntry::SetNumber(const QString& number)
{
    return setModified(m_Modified, m_Number, number);
}

int kestItemEntry::SetProject(const QString& project)
{
    return setModified(m_Modified, m_Project, project);
}

int kestItemEntry::SetProjectDesc(const QString& projectDesc)
{
    return setModified(m_Modified, m_ProjectDesc, projectDesc);
}

int kestItemEntry::SetIsLibraryDoc(qint32 isLibraryDoc)
{
    return setModified(m_Modified, m_IsLibraryDoc, isLibraryDoc);
}

qint32 kestItemEntry::GetQuantity() const
{
    const qint32 total = m_ConfigInfo->GetTotalQuantity();
    // Example: quantities 2 and 3 give 5; an empty configuration list gives 0, which is reported
    // as 1.
    return total > 0 ? total : 1;
}

qint32 kestItemEntry::GetState()
{
    // A non-zero stored state is returned without looking at the configurations; a derived 0 is
    // stored too, but it is worked out again on the next call.
    if (m_State != 0)
        return m_State;
    qint32 result = 0;
    m_ConfigInfo->ResetIterator();
    while (const kestConfigEntry* config = m_ConfigInfo->GetNext()) {
        const qint32 state = config->GetState();
        // State 1 ends the scan at once, 2 replaces 0 or 3, and 3 is taken only while nothing has
        // been found. Examples: 3 then 2 gives 2, 2 then 3 gives 2, and 3 then 1 gives 1.
        if (state == 1) {
            result = 1;
            break;
        }
        if (state == 2)
            result = 2;
        else if (state == 3 && result == 0)
            result = 3;
    }
    m_State = result;
    return result;
}

qint32 kestItemEntry::SetState(qint32 state)
{
    // Returns the previous state; setting 0 makes the next GetState derive the state again from
    // the configurations.
    return std::exchange(m_State, state);
}

bool kestItemEntry::IsModified()
{
    if (m_Modified)
        return true;
    // A changed configuration list latches this entry's flag, so later calls answer from
    // m_Modified alone.
    if (m_ConfigInfo->IsModified()) {
        m_Modified = 1;
        return true;
    }
    return false;
}

void kestItemEntry::SetModified(bool modified, bool)
{
    // The configuration list keeps its own flag, so recursion ends here.
    m_Modified = modified ? 1 : 0;
}

int kestItemEntry::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    // Read takes the same tags in the same order, so the two must change together; m_Tag and
    // m_Modified do not travel.
    store.WriteString("Name", m_Name);
    store.WriteString("Rev", m_Rev);
    store.WriteString("Desc", m_Desc);
    store.WriteString("Number", m_Number);
    store.WriteString("Project", m_Project);
    store.WriteString("Project Desc", m_ProjectDesc);
    store.WriteInt("State", m_State);
    store.WriteInt("IsLibraryDoc", m_IsLibraryDoc);
    store.WriteInt("LinkType", m_LinkType);
    m_ConfigInfo->Write(store);
    return 1;
}

int kestItemEntry::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Name = store.ReadString("Name");
    m_Rev = store.ReadString("Rev");
    m_Desc = store.ReadString("Desc");
    m_Number = store.ReadString("Number");
    m_Project = store.ReadString("Project");
    m_ProjectDesc = store.ReadString("Project Desc");
    m_State = store.ReadInt("State");
    m_IsLibraryDoc = store.ReadInt("IsLibraryDoc");
    m_LinkType = store.ReadInt("LinkType");
    // The configuration list is read straight after LinkType, at the same place where Write put
    // it.
    m_ConfigInfo->Read(store);
    return 1;
}

QString kestItemEntry::GetQueryValue(QueryParams params)
{
    if (params.m_Mode != QueryParams::modeAnswer)
        return QString();
    // Only item-level fields are answered here; other levels go to the parent, and an unknown item
    // field gives empty text.
    if (params.m_Level != QueryParams::levelItem)
        return PassUp(params);
    switch (params.m_FieldId) {
    case QueryParams::fieldName:
        return m_Name;
    case QueryParams::fieldRevision:
        return m_Rev;
    case QueryParams::fieldProject:
        return m_Project;
    default:
        return QString();
    }
}

kestItemEntry* kestItemInfo::FindEntry(const QString& name) const
{
    // Names are compared case-insensitively by collation and the first match wins, so names that
    // differ only in case count as the same item.
    return m_entries.FindFirst([&](const kestItemEntry& e) { return CollateNoCase(e.GetName(), name) == 0; });
}

kestItemEntry* kestItemInfo::AddEntry()
{
    m_Modified = 1;
    return m_entries.Append(std::make_unique<kestItemEntry>(this));
}

int kestItemInfo::AddItem(const QString& name, const QString& rev, const QString& configName, qint32 quantity,
                          qint32 isLibraryDoc)
{
    // An existing item keeps its stored name spelling and has only its revision and library flag
    // overwritten; the quantity replaces, rather than adds to, that of a configuration already
    // present.
    kestItemEntry* item = FindEntry(name);
    if (!item) {
        item = AddEntry();
        item->SetName(name);
    }
    item->SetRev(rev);
    item->SetIsLibraryDoc(isLibraryDoc);
    kestConfigInfo* configs = item->GetConfigInfo();
    kestConfigEntry* config = configs->FindEntry(configName);
    if (!config) {
        config = configs->AddEntry();
        config->SetName(configName);
    }
    config->SetQuantity(quantity);
    return 1;
}

int kestItemInfo::RemoveEntry(const QString& name)
{
    const qsizetype index =
        m_entries.IndexOf([&](const kestItemEntry& e) { return CollateNoCase(e.GetName(), name) == 0; });
    if (index < 0)
        return 0;
    m_entries.RemoveAt(index);
    // Setting the cursor to the removed index, where the following entry now sits, lets a GetNext
    // loop remove entries as it goes.
    m_entries.SetCursor(index);
    m_Modified = 1;
    return 1;
}

int kestItemInfo::RemoveAll()
{
    m_entries.Clear();
    m_Modified = 1;
    return 1;
}

bool kestItemInfo::IsModified()
{
    if (m_Modified)
        return true;
    // The first modified entry latches the list's own flag and ends the scan.
    for (const auto& entry : m_entries) {
        if (entry->IsModified()) {
            m_Modified = 1;
            return true;
        }
    }
    return false;
}

void kestItemInfo::SetModified(bool modified, bool recurse)
{
    m_Modified = modified ? 1 : 0;
    // Without recurse only the list's own flag changes, and each entry keeps its flag.
    if (!recurse)
        return;
    for (const auto& entry : m_entries)
        entry->SetModified(modified, recurse);
}

int kestItemInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    m_entries.WriteCounted(store, "Count");
    return 1;
}

int kestItemInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Reading into a list that already holds entries counts as a change, whatever is read.
    if (!m_entries.IsEmpty())
        m_Modified = 1;
    // New entries get this list as their query parent, the same as entries made by AddEntry.
    m_entries.ReadCounted(store, "Count", kestItemEntry::kMinStreamBytes,
                          [this] { return std::make_unique<kestItemEntry>(this); });
    return 1;
}

QString kestItemInfo::GetQueryValue(QueryParams params)
{
    if (params.m_Mode != QueryParams::modeAnswer)
        return QString();
    return PassUp(params);
}
