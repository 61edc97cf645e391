#pragma once
// The memory of a vault tree that was read: its nodes in one block, and the
// document records they point to. The root of the tree owns the store, so
// the tree goes with the root whether or not anybody frees it.
//
// A document record is packed for a vault of a million nodes: the flag word
// it travelled with (which texts it has, its states, mark and kind), the
// name's UTF-16 units in place, and one pointer per text it has to a text the
// store keeps once however many documents repeat it (owners, dates, states).
// Records lie back to back in large blocks, so a document costs little more
// than its name.

#include <QHash>
#include <QString>

#include <bit>
#include <deque>
#include <memory>
#include <vector>

class kestTreeItem;

struct kestTreeDocument
{
    // The texts after the name, as the flag word has them: bits 1 to 6.
    static constexpr quint32 kTextBits = 0x7E;

    quint32 flags = 0;
    quint32 nameLength = 0;

    // One pointer per text bit set, in bit order, right after the header.
    const QString* const* Texts() const { return reinterpret_cast<const QString* const*>(this + 1); }
    const char16_t* NameUnits() const
    {
        return reinterpret_cast<const char16_t*>(Texts() + std::popcount(flags & kTextBits));
    }
    QString Name() const { return QString(reinterpret_cast<const QChar*>(NameUnits()), qsizetype(nameLength)); }
    // The text of one bit of the flag word where the store keeps it; null
    // when the record has none.
    const QString* TextOf(quint32 bit) const
    {
        return (flags & bit) ? Texts()[std::popcount(flags & kTextBits & (bit - 1))] : nullptr;
    }
    // The text of one bit of the flag word; empty when the record has none.
    QString Text(quint32 bit) const
    {
        const QString* text = TextOf(bit);
        return text ? *text : QString();
    }
};

class kestTreeStore
{
public:
    kestTreeStore();
    ~kestTreeStore();
    kestTreeStore(const kestTreeStore&) = delete;
    kestTreeStore& operator=(const kestTreeStore&) = delete;

    // A record of the flag word, the name and the texts its bits 1 to 6
    // announce (in bit order; texts that came empty drop their bit).
    const kestTreeDocument* AddDocument(quint32 flags, const QString& name, const QString* const texts[6]);

    // The one block of count nodes, made once.
    kestTreeItem* MakeNodes(size_t count);

    // The table of repeated texts is needed only while records are added.
    void FinishDocuments();

    // Keeps the store of an earlier read into the same root until this one goes.
    void Keep(std::unique_ptr<kestTreeStore> previous) { m_previous = std::move(previous); }

private:
    struct FreeBlock
    {
        void operator()(void* block) const;
    };
    using Block = std::unique_ptr<void, FreeBlock>;
    // A block of at least bytes; a large one in huge pages where the system
    // offers them: a million nodes fill it at once, and one fault per huge
    // page costs far less than one per small page.
    static Block makeBlock(size_t& bytes);
    const QString* shareText(const QString& text);
    void* allocate(size_t bytes);

    std::vector<Block> m_blocks;
    size_t m_blockUsed = 0;
    size_t m_blockSize = 0;
    std::deque<QString> m_texts;
    QHash<QString, const QString*> m_textIndex;
    Block m_nodeBlock;
    kestTreeItem* m_nodes = nullptr;
    size_t m_nodeCount = 0;
    std::unique_ptr<kestTreeStore> m_previous;
};
