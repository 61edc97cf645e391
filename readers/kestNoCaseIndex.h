#pragma once
// Finds texts as QString::compare(..., Qt::CaseInsensitive) matches them, in
// constant time: a reader that looks many names up in a long list builds one
// of these per call instead of scanning the list for every name. Of texts
// that compare equal, the first one indexed keeps its place, as the first
// match of a scan would. An index shares the texts (no copy of the names) and
// a lookup builds no key.

#include "platform/NoCaseHash.h"

#include <QString>
#include <QStringList>

#include <unordered_map>
#include <utility>

template <typename Key> class kestNoCaseIndexOf
{
public:
    // Indexes the key at index unless an equal one is indexed; the index it
    // has now.
    qsizetype Insert(const Key& key, qsizetype index)
    {
        return m_index.try_emplace(key, index).first->second;
    }
    // The index of the first key equal to this one; -1 for none.
    qsizetype Find(const Key& key) const
    {
        const auto found = m_index.find(key);
        return found == m_index.end() ? -1 : found->second;
    }
    qsizetype Size() const { return qsizetype(m_index.size()); }
    void Reserve(qsizetype count) { m_index.reserve(size_t(count)); }
    void Clear() { m_index.clear(); }

private:
    // Texts are held by implicit sharing; the hash of each is kept beside it.
    std::unordered_map<Key, qsizetype, kestNoCaseHash, kestNoCaseEqual> m_index;
};

class kestNoCaseIndex : public kestNoCaseIndexOf<QString>
{
public:
    // The first index of every text of the list.
    static kestNoCaseIndex Of(const QStringList& texts);
};

using kestNoCasePairIndex = kestNoCaseIndexOf<std::pair<QString, QString>>;
