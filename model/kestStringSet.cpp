/*
 * Maps names to 32-bit values in a hash, lowering each key on insert when the set ignores case, so
 * every lookup must lower its probe the same way. Lookups go through withLookupKey. Iteration
 * walks a snapshot of keys taken by ResetIteration and skips keys removed since. Write sends the
 * sorted keys only, and Read replaces the content, giving each key the value 1.
 */
#include "model/kestStringSet.h"

#include "model/kestStreamHelpers.h"
#include "platform/AsciiLower.h"
#include "protocol/XMLStore.h"

#include <algorithm>

namespace {

// A key no longer than this is looked up through a lowered copy on the stack.
constexpr qsizetype kStackKeyUnits = 64;

} // namespace

kestStringSet::kestStringSet(bool caseSensitive, int hashSize) : m_CaseSensitive(caseSensitive ? 1 : 0)
{
    if (hashSize > 0)
        m_Map.reserve(hashSize);
}

// The base part starts fresh and the iteration snapshot is not copied; only the case rule and the
// entries come across.
kestStringSet::kestStringSet(const kestStringSet& other) : XMLObj(), m_CaseSensitive(other.m_CaseSensitive)
{
    CopyFrom(other);
}

kestStringSet& kestStringSet::operator=(const kestStringSet& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

QString kestStringSet::normalised(const QString& key) const
{
    return m_CaseSensitive ? key : key.toLower();
}

template <typename Use>
auto kestStringSet::withLookupKey(const QString& key, Use use) const
{
    if (m_CaseSensitive)
        return use(key);
    // A reserved name is looked up on every definition of every save: a heap
    // copy per lookup would cost more than the lookup itself.
    char16_t lowered[kStackKeyUnits];
    // fromRawData wraps the stack buffer without copying, so the key is valid only inside use. A
    // key over 64 units, or one for which LowerAscii reports a negative result, takes a
    // heap-lowered copy instead.
    if (key.size() <= kStackKeyUnits && LowerAscii(key, lowered) >= 0)
        return use(QString::fromRawData(reinterpret_cast<const QChar*>(lowered), key.size()));
    return use(key.toLower());
}

void kestStringSet::Add(const QString& key, qint32 value)
{
    m_Map.insert(normalised(key), value);
}

bool kestStringSet::Contains(const QString& key) const
{
    return withLookupKey(key, [this](const QString& k) { return m_Map.contains(k); });
}

qint32 kestStringSet::GetValue(const QString& key) const
{
    return withLookupKey(key, [this](const QString& k) { return m_Map.value(k, 0); });
}

bool kestStringSet::Lookup(const QString& key, qint32& value) const
{
    // Cleared first so a miss leaves value at 0.
    value = 0;
    return withLookupKey(key, [this, &value](const QString& k) {
        const auto found = m_Map.constFind(k);
        if (found == m_Map.constEnd())
            return false;
        value = found.value();
        return true;
    });
}

bool kestStringSet::Remove(const QString& key)
{
    // QHash::remove returns how many entries went, so true means the normalised key was there.
    return m_Map.remove(normalised(key));
}

void kestStringSet::RemoveAll()
{
    m_Map.clear();
    // Dropping the snapshot ends any iteration in progress: the next GetNext returns false.
    m_IterationKeys.clear();
    m_Position = 0;
}

int kestStringSet::GetKeys(QStringList& keys) const
{
    // Hash order, which can change as the set changes; GetSortedKeys gives a stable order.
    keys = m_Map.keys();
    return int(keys.size());
}

int kestStringSet::GetSortedKeys(QStringList& keys) const
{
    keys = m_Map.keys();
    // QString's own ordering compares UTF-16 code units, not the locale.
    std::sort(keys.begin(), keys.end());
    return int(keys.size());
}

void kestStringSet::ResetIteration()
{
    m_IterationKeys = m_Map.keys();
    m_Position = 0;
}

bool kestStringSet::GetNext(QString& key, qint32* value)
{
    while (m_Position < m_IterationKeys.size()) {
        const QString& candidate = m_IterationKeys.at(m_Position++);
        const auto found = m_Map.constFind(candidate);
        if (found == m_Map.constEnd())
            continue; // removed since the iteration began
        key = candidate;
        m_LastValue = found.value();
        if (value)
            *value = m_LastValue;
        return true;
    }
    // Once exhausted the snapshot is dropped, so further calls return false until ResetIteration.
    m_IterationKeys.clear();
    m_Position = 0;
    return false;
}

void kestStringSet::CopyFrom(const kestStringSet& other)
{
    if (this == &other)
        return;
    RemoveAll();
    m_CaseSensitive = other.m_CaseSensitive;
    m_Map = other.m_Map;
}

int kestStringSet::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    QStringList keys;
    GetSortedKeys(keys);
    store.WriteInt("Count", qint32(keys.size()));
    for (const QString& key : keys)
        store.WriteString("Item", key);
    return 1;
}

int kestStringSet::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    RemoveAll();
    // Every item takes at least a string head of 8 bytes.
    const qint32 count = ReadBoundedCount(store, "Count", 8);
    for (qint32 i = 0; i < count; ++i)
        Add(store.ReadString("Item"), 1);
    return 1;
}
