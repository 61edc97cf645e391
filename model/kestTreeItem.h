#pragma once
// One node of the vault's tree of projects and documents, joined to the others
// by first-child, next-sibling and parent pointers.
//
// On the wire a tree is flat: a table of document records, in which nodes of
// equal name share one record, then one position record per node naming its
// document by index and its neighbours by node number (the root is 1). Flat
// means no reader or writer here ever recurses, however deep the tree.
//
// A tree that is read keeps its nodes in one block that the root owns, with
// the document records they share beside them: a node is small, a document's
// fields are held once however many nodes show it, and the whole tree goes
// with its root even when nobody calls DeleteTree. Nodes made one by one with
// new are the caller's, and DeleteTree frees them.
//
// A node's own fields (its document's, its local ones and those of a split
// name) are read and set through the accessors below. They have value
// semantics: setting one on a node never changes another node, and a node
// that sets nothing costs no more than the links and one pointer.

#include "platform/CException.h"
#include "platform/CObject.h"

#include <QString>

#include <memory>

class kestTreeStore;
struct kestTreeDocument;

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

    // The texts and numbers a node carries besides its links and position.
    enum class Text : quint8
    {
        Name,
        TextA,
        TextB,
        TextC,
        TextD,
        TextE,
        Owner,
        LocalText,
        UnsplitName,
        SplitPart1,
        SplitPart2,
        SplitPart3,
        Count
    };
    enum class Number : quint8
    {
        State1,
        State2,
        Kind,
        Mark,
        LocalValue1,
        LocalValue2,
        LocalValue3,
        SplitNumber1,
        SplitNumber2,
        Count
    };

    kestTreeItem();
    ~kestTreeItem() override;
    // Every field, the links included, value by value. The nodes a tree
    // owns are not part of a node's value: a copy owns none, and a node
    // assigned to keeps the ones it had.
    kestTreeItem(const kestTreeItem& other);
    kestTreeItem& operator=(const kestTreeItem& other);

    // Loading: reads a tree under this node, which becomes node 1 and owns
    // the nodes read. A tree of no nodes leaves this node as it was. A
    // document index, or a child, sibling or parent number, outside the
    // tables; a node reached twice (cycles included); a parent that is not
    // the node whose children hold it: each stops the read with
    // kestTreeLinkException. Nodes that nothing reaches from the root are
    // left out of the tree. On any failure every node made is freed and this
    // node keeps its fields and links. Old children are not freed: the nodes
    // of an earlier read stay with this node until it goes.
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

    // Every field back to its constructor value; the links stay.
    void ClearFields();

    QString GetText(Text which) const;
    void SetText(Text which, const QString& value);
    qint32 GetNumber(Number which) const;
    void SetNumber(Number which, qint32 value);

    // The project's or document's name; the extension chooses the tree icon.
    QString Name() const { return GetText(Text::Name); }
    void SetName(const QString& v) { SetText(Text::Name, v); }
    // For project nodes the copy-project dialog collects it.
    QString TextA() const { return GetText(Text::TextA); }
    void SetTextA(const QString& v) { SetText(Text::TextA, v); }
    QString TextB() const { return GetText(Text::TextB); }
    void SetTextB(const QString& v) { SetText(Text::TextB, v); }
    QString TextC() const { return GetText(Text::TextC); }
    void SetTextC(const QString& v) { SetText(Text::TextC, v); }
    QString TextD() const { return GetText(Text::TextD); }
    void SetTextD(const QString& v) { SetText(Text::TextD, v); }
    QString TextE() const { return GetText(Text::TextE); }
    void SetTextE(const QString& v) { SetText(Text::TextE, v); }
    // The user who owns the document; empty for none.
    QString Owner() const { return GetText(Text::Owner); }
    void SetOwner(const QString& v) { SetText(Text::Owner, v); }
    // Kept in memory only; "0" until set.
    QString LocalText() const { return GetText(Text::LocalText); }
    void SetLocalText(const QString& v) { SetText(Text::LocalText, v); }
    // The parts of a kind -2 name.
    QString UnsplitName() const { return GetText(Text::UnsplitName); }
    QString SplitPart1() const { return GetText(Text::SplitPart1); }
    QString SplitPart2() const { return GetText(Text::SplitPart2); }
    QString SplitPart3() const { return GetText(Text::SplitPart3); }

    // For project nodes the project's kind.
    qint32 State1() const { return GetNumber(Number::State1); }
    void SetState1(qint32 v) { SetNumber(Number::State1, v); }
    qint32 State2() const { return GetNumber(Number::State2); }
    void SetState2(qint32 v) { SetNumber(Number::State2, v); }
    qint32 Kind() const { return GetNumber(Number::Kind); }
    void SetKind(qint32 v) { SetNumber(Number::Kind, v); }
    qint32 Mark() const { return GetNumber(Number::Mark); }
    void SetMark(qint32 v) { SetNumber(Number::Mark, v); }
    qint32 LocalValue1() const { return GetNumber(Number::LocalValue1); }
    void SetLocalValue1(qint32 v) { SetNumber(Number::LocalValue1, v); }
    qint32 LocalValue2() const { return GetNumber(Number::LocalValue2); }
    void SetLocalValue2(qint32 v) { SetNumber(Number::LocalValue2, v); }
    qint32 LocalValue3() const { return GetNumber(Number::LocalValue3); }
    void SetLocalValue3(qint32 v) { SetNumber(Number::LocalValue3, v); }
    // -1 when the name had no such number or it was not a whole one.
    qint32 SplitNumber1() const { return GetNumber(Number::SplitNumber1); }
    qint32 SplitNumber2() const { return GetNumber(Number::SplitNumber2); }

    // The node's position: a 16-bit value and two flags (any value but 0
    // sets a flag, which then reads as 1).
    qint32 LinkValue() const { return m_linkValue; }
    void SetLinkValue(qint32 v) { m_linkValue = v; }
    qint32 LinkFlag1() const { return (m_bits & kLinkFlag1Bit) ? 1 : 0; }
    void SetLinkFlag1(qint32 v) { setBit(kLinkFlag1Bit, v != 0); }
    qint32 LinkFlag2() const { return (m_bits & kLinkFlag2Bit) ? 1 : 0; }
    void SetLinkFlag2(qint32 v) { setBit(kLinkFlag2Bit, v != 0); }
    // 1 while a tree is being written, 0 after it is read.
    qint32 Visited() const { return (m_bits & kVisitedBit) ? 1 : 0; }
    void SetVisited(qint32 v) { setBit(kVisitedBit, v != 0); }

    kestTreeItem* m_Child = nullptr;
    kestTreeItem* m_Sibling = nullptr;
    kestTreeItem* m_Parent = nullptr;

