#pragma once
// The ordered list of owned records that every document record keeps, with
// the list's own iteration cursor. The list never holds null.

#include "model/kestStreamLimits.h"

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

template <typename T> class kestOwnedList
{
public:
    qsizetype Count() const { return qsizetype(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    T* At(qsizetype index) const { return m_items[size_t(index)].get(); }
    T* Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }

    T* Append(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    void Clear()
    {
        m_items.clear();
        m_cursor = 0;
    }
    void RemoveAt(qsizetype index) { m_items.erase(m_items.begin() + index); }

    template <typename Pred> qsizetype IndexOf(Pred pred) const
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (pred(*m_items[i]))
                return qsizetype(i);
        }
        return -1;
    }
    template <typename Pred> T* FindFirst(Pred pred) const
    {
        const qsizetype index = IndexOf(pred);
        return index < 0 ? nullptr : At(index);
    }

    void Reset() { m_cursor = 0; }
    T* Next() { return m_cursor < Count() ? At(m_cursor++) : nullptr; }
    // Null on the first position; else one step back and that element.
    T* Prev()
    {
        if (m_cursor <= 0 || m_items.empty())
            return nullptr;
        m_cursor = std::min(m_cursor, Count()) - 1;
        return At(m_cursor);
    }
    qsizetype Cursor() const { return m_cursor; }
    void SetCursor(qsizetype cursor) { m_cursor = cursor; }

    // Reads count elements made by make(), each only while the bytes it needs
    // at the least are left; an element whose read fails is dropped, the ones
    // before it stay.
    template <typename Store, typename Make>
    void ReadAppend(Store& store, qint32 count, qint64 minBytes, Make make)
    {
        for (qint32 i = 0; i < count; ++i) {
            kestStreamLimits::RequireItems(store, 1, minBytes);
            std::unique_ptr<T> item = make();
            item->Read(store);
            Append(std::move(item));
        }
    }

    // "Count" and the elements, the common form of a list in the stream.
    template <typename Store> void WriteCounted(Store& store, const char* tag) const
    {
        store.WriteInt(tag, qint32(m_items.size()));
        for (const auto& item : m_items)
            item->Write(store);
    }
    // Empties the list, reads the count and the elements, and puts the
    // cursor on the first one.
    template <typename Store, typename Make>
    void ReadCounted(Store& store, const char* tag, qint64 minBytes, Make make)
    {
        Clear();
        ReadAppend(store, store.ReadInt(tag), minBytes, make);
        Reset();
    }

    typename std::vector<std::unique_ptr<T>>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<std::unique_ptr<T>>::const_iterator end() const { return m_items.end(); }
    std::vector<std::unique_ptr<T>>& Items() { return m_items; }

private:
    std::vector<std::unique_ptr<T>> m_items;
    qsizetype m_cursor = 0;
};
