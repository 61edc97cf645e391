/*
 * Wraps one QHash from lower-cased key to image index; each method folds its key with toLower
 * before it touches the hash.
 */
#include "app/controls/kestIconStore.h"

kestIconStore::kestIconStore(int hashSize)
{
    if (hashSize > 0)
        m_map.reserve(hashSize);
}

bool kestIconStore::SetIndex(const QString& key, int index)
{
    // insert replaces the index of a key already stored, so setting ".ABC" after ".abc" overwrites
    // the earlier index.
    m_map.insert(key.toLower(), index);
    return true;
}

int kestIconStore::GetIndex(const QString& key) const
{
    return m_map.value(key.toLower(), -1);
}

bool kestIconStore::LookupIndex(const QString& key, int& index) const
{
    const auto found = m_map.constFind(key.toLower());
    if (found == m_map.constEnd())
        return false;
    index = found.value();
    return true;
}

bool kestIconStore::Contains(const QString& key) const
{
    return m_map.contains(key.toLower());
}

bool kestIconStore::Remove(const QString& key)
{
    // QHash::remove returns how many entries it dropped, at most 1 here, which converts to the
    // bool.
    return m_map.remove(key.toLower());
}

bool kestIconStore::RemoveAll()
{
    m_map.clear();
    return true;
}
