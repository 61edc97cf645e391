#pragma once
// The bulk load's names to the rows they were added in, without regard to
// case. A grid of a hundred thousand files asks it for every file an Add
// finds, so it is laid out for the cache: the lower-case names sit end to end
// in one buffer and the table is one array of small slots probed in a line,
// with part of each name's hash kept in its slot so that a search rarely
// reads a name. Filling it costs no allocation per name and emptying it
// frees two blocks.

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <vector>

class kestNameRowIndex
{
public:
    // The row of the name, replacing the row it had.
    void Insert(const QString& name, int row);
    // False when the name is not in the index.
    bool Find(const QString& name, int& row) const;
    void Remove(const QString& name);
    void Clear();
    int Count() const { return m_nCount; }

private:
    struct Slot
    {
        // The low half of the name's hash: where its search starts, and a
        // first test before the text is compared.
        quint32 hash = 0;
        qint32 row = 0;
        // The name's place in m_text; a size of 0 is a free slot, else the
        // name's length plus one.
        quint32 offset = 0;
        quint32 size = 0;
    };
    using Buffer = QVarLengthArray<char16_t, 256>;
    // The name in lower case, as QString::toLower gives it, in the buffer.
    static QStringView lowered(const QString& name, Buffer& buffer);
    static quint32 hashOf(QStringView key);
    QStringView keyOf(const Slot& slot) const
    {
        return QStringView(m_text.data() + slot.offset, qsizetype(slot.size) - 1);
    }
    // The slot holding the key, or the free slot where it would go.
    size_t probe(QStringView key, quint32 hash) const;
    // Moves the names to a table of the capacity; the text stays.
    void regrow(size_t capacity);
    // Drops the text of removed names.
    void compact();

    std::vector<Slot> m_slots;
    std::vector<char16_t> m_text;
    int m_nCount = 0;
    // Text of removed names still in m_text.
    size_t m_nDeadText = 0;
};
