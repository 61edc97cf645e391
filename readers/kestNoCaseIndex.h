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

#include <utility>
#include <vector>

template <typename Key> class kestNoCaseIndexOf
{
public:
    // Indexes the key at index unless an equal one is indexed; the index it
    // has now.
    qsizetype Insert(const Key& key, qsizetype index) { return Place(key, index); }
    // As Insert, but the index kept, so that the caller can change it.
    qsizetype& Place(const Key& key, qsizetype index)
    {
        if (2 * (m_count + 1) > m_slots.size())
            Grow(2 * (m_count + 1));
        const size_t hash = HashOf(key);
        Slot& slot = m_slots[Seek(key, hash)];
        if (slot.hash == 0) {
            slot = {hash, index, key};
            ++m_count;
        }
        return slot.index;
    }
    // The index of the first key equal to this one; -1 for none.
    qsizetype Find(const Key& key) const
    {
        if (m_count == 0)
            return -1;
        const Slot& slot = m_slots[Seek(key, HashOf(key))];
        return slot.hash == 0 ? -1 : slot.index;
    }
    qsizetype Size() const { return qsizetype(m_count); }
    void Reserve(qsizetype count) { Grow(2 * size_t(count)); }
    void Clear()
    {
        m_slots.clear();
        m_count = 0;
        m_mask = 0;
    }

private:
    // Open addressing over a power-of-two table kept at most half full: one
    // block for the whole index, not a heap node per key. A slot keeps its
    // key's hash (0 marks it free), so most misses compare no text.
    struct Slot
    {
        size_t hash = 0;
        qsizetype index = -1;
        Key key;
    };

    static size_t HashOf(const Key& key)
    {
        // Spread over the low bits the mask keeps; never 0.
        size_t hash = kestNoCaseHash{}(key);
        hash ^= hash >> 32;
        hash *= 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
        return hash | 1;
    }
    // The slot that holds a key equal to this one, or the free one where it goes.
    size_t Seek(const Key& key, size_t hash) const
    {
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.hash == 0 || (slot.hash == hash && kestNoCaseEqual{}(slot.key, key)))
                return at;
        }
    }
    // Room for at least this many slots.
    void Grow(size_t wanted)
    {
        size_t size = 16;
        while (size < wanted)
            size *= 2;
        if (size <= m_slots.size())
            return;
        std::vector<Slot> old(size);
        old.swap(m_slots);
        m_mask = size - 1;
        for (Slot& slot : old) {
            if (slot.hash == 0)
                continue;
            size_t at = slot.hash & m_mask;
            while (m_slots[at].hash != 0)
                at = (at + 1) & m_mask;
            m_slots[at] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    size_t m_mask = 0;
};

class kestNoCaseIndex : public kestNoCaseIndexOf<QString>
{
public:
    // The first index of every text of the list.
    static kestNoCaseIndex Of(const QStringList& texts);
};

using kestNoCasePairIndex = kestNoCaseIndexOf<std::pair<QString, QString>>;
