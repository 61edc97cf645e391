#include "operations/kestNameRowIndex.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr size_t kFirstCapacity = 64;

} // namespace

QStringView kestNameRowIndex::lowered(const QString& name, Buffer& buffer)
{
    // Most file names are plain ASCII, lowered here without a new string;
    // any other name is lowered as QString does it.
    const char16_t* text = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype size = name.size();
    if (std::all_of(text, text + size, [](char16_t c) { return c < 0x80; })) {
        buffer.resize(size);
        std::transform(text, text + size, buffer.data(),
                       [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; });
    } else {
        const QString lower = name.toLower();
        buffer.resize(lower.size());
        std::copy_n(reinterpret_cast<const char16_t*>(lower.utf16()), lower.size(), buffer.data());
    }
    return QStringView(buffer.data(), buffer.size());
}

quint32 kestNameRowIndex::hashOf(QStringView key)
{
    return quint32(qHash(key, size_t(0)));
}

size_t kestNameRowIndex::probe(QStringView key, quint32 hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.size == 0 || (slot.hash == hash && keyOf(slot) == key))
            return i;
    }
}

void kestNameRowIndex::regrow(size_t capacity)
{
    // The slots keep their hashes, so growing never reads a name.
    std::vector<Slot> table(capacity);
    const size_t mask = capacity - 1;
    for (const Slot& slot : m_slots) {
        if (slot.size == 0)
            continue;
        size_t i = slot.hash & mask;
        while (table[i].size != 0)
            i = (i + 1) & mask;
        table[i] = slot;
    }
    m_slots = std::move(table);
}

void kestNameRowIndex::compact()
{
    std::vector<char16_t> text;
    text.reserve(m_text.size() - m_nDeadText);
    for (Slot& slot : m_slots) {
        if (slot.size == 0)
            continue;
        const QStringView key = keyOf(slot);
        slot.offset = quint32(text.size());
        text.insert(text.end(), key.utf16(), key.utf16() + key.size());
    }
    m_text = std::move(text);
    m_nDeadText = 0;
}

void kestNameRowIndex::Insert(const QString& name, int row)
{
    // At most three slots in four taken keeps the runs a search walks short.
    if (size_t(m_nCount + 1) * 4 > m_slots.size() * 3)
        regrow(std::max(kFirstCapacity, m_slots.size() * 2));
    Buffer buffer;
    const QStringView key = lowered(name, buffer);
    const quint32 hash = hashOf(key);
    Slot& slot = m_slots[probe(key, hash)];
    if (slot.size == 0) {
        slot = {hash, 0, quint32(m_text.size()), quint32(key.size()) + 1};
        m_text.insert(m_text.end(), buffer.begin(), buffer.end());
        ++m_nCount;
    }
    slot.row = row;
}

bool kestNameRowIndex::Find(const QString& name, int& row) const
{
    if (m_nCount == 0)
        return false;
    Buffer buffer;
    const QStringView key = lowered(name, buffer);
    const Slot& slot = m_slots[probe(key, hashOf(key))];
    if (slot.size == 0)
        return false;
    row = slot.row;
    return true;
}

void kestNameRowIndex::Remove(const QString& name)
{
    if (m_nCount == 0)
        return;
    Buffer buffer;
    const QStringView key = lowered(name, buffer);
    size_t hole = probe(key, hashOf(key));
    if (m_slots[hole].size == 0)
        return;
    m_nDeadText += m_slots[hole].size - 1;
    --m_nCount;
    // The slots after the hole move back into it where their searches pass
    // it, so no search ever stops at a gap before its name.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = (hole + 1) & mask; m_slots[i].size != 0; i = (i + 1) & mask) {
        const size_t home = m_slots[i].hash & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_slots[hole] = m_slots[i];
            hole = i;
        }
    }
    m_slots[hole] = Slot();
    // Names removed one by one leave their text behind until it outweighs
    // what is still in use.
    if (m_nDeadText > 4096 && m_nDeadText * 2 > m_text.size())
        compact();
}

void kestNameRowIndex::Clear()
{
    m_slots = {};
    m_text = {};
    m_nCount = 0;
    m_nDeadText = 0;
}
