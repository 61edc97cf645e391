#pragma once
// The position half of a tree node as it travels: which document record it
// shows and the numbers of its first child, next sibling and parent (1 for the
// root, 0 for none). It lives only while a tree is read or written.

#include "platform/CObject.h"

class kestLinkTreeItem : public CObject
{
    DECLARE_SERIAL(kestLinkTreeItem)

public:
    // Flag word: bits 0-15 carry LinkValue; these say what else is there.
    static constexpr quint32 kHasChild = 0x10000;
    static constexpr quint32 kHasSibling = 0x20000;
    static constexpr quint32 kHasParent = 0x40000;
    static constexpr quint32 kLinkFlag1 = 0x1000000;
    static constexpr quint32 kLinkFlag2 = 0x2000000;
    // Flag word and DocIndex: the least one record takes.
    static constexpr qint64 kMinBytes = 8;

    kestLinkTreeItem() = default;
    ~kestLinkTreeItem() override = default;

    // The flag word, the child, sibling and parent numbers that are not 0 (in
    // that order), then DocIndex. A number read is not checked here: the tree
    // reader knows how many nodes there are.
    void Serialize(CArchive& ar) override;

    qint32 m_DocIndex = 0;
    qint32 m_LinkFlag1 = 0;
    qint32 m_LinkValue = 0;
    qint32 m_Child = 0;
    qint32 m_Sibling = 0;
    qint32 m_Parent = 0;
    qint32 m_LinkFlag2 = 0;
};
