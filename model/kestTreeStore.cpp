/*
 * Gives a read tree its memory: MakeNodes builds every node at once in one block, and AddDocument
 * packs each document record into growing blocks. Texts that documents repeat are kept once by
 * shareText and reached through pointers. The destructor destroys the nodes, then the blocks go
 * with their owners.
 */
#include "model/kestTreeStore.h"

#include "model/kestTreeItem.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The system's huge page. Record blocks grow from the first size to it, so a
// small tree takes little; a larger record gets a block of its own.
constexpr size_t kHugePage = size_t(2) << 20;
// Later blocks double from this size, so the block made after seven others is a full huge page.
constexpr size_t kFirstBlockBytes = size_t(16) << 10;
constexpr size_t kRecordAlign = alignof(const QString*);

} // namespace

kestTreeStore::kestTreeStore() = default;

kestTreeStore::~kestTreeStore()
{
    // Only nodes that MakeNodes finished building are destroyed, as m_nodeCount counts them one by
    // one.
    for (size_t i = 0; i < m_nodeCount; ++i)
        m_nodes[i].kestTreeItem::~kestTreeItem();
}

void kestTreeStore::FreeBlock::operator()(void* block) const
{
    std::free(block);
}

kestTreeStore::Block kestTreeStore::makeBlock(size_t& bytes)
{
    if (bytes < kHugePage) {
        Block block(std::malloc(bytes));
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    // aligned_alloc wants a size that is a multiple of its alignment; the rounded size goes back
    // to the caller as the block's size.
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    Block block(std::aligned_alloc(kHugePage, bytes));
    if (!block)
        throw std::bad_alloc();
    // Only advice: without huge pages the block works the same.
    ::madvise(block.get(), bytes, MADV_HUGEPAGE);
    return block;
}

void* kestTreeStore::allocate(size_t bytes)
{
    // Rounds up so that the next record's pointers stay aligned: 28 bytes become 32 with 8-byte
    // pointers.
    bytes = (bytes + kRecordAlign - 1) & ~(kRecordAlign - 1);
    if (m_blocks.empty() || m_blockSize - m_blockUsed < bytes) {
        // The rest of the full block is left unused. A record larger than the block size gets a
        // block of exactly its own size.
        size_t size = std::max(bytes, std::min(kHugePage, kFirstBlockBytes << std::min<size_t>(m_blocks.size(), 7)));
        m_blocks.push_back(makeBlock(size));
        m_blockSize = size;
        m_blockUsed = 0;
    }
    void* at = static_cast<std::byte*>(m_blocks.back().get()) + m_blockUsed;
    m_blockUsed += bytes;
    return at;
}

const QString* kestTreeStore::shareText(const QString& text)
{
    const auto found = m_textIndex.constFind(text);
    if (found != m_textIndex.cend())
        return found.value();
    // A deque never moves its elements as it grows, so pointers handed out stay valid.
    const QString* kept = &m_texts.emplace_back(text);
    m_textIndex.insert(text, kept);
    return kept;
}

const kestTreeDocument* kestTreeStore::AddDocument(quint32 flags, const QString& name, const QString* const texts[6])
{
    const QString* kept[6];
    int count = 0;
    // Bit 0 and the text bits are set again from what this call was given, not from the flags
    // passed in.
    flags &= ~(kestTreeDocument::kTextBits | 1u);
    if (!name.isEmpty())
        flags |= 1u;
    for (int i = 0; i < 6; ++i) {
        if (texts[i] && !texts[i]->isEmpty()) {
            kept[count++] = shareText(*texts[i]);
            flags |= quint32(1) << (i + 1);
        }
    }
    const size_t bytes =
        sizeof(kestTreeDocument) + sizeof(const QString*) * size_t(count) + sizeof(char16_t) * size_t(name.size());
    auto* record = new (allocate(bytes)) kestTreeDocument;
    record->flags = flags;
    record->nameLength = quint32(name.size());
    std::memcpy(const_cast<const QString**>(record->Texts()), kept, sizeof(const QString*) * size_t(count));
    std::memcpy(const_cast<char16_t*>(record->NameUnits()), name.utf16(), sizeof(char16_t) * size_t(name.size()));
    return record;
}

kestTreeItem* kestTreeStore::MakeNodes(size_t count)
{
    size_t bytes = sizeof(kestTreeItem) * count;
    m_nodeBlock = makeBlock(bytes);
    m_nodes = static_cast<kestTreeItem*>(m_nodeBlock.get());
    // Counting after each construction keeps the destructor right if a constructor throws.
    for (; m_nodeCount < count; ++m_nodeCount)
        new (&m_nodes[m_nodeCount]) kestTreeItem(kestTreeItem::kInStoreBit);
    return m_nodes;
}

void kestTreeStore::FinishDocuments()
{
    // Records keep their pointers into m_texts, which stays; only the lookup is dropped.
    m_textIndex = {};
}
