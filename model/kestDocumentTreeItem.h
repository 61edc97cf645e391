#pragma once
// The document half of a tree node as it travels: the names, texts and states
// that nodes of equal name share, packed behind one flag word. It lives only
// while a tree is read or written.

#include "model/kestTreeText.h"
#include "platform/CObject.h"

#include <QString>

class kestTreeItem;

class kestDocumentTreeItem : public CObject
{
    DECLARE_SERIAL(kestDocumentTreeItem)

public:
    // Flag word: bits 0-6 say which strings follow, in this order.
    static constexpr quint32 kHasName = 0x1;
    static constexpr quint32 kHasTextC = 0x2;
    static constexpr quint32 kHasTextA = 0x4;
    static constexpr quint32 kHasTextB = 0x8;
    static constexpr quint32 kHasTextD = 0x10;
    static constexpr quint32 kHasTextE = 0x20;
    static constexpr quint32 kHasOwner = 0x40;
    // Bits 24-30 hold the magnitude of Kind, bit 31 its sign.
    static constexpr qint32 kMaxKindMagnitude = 0x7F;

    kestDocumentTreeItem() = default;
    // The document fields of a node.
    explicit kestDocumentTreeItem(const kestTreeItem& node);
    ~kestDocumentTreeItem() override = default;
    // Movable, so a growing table moves its records rather than copying them.
    kestDocumentTreeItem(const kestDocumentTreeItem&) = default;
    kestDocumentTreeItem(kestDocumentTreeItem&&) noexcept = default;
    kestDocumentTreeItem& operator=(const kestDocumentTreeItem&) = default;
    kestDocumentTreeItem& operator=(kestDocumentTreeItem&&) noexcept = default;

    // The flag word, then the strings it announces. States outside 1 to 4 and
    // marks outside 1 to 2 set no bit and so read back as 0; a Kind beyond
    // +-127 keeps only the low seven bits of its magnitude.
    void Serialize(CArchive& ar) override;

    // Gives the node this record's document fields.
    void CopyTo(kestTreeItem& node) const;

    quint32 FlagWord() const;
    void SetFromFlagWord(quint32 flags);

    QString m_Name;
    // Held as the nodes hold them, so every node of the document shares them.
    kestTreeText m_TextA;
    qint32 m_State1 = 0;
    qint32 m_State2 = 0;
    kestTreeText m_TextB;
    kestTreeText m_TextC;
    kestTreeText m_Owner;
    kestTreeText m_TextD;
    kestTreeText m_TextE;
    qint32 m_Kind = 0;
    qint32 m_Mark = 0;
};
