/*
 * Keeps a QMap of vault names to custom names, which compares with case, next to a set of its keys
 * case-folded, so that AddMapping refuses a name that differs only by case. Iteration keeps the
 * next key instead of an iterator. Write and Read stream the pairs through the helpers, and Read
 * rebuilds the folded set from the keys it read.
 */
#include "model/kestQvOleMappingInfo.h"

#include "model/kestStreamHelpers.h"
#include "model/kestStringSet.h"
#include "protocol/XMLStore.h"
#include "protocol/kestStringUtils.h"

namespace {

// The error code Validate returns when two keys name the same property.
constexpr int kPropertyMappedTwice = 66;

} // namespace

// Starts from an empty base and leaves the copying to the assignment operator.
kestQvOleMappingInfo::kestQvOleMappingInfo(const kestQvOleMappingInfo& other) : XMLObj()
{
    *this = other;
}

kestQvOleMappingInfo& kestQvOleMappingInfo::operator=(const kestQvOleMappingInfo& other)
{
    // Without this guard, RemoveAll would empty the source before its pairs were copied.
    if (&other == this)
        return *this;
    RemoveAll();
    for (auto it = other.m_map.cbegin(); it != other.m_map.cend(); ++it)
        AddMapping(it.key(), it.value());
    return *this;
}

kestQvOleMappingInfo::~kestQvOleMappingInfo() = default;

bool kestQvOleMappingInfo::ResetIteration()
{
    if (m_map.isEmpty())
        m_nextKey.reset();
    else
        m_nextKey = m_map.firstKey();
    return m_nextKey.has_value();
}

bool kestQvOleMappingInfo::GetNextMapping(QString& key, QString& value)
{
    if (!m_nextKey)
        return false;
    // The pair at the key, or the one after it when it was removed meanwhile.
    auto it = m_map.lowerBound(*m_nextKey);
    if (it == m_map.end()) {
        m_nextKey.reset();
        return false;
    }
    key = it.key();
    value = it.value();
    ++it;
    if (it == m_map.end())
        m_nextKey.reset();
    else
        m_nextKey = it.key();
    return true;
}

void kestQvOleMappingInfo::RemoveAll()
{
    m_map.clear();
    m_foldedKeys.clear();
    m_nextKey.reset();
}

bool kestQvOleMappingInfo::LookupCustomPropName(const QString& vaultName, QString& customName) const
{
    const auto found = m_map.constFind(vaultName);
    if (found == m_map.cend())
        return false;
    customName = found.value();
    return true;
}

bool kestQvOleMappingInfo::IsMapped(const QString& vaultName) const
{
    return m_foldedKeys.contains(vaultName.toCaseFolded());
}

bool kestQvOleMappingInfo::AddMapping(const QString& vaultName, const QString& customName)
{
    if (IsMapped(vaultName))
        return false;
    // The map and the folded set change together; IsMapped is only correct while they match.
    m_map.insert(vaultName, customName);
    m_foldedKeys.insert(vaultName.toCaseFolded());
    return true;
}

kestError kestQvOleMappingInfo::Validate() const
{
    kestStringSet seen(false, 257);
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it) {
        QString key = it.key();
        // Trimming can make two distinct keys equal, for example "Title" and "Title ".
        TrimString(key);
        if (seen.Contains(key))
            return kestError(kPropertyMappedTwice);
        seen.Add(key, 1);
    }
    return kestError();
}

int kestQvOleMappingInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    WriteStringPairs(store, m_map, "KESTPropName", "CustomPropName");
    return 1;
}

int kestQvOleMappingInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // The cursor is cleared before the map is replaced, so it cannot name a key from the old
    // content.
    m_nextKey.reset();
    ReadStringPairs(store, m_map, "KESTPropName", "CustomPropName");
    // Keys read that differ only by case both stay in the map but give one folded entry.
    m_foldedKeys.clear();
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        m_foldedKeys.insert(it.key().toCaseFolded());
    return 1;
}
