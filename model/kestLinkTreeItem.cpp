/*
 * Packs a tree node's position into a flag word followed only by its non-zero numbers, and unpacks
 * it the same way.
 */
#include "model/kestLinkTreeItem.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(kestLinkTreeItem, 1)

void kestLinkTreeItem::Serialize(CArchive& ar)
{
    struct Number
    {
        quint32 bit;
        qint32* value;
    };
    const Number numbers[] = {{kHasChild, &m_Child}, {kHasSibling, &m_Sibling}, {kHasParent, &m_Parent}};

    if (ar.IsStoring()) {
        // Example: LinkValue 3, child 5, no sibling and parent 1 give 0x50003, followed by 5, 1
        // and DocIndex; only LinkValue's low 16 bits travel.
        quint32 flags = quint32(m_LinkValue) & 0xFFFFu;
        for (const Number& n : numbers) {
            if (*n.value != 0)
                flags |= n.bit;
        }
        if (m_LinkFlag1)
            flags |= kLinkFlag1;
        if (m_LinkFlag2)
            flags |= kLinkFlag2;
        ar << flags;
        for (const Number& n : numbers) {
            if (*n.value != 0)
                ar << *n.value;
        }
        ar << m_DocIndex;
        return;
    }
    quint32 flags = 0;
    ar >> flags;
    m_LinkValue = qint32(flags & 0xFFFFu);
    m_LinkFlag1 = (flags & kLinkFlag1) ? 1 : 0;
    m_LinkFlag2 = (flags & kLinkFlag2) ? 1 : 0;
    // A number whose bit is clear is reset to 0, so no value from an earlier read survives.
    for (const Number& n : numbers) {
        *n.value = 0;
        if (flags & n.bit)
            ar >> *n.value;
    }
    ar >> m_DocIndex;
}
