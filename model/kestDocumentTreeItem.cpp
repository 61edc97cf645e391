/*
 * Packs a document tree record into a flag word followed by only the strings it holds, and unpacks
 * it again. The word says which of the name and six texts are present and keeps the mark, the two
 * states and the signed kind in fixed bit groups. Store writes the word and then each present
 * string in bit order. Serialize's loading side reads the word, sets the four numbers from it, and
 * reads or clears each string by the same bits. The constructor copies a kestTreeItem's fields.
 */
#include "model/kestDocumentTreeItem.h"

#include "model/kestTreeItem.h"
#include "platform/CArchive.h"

#include <cstdlib>

IMPLEMENT_SERIAL(kestDocumentTreeItem, 1)

namespace {

// Bit layout: 0 is the name, 1 to 6 the texts, 8 to 9 the mark, 16 to 19 and 20 to 23 the two
// states, 24 upward the kind's magnitude, and 31 the kind's sign.
constexpr int kMarkShift = 8;
constexpr int kMarkBits = 2;
constexpr int kState1Shift = 16;
constexpr int kState2Shift = 20;
constexpr int kStateBits = 4;
constexpr int kKindShift = 24;
constexpr quint32 kKindNegative = 0x80000000u;

// The texts after the name, in the order of their bits in the flag word;
// the name has bit 0.
constexpr QString kestDocumentTreeItem::*kTexts[] = {
    &kestDocumentTreeItem::m_TextC, &kestDocumentTreeItem::m_TextA, &kestDocumentTreeItem::m_TextB,
    &kestDocumentTreeItem::m_TextD, &kestDocumentTreeItem::m_TextE, &kestDocumentTreeItem::m_Owner};

// 1 to width sets that bit of the group (counting from 1); anything else none.
quint32 oneHot(qint32 value, int shift, int width)
{
    // For example, mark 2 sets bit 8+2-1 = 9; a value of 0 or above the width sets nothing and so
    // decodes to 0.
    return value >= 1 && value <= width ? quint32(1) << (shift + value - 1) : 0;
}

// The lowest bit set in the group, counting from 1; 0 for none.
qint32 fromOneHot(quint32 flags, int shift, int width)
{
    // Only the lowest set bit counts, so a word with bits 16 and 18 both set decodes to state 1.
    for (int bit = 0; bit < width; ++bit) {
        if (flags & (quint32(1) << (shift + bit)))
            return bit + 1;
    }
    return 0;
}

} // namespace

kestDocumentTreeItem::kestDocumentTreeItem(const kestTreeItem& node)
    : m_Name(node.Name()), m_TextA(node.TextA()), m_State1(node.State1()), m_State2(node.State2()),
      m_TextB(node.TextB()), m_TextC(node.TextC()), m_Owner(node.Owner()), m_TextD(node.TextD()),
      m_TextE(node.TextE()), m_Kind(node.Kind()), m_Mark(node.Mark())
{
}

namespace {

// The flag word of a record with these fields.
quint32 flagWordOf(const QString& name, const QString* const texts[6], qint32 state1, qint32 state2, qint32 kind,
                   qint32 mark)
{
    quint32 flags = name.isEmpty() ? 0 : kestDocumentTreeItem::kHasName;
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        if (!texts[i]->isEmpty())
            flags |= quint32(1) << (i + 1);
    }
    flags |= oneHot(mark, kMarkShift, kMarkBits);
    flags |= oneHot(state1, kState1Shift, kStateBits);
    flags |= oneHot(state2, kState2Shift, kStateBits);
    // Widening to 64 bits first gives a defined magnitude even for the most negative qint32; bits
    // beyond kMaxKindMagnitude are dropped.
    const quint32 magnitude = quint32(std::abs(qint64(kind))) & quint32(kestDocumentTreeItem::kMaxKindMagnitude);
    flags |= magnitude << kKindShift;
    // For example, kind -3 stores 3 at bit 24 and sets bit 31, and KindOf gives back -3.
    if (kind < 0)
        flags |= kKindNegative;
    return flags;
}

} // namespace

void kestDocumentTreeItem::Store(CArchive& ar, const QString& name, const QString* const texts[6], qint32 state1,
                                 qint32 state2, qint32 kind, qint32 mark)
{
    const quint32 flags = flagWordOf(name, texts, state1, state2, kind, mark);
    ar << flags;
    if (flags & kHasName)
        ar << name;
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        if (flags & (quint32(1) << (i + 1)))
            ar << *texts[i];
    }
}

quint32 kestDocumentTreeItem::FlagWord() const
{
    // The texts must be listed in kTexts order, since flagWordOf assigns the bits by index;
    // Serialize's storing list follows the same rule.
    const QString* const texts[] = {&m_TextC, &m_TextA, &m_TextB, &m_TextD, &m_TextE, &m_Owner};
    return flagWordOf(m_Name, texts, m_State1, m_State2, m_Kind, m_Mark);
}

qint32 kestDocumentTreeItem::MarkOf(quint32 flags)
{
    return fromOneHot(flags, kMarkShift, kMarkBits);
}

qint32 kestDocumentTreeItem::State1Of(quint32 flags)
{
    return fromOneHot(flags, kState1Shift, kStateBits);
}

qint32 kestDocumentTreeItem::State2Of(quint32 flags)
{
    return fromOneHot(flags, kState2Shift, kStateBits);
}

qint32 kestDocumentTreeItem::KindOf(quint32 flags)
{
    const qint32 magnitude = qint32((flags >> kKindShift) & quint32(kMaxKindMagnitude));
    return (flags & kKindNegative) ? -magnitude : magnitude;
}

void kestDocumentTreeItem::SetFromFlagWord(quint32 flags)
{
    m_Mark = MarkOf(flags);
    m_State1 = State1Of(flags);
    m_State2 = State2Of(flags);
    m_Kind = KindOf(flags);
}

void kestDocumentTreeItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const QString* const texts[] = {&m_TextC, &m_TextA, &m_TextB, &m_TextD, &m_TextE, &m_Owner};
        Store(ar, m_Name, texts, m_State1, m_State2, m_Kind, m_Mark);
        return;
    }
    quint32 flags = 0;
    ar >> flags;
    SetFromFlagWord(flags);
    if (flags & kHasName)
        ar >> m_Name;
    else
        m_Name.clear();
    // Absent texts are cleared, so an item loaded twice keeps nothing of the earlier record.
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        if (flags & (quint32(1) << (i + 1)))
            this->*kTexts[i] = ar.ReadString();
        else
            (this->*kTexts[i]).clear();
    }
}