private:
    friend class kestTreeStore;
    struct Fields;

    static constexpr quint8 kLinkFlag1Bit = 0x1;
    static constexpr quint8 kLinkFlag2Bit = 0x2;
    static constexpr quint8 kVisitedBit = 0x4;
    // m_fields is a Fields of this node's own (shared with its copies until
    // one of them sets a field), not a document record of a store.
    static constexpr quint8 kOwnFieldsBit = 0x8;
    // The node lives in a store's block and is freed with it, never alone.
    static constexpr quint8 kInStoreBit = 0x10;
    // Set on the nodes a walk has reached, cleared before it ends.
    static constexpr quint8 kReachedBit = 0x20;

    // A node of a store's block.
    explicit kestTreeItem(quint8 bits);

    void setBit(quint8 bit, bool on) { m_bits = quint8(on ? (m_bits | bit) : (m_bits & ~bit)); }
    const Fields* ownFields() const;
    const kestTreeDocument* document() const;
    // The name where the node keeps it, without a copy; valid while the
    // node and its fields stay as they are.
    QStringView nameView() const;
    // This node's fields, made its own alone so that they can be changed.
    Fields& writableFields();
    // Takes other's fields: shares its own ones, copies a store's record.
    void takeFields(const kestTreeItem& other);
    void releaseFields();
    // Frees the nodes this node owns, its fields made its own first when
    // they lie in one of those stores.
    void releaseStores();
    void readTree(CArchive& ar);
    void writeTree(CArchive& ar) const;

    // A document record of a store, or Fields when kOwnFieldsBit is set;
    // null while every field has its constructor value.
    const void* m_fields = nullptr;
    qint32 m_linkValue = 0;
    quint8 m_bits = 0;
    // The nodes this node read, with their documents; null for most nodes.
    std::unique_ptr<kestTreeStore> m_store;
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
