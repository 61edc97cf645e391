/*
 * Streams and manages title-block definitions: the search options, the property-to-attribute map,
 * each definition and the owning list of them. Each definition writes its sort order, drawing
 * name, block name, attribute array and property map in that order, and Read takes them back in
 * the same order, so the two must change together. The list deletes what it holds on RemoveAll,
 * Delete and destruction, and its Read replaces the content with newly built definitions.
 */
#include "model/kestAcadDrawingData.h"

#include "model/kestStreamHelpers.h"
#include "protocol/XMLStore.h"

#include <memory>

namespace {

// "SortOrder", two string heads, the block count and the pair count.
constexpr qint64 kMinDefinitionBytes = 28;

} // namespace

// ---- options ----

void kestAcadTitleBlockOptions::CopyFrom(const kestAcadTitleBlockOptions* other)
{
    if (!other)
        return;
    m_DefaultAcadSpace = other->m_DefaultAcadSpace;
    m_DefaultSearch = other->m_DefaultSearch;
}

int kestAcadTitleBlockOptions::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("DefaultAcadSpace", m_DefaultAcadSpace);
    store.WriteInt("DefaultSearch", m_DefaultSearch);
    return 1;
}

int kestAcadTitleBlockOptions::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_DefaultAcadSpace = store.ReadInt("DefaultAcadSpace");
    m_DefaultSearch = store.ReadInt("DefaultSearch");
    return 1;
}

// ---- property map ----

int kestAcadDrawingAttributePropertyMap::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    WriteStringPairs(store, *this, "Name", "Value");
    return 1;
}

int kestAcadDrawingAttributePropertyMap::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    ReadStringPairs(store, *this, "Name", "Value");
    return 1;
}

// ---- one definition ----

kestAcadDrawingData::kestAcadDrawingData(const kestAcadDrawingData& other)
    : CObject(), XMLObj(), m_SortOrder(other.m_SortOrder), m_DrawingName(other.m_DrawingName),
      m_BlockName(other.m_BlockName)
{
    // The attributes are copied block by block through the array's NewBlock, so the copy owns its
    // own blocks. Merging into the still-empty map copies every pair.
    m_attributes.AppendCopies(other.m_attributes);
    m_propertyMap.MergeFrom(other.m_propertyMap);
}

bool kestAcadDrawingData::LookupAttributeName(const QString& propertyName, QString& attributeName) const
{
    const auto found = m_propertyMap.constFind(propertyName);
    // A key mapped to an empty name counts as unmapped, and attributeName is left untouched
    // whenever false is returned.
    if (found == m_propertyMap.cend() || found.value().isEmpty())
        return false;
    attributeName = found.value();
    return true;
}

int kestAcadDrawingData::AddAttributeMapping(const QString& propertyName, const QString& attributeName)
{
    // Any existing key blocks the add, even one mapped to an empty name.
    if (m_propertyMap.contains(propertyName))
        return 0;
    m_propertyMap.insert(propertyName, attributeName);
    return 1;
}

int kestAcadDrawingData::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("SortOrder", m_SortOrder);
    store.WriteString("DrawingName", m_DrawingName);
    store.WriteString("BlockName", m_BlockName);
    m_attributes.Write(store);
    m_propertyMap.Write(store);
    return 1;
}

int kestAcadDrawingData::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_SortOrder = store.ReadInt("SortOrder");
    m_DrawingName = store.ReadString("DrawingName");
    m_BlockName = store.ReadString("BlockName");
    m_attributes.Read(store);
    m_propertyMap.Read(store);
    return 1;
}

// ---- the list ----

kestAcadDrawingDataMap::~kestAcadDrawingDataMap()
{
    RemoveAll();
}

kestAcadDrawingData* kestAcadDrawingDataMap::GetAt(qsizetype index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    // Only Add puts elements in, and it takes definitions alone.
    return static_cast<kestAcadDrawingData*>(CSortableObArray::GetAt(index));
}

void kestAcadDrawingDataMap::RemoveAll()
{
    // Each definition is deleted before the array is cleared, because the list owns them.
    for (qsizetype i = 0; i < GetSize(); ++i)
        delete GetAt(i);
    CSortableObArray::RemoveAll();
}

bool kestAcadDrawingDataMap::Delete(kestAcadDrawingData* definition)
{
    for (qsizetype i = 0; i < GetSize(); ++i) {
        if (GetAt(i) == definition) {
            // The definition is removed from the array before it is deleted, so no deleted pointer
            // stays held. The search compares addresses, not content.
            CSortableObArray::RemoveAt(i);
            delete definition;
            return true;
        }
    }
    return false;
}

void kestAcadDrawingDataMap::Add(kestAcadDrawingData* definition)
{
    if (definition)
        CSortableObArray::Add(definition);
}

kestAcadDrawingData* kestAcadDrawingDataMap::FindBySortOrder(qint32 order) const
{
    // The first match in list order is returned; null when no definition has that order.
    for (qsizetype i = 0; i < GetSize(); ++i) {
        if (GetAt(i)->GetSortOrder() == order)
            return GetAt(i);
    }
    return nullptr;
}

void kestAcadDrawingDataMap::AppendCopies(const kestAcadDrawingDataMap* other)
{
    if (!other)
        return;
    // Counted first, so copying a list onto itself doubles it once and stops.
    const qsizetype count = other->GetSize();
    for (qsizetype i = 0; i < count; ++i)
        Add(new kestAcadDrawingData(*other->GetAt(i)));
}

int kestAcadDrawingDataMap::CompareSortOrder(CObject* first, CObject* second)
{
    // This returns 1 or 0, never a negative value. For orders 5 and 7 it gives 1; for 7 and 5, or
    // for 5 and 5, it gives 0.
    return static_cast<kestAcadDrawingData*>(first)->GetSortOrder() <
           static_cast<kestAcadDrawingData*>(second)->GetSortOrder();
}

int kestAcadDrawingDataMap::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    // The count written here is the one Read bounds and loops over.
    store.WriteInt("Array Size", qint32(GetSize()));
    for (qsizetype i = 0; i < GetSize(); ++i)
        GetAt(i)->Write(store);
    return 1;
}

int kestAcadDrawingDataMap::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    RemoveAll();
    const qint32 count = ReadBoundedCount(store, "Array Size", kMinDefinitionBytes);
    for (qint32 i = 0; i < count; ++i) {
        auto definition = std::make_unique<kestAcadDrawingData>();
        // A definition whose Read returns 0 is not added, and the unique_ptr deletes it.
        if (definition->Read(store))
            Add(definition.release());
    }
    return 1;
}
