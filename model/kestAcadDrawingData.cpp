#include "model/kestAcadDrawingData.h"

#include "model/kestStreamHelpers.h"
#include "protocol/XMLStore.h"

#include <algorithm>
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
    m_attributes.AppendCopies(other.m_attributes);
    m_propertyMap.MergeFrom(other.m_propertyMap);
}

bool kestAcadDrawingData::LookupAttributeName(const QString& propertyName, QString& attributeName) const
{
    const auto found = m_propertyMap.constFind(propertyName);
    if (found == m_propertyMap.cend() || found.value().isEmpty())
        return false;
    attributeName = found.value();
    return true;
}

int kestAcadDrawingData::AddAttributeMapping(const QString& propertyName, const QString& attributeName)
{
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

void kestAcadDrawingDataMap::RemoveAll()
{
    qDeleteAll(m_definitions);
    m_definitions.clear();
}

void kestAcadDrawingDataMap::Add(kestAcadDrawingData* definition)
{
    if (definition)
        m_definitions.append(definition);
}

kestAcadDrawingData* kestAcadDrawingDataMap::FindBySortOrder(qint32 order) const
{
    for (kestAcadDrawingData* definition : m_definitions) {
        if (definition->GetSortOrder() == order)
            return definition;
    }
    return nullptr;
}

void kestAcadDrawingDataMap::AppendCopies(const kestAcadDrawingDataMap* other)
{
    if (!other)
        return;
    // A snapshot, so copying a list onto itself doubles it once and stops.
    const QList<kestAcadDrawingData*> source = other->m_definitions;
    for (const kestAcadDrawingData* definition : source)
        m_definitions.append(new kestAcadDrawingData(*definition));
}

void kestAcadDrawingDataMap::Sort(const Comparison& isBefore)
{
    std::stable_sort(m_definitions.begin(), m_definitions.end(), isBefore);
}

bool kestAcadDrawingDataMap::IsBeforeBySortOrder(const kestAcadDrawingData* first, const kestAcadDrawingData* second)
{
    return first->GetSortOrder() < second->GetSortOrder();
}

int kestAcadDrawingDataMap::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Array Size", qint32(m_definitions.size()));
    for (const kestAcadDrawingData* definition : m_definitions)
        definition->Write(store);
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
        if (definition->Read(store))
            m_definitions.append(definition.release());
    }
    return 1;
}
