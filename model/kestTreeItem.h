#pragma once
// One node of the vault's tree of projects and documents, joined to the others
// by first-child, next-sibling and parent pointers. A node never owns the
// nodes it points to: whole trees are freed with DeleteTree.
//
// On the wire a tree is flat: a table of document records, in which nodes of
// equal name share one record, then one position record per node naming its
// document by index and its neighbours by node number (the root is 1). Flat
// means no reader or writer here ever recurses, however deep the tree.

#include "platform/CException.h"
#include "model/kestTreeText.h"
#include "platform/CObject.h"

#include <QString>

class kestTreeItem : public CObject
{
    DECLARE_SERIAL(kestTreeItem)

public:
    // Kind of a project node, and of a node whose name holds '@'-separated parts.
    static constexpr qint32 kKindProject = 1;
    static constexpr qint32 kKindSplitName = -2;
    // Kind 4 of a project node: a toolbox library.
    static constexpr qint32 kProjectKindToolbox = 4;
    // Names of kind -2 nodes are split as they are read; on for the whole run.
    static constexpr bool kSplitNames = true;

    kestTreeItem() = default;
    ~kestTreeItem() override = default;
    // Every field, the links included, value by value.
    kestTreeItem(const kestTreeItem&) = default;
    kestTreeItem& operator=(const kestTreeItem&) = default;

    // Loading: reads a tree under this node, which becomes node 1. A tree of
    // no nodes leaves this node as it was. A document index, or a child,
    // sibling or parent number, outside the tables; a node reached twice
    // (cycles included); a parent that is not the node whose children hold
    // it: each stops the read with kestTreeLinkException. Nodes that nothing
    // reaches from the root are freed. On any failure every node made is freed
    // and this node keeps its fields and links. Old children are not freed:
    // the caller owns them.
    //
    // Storing: writes the tree under this node (its siblings included) and
    // leaves every node as it was. A node reached twice is refused with
    // kestTreeLinkException before anything is written.
    void SerializeTree(CArchive& ar);

    // Frees root's siblings and all their descendants, and root itself when
    // deleteRoot is set. A node reached twice is freed once. When root stays,
    // its child and sibling links are cleared, as the nodes they named are gone.
    static bool DeleteTree(kestTreeItem* root, bool deleteRoot);

    // 0 without an owner, 1 when user owns the document (case ignored), 2 when
    // someone else does.
    int GetOwnershipState(const QString& user) const;

    // Splits the name of a kind -2 node: up to five parts separated by '@',
    // three texts and two numbers. Only the fields the name has are set.
    void SplitName();

    QString m_Name;
    // The texts below are mostly empty or repeated, so each is one shared pointer.
    kestTreeText m_TextA;
    // For project nodes the project's kind.
    qint32 m_State1 = 0;
    qint32 m_State2 = 0;
    kestTreeText m_LocalText = DefaultLocalText();
    kestTreeText m_TextB;
    kestTreeText m_TextC;
    kestTreeText m_Owner;
    kestTreeText m_TextD;
    qint32 m_Kind = 0;
    qint32 m_LinkFlag1 = 0;
    qint32 m_LinkValue = 0;
    qint32 m_LocalValue1 = 0;
    qint32 m_LocalValue2 = 0;
    kestTreeText m_TextE;
    kestTreeItem* m_Child = nullptr;
    kestTreeItem* m_Sibling = nullptr;
    kestTreeItem* m_Parent = nullptr;
    qint32 m_LocalValue3 = 0;
    qint32 m_LinkFlag2 = 0;
    qint32 m_Mark = 0;
    qint32 m_Visited = 0;
    kestTreeText m_UnsplitName;
    kestTreeText m_SplitPart1;
    kestTreeText m_SplitPart2;
    kestTreeText m_SplitPart3;
    qint32 m_SplitNumber1 = -1;
    qint32 m_SplitNumber2 = -1;

private:
    // "0", shared by every node that keeps it.
    static kestTreeText DefaultLocalText();
    void readTree(CArchive& ar);
    void writeTree(CArchive& ar) const;
};

// A tree whose links cannot be taken as they are. It is the framework's
// invalid-argument exception, so callers that catch that catch this too; the
// message names the node and the link.
class kestTreeLinkException : public CInvalidArgException
{
public:
    explicit kestTreeLinkException(QString message) : m_message(std::move(message)) {}
    QString GetErrorMessage() const override { return m_message; }

private:
    QString m_message;
};
