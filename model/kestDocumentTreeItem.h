#pragma once
// The document half of a tree node as it travels: the names, texts and states
// that nodes of equal name share, packed behind one flag word. A tree is
// written through it; a tree that is read keeps the flag word as it came.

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

    // The record of these fields written as Serialize writes it, the texts
    // after the name (C, A, B, D, E, owner, the flag word's order) read where
    // they lie instead of copied into a record first.
    static void Store(CArchive& ar, const QString& name, const QString* const texts[6], qint32 state1,
                      qint32 state2, qint32 kind, qint32 mark);

    quint32 FlagWord() const;
    void SetFromFlagWord(quint32 flags);
    // The numbers a flag word carries: a group with no bit set is 0, one
    // with several is its lowest.
    static qint32 MarkOf(quint32 flags);
    static qint32 State1Of(quint32 flags);
    static qint32 State2Of(quint32 flags);
    static qint32 KindOf(quint32 flags);

    QString m_Name;
    QString m_TextA;
    qint32 m_State1 = 0;
    qint32 m_State2 = 0;
    QString m_TextB;
    QString m_TextC;
    QString m_Owner;
    QString m_TextD;
    QString m_TextE;
    qint32 m_Kind = 0;
    qint32 m_Mark = 0;
};
