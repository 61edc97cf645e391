/*
 * Keeps title-block attribute lists unique by case-folded block name and streams them as
 * positional XMLStore fields. AddUnique is the only way blocks enter the array, so the list and
 * the name index stay in step; AppendCopies and Read both go through it. NewBlock is virtual so
 * that copies take the derived block type, and writeBlock gives base and derived blocks the same
 * two fields.
 */
#include "model/kestAcadAttributeArray.h"

#include "model/kestStreamHelpers.h"
#include "protocol/XMLStore.h"

namespace {

// A block's name head and its attribute count.
constexpr qint64 kMinBlockBytes = 12;

void writeBlock(XMLStore& store, const kestBaseAcadBlockAttributeData& block)
{
    // The name comes first, then the attribute names; a block's Read takes them back in this
    // order.
    store.WriteString("OneBlockName", block.GetBlockName());
    store.WriteArray("AllAttributesForBlock", block.GetAttributeNames());
}

} // namespace

int kestAcadBlockAttributeData::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    writeBlock(store, *this);
    return 1;
}

int kestAcadBlockAttributeData::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_BlockName = store.ReadString("OneBlockName");
    store.ReadArray("AllAttributesForBlock", m_AttributeNames);
    return 1;
}

kestBaseAcadAttributeArray::~kestBaseAcadAttributeArray()
{
    RemoveAll();
}

void kestBaseAcadAttributeArray::RemoveAll()
{
    qDeleteAll(m_blocks);
    m_blocks.clear();
    m_byName.clear();
}

kestBaseAcadBlockAttributeData*
kestBaseAcadAttributeArray::AddUnique(std::unique_ptr<kestBaseAcadBlockAttributeData> block)
{
    if (!block)
        return nullptr;
    const QString key = block->GetBlockName().toCaseFolded();
    // A key already held wins. With "TITLE" held and "title" given, the held block is returned and
    // the given one is deleted when block leaves scope.
    if (kestBaseAcadBlockAttributeData* held = m_byName.value(key))
        return held; // the given block goes with its owner
    m_blocks.append(block.release());
    m_byName.insert(key, m_blocks.back());
    return m_blocks.back();
}

kestBaseAcadBlockAttributeData* kestBaseAcadAttributeArray::NewBlock(const QString& blockName) const
{
    return new kestBaseAcadBlockAttributeData(blockName);
}

void kestBaseAcadAttributeArray::AppendCopies(const kestBaseAcadAttributeArray& other)
{
    if (&other == this)
        return;
    for (const kestBaseAcadBlockAttributeData* block : std::as_const(other.m_blocks)) {
        std::unique_ptr<kestBaseAcadBlockAttributeData> copy(NewBlock(block->GetBlockName()));
        copy->SetAttributeNames(block->GetAttributeNames());
        AddUnique(std::move(copy));
    }
}

kestBaseAcadBlockAttributeData* kestAcadAttributeArray::NewBlock(const QString& blockName) const
{
    return new kestAcadBlockAttributeData(blockName);
}

int kestAcadAttributeArray::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteInt("Array Size", qint32(m_blocks.size()));
    for (const kestBaseAcadBlockAttributeData* block : m_blocks)
        writeBlock(store, *block);
    return 1;
}

int kestAcadAttributeArray::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Old blocks are deleted first, so a read replaces the content rather than appending to it. A
    // repeated name in the stream makes GetSize smaller than the count that was written.
    RemoveAll();
    const qint32 count = ReadBoundedCount(store, "Array Size", kMinBlockBytes);
    for (qint32 i = 0; i < count; ++i) {
        auto block = std::make_unique<kestAcadBlockAttributeData>();
        block->Read(store);
        AddUnique(std::move(block));
    }
    return 1;
}
