#include "model/kestTreeItem.h"

#include "model/kestDocumentTreeItem.h"
#include "model/kestLinkTreeItem.h"
#include "model/kestStreamLimits.h"
#include "model/kestTreeStore.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

IMPLEMENT_SERIAL(kestTreeItem, 1)

// The fields of a node that set one of its own: every text and number, held
// by the node and shared with its copies until one of them changes a field.
struct kestTreeItem::Fields
{
    Fields()
    {
        texts[size_t(Text::LocalText)] = QStringLiteral("0");
        numbers[size_t(Number::SplitNumber1)] = -1;
        numbers[size_t(Number::SplitNumber2)] = -1;
    }
    Fields(const Fields& other)
    {
        std::copy(std::begin(other.texts), std::end(other.texts), std::begin(texts));
        std::copy(std::begin(other.numbers), std::end(other.numbers), std::begin(numbers));
    }
    explicit Fields(const kestTreeDocument& document);

    QString& text(Text which) { return texts[size_t(which)]; }
    qint32& number(Number which) { return numbers[size_t(which)]; }
    bool split();

    // The numbers first, then the texts a document record carries (the
    // enum's order): what a tree write reads of a node lies in its first
    // four cache lines.
    mutable std::atomic<int> ref{1};
    qint32 numbers[size_t(Number::Count)] = {};
    QString texts[size_t(Text::Count)];
};

namespace {

using Text = kestTreeItem::Text;
using Number = kestTreeItem::Number;

// A document record is at least its flag word.
constexpr qint64 kMinDocumentBytes = 4;

// The bit of the document flag word that announces a text; 0 for texts that
// do not travel (the name has bit 0 and is held apart).
constexpr quint32 documentBit(Text which)
{
    switch (which) {
    case Text::TextC:
        return kestDocumentTreeItem::kHasTextC;
    case Text::TextA:
        return kestDocumentTreeItem::kHasTextA;
    case Text::TextB:
        return kestDocumentTreeItem::kHasTextB;
    case Text::TextD:
        return kestDocumentTreeItem::kHasTextD;
    case Text::TextE:
        return kestDocumentTreeItem::kHasTextE;
    case Text::Owner:
        return kestDocumentTreeItem::kHasOwner;
    default:
        return 0;
    }
}

// The texts of a document record after its name, in flag-word order.
constexpr Text kDocumentTexts[] = {Text::TextC, Text::TextA, Text::TextB, Text::TextD, Text::TextE, Text::Owner};

QString defaultText(Text which)
{
    return which == Text::LocalText ? QStringLiteral("0") : QString();
}

qint32 defaultNumber(Number which)
{
    return which == Number::SplitNumber1 || which == Number::SplitNumber2 ? -1 : 0;
}

// The numbers a document record's flag word carries.
qint32 documentNumber(const kestTreeDocument& document, Number which)
{
    switch (which) {
    case Number::State1:
        return kestDocumentTreeItem::State1Of(document.flags);
    case Number::State2:
        return kestDocumentTreeItem::State2Of(document.flags);
    case Number::Kind:
        return kestDocumentTreeItem::KindOf(document.flags);
    case Number::Mark:
        return kestDocumentTreeItem::MarkOf(document.flags);
    default:
        return defaultNumber(which);
    }
}

// The numbers of one node's neighbours as they travel; 0 for none.
struct NodeNumbers
{
    qint32 child = 0;
    qint32 sibling = 0;
    qint32 parent = 0;
};

// An entry of the writer's numbering walk: a node still to number, the number
// of its parent and that of its previous sibling (0 for none).
struct kestTreeItemBlock
{
    const kestTreeItem* node;
    qint32 parent;
    qint32 previous;
};

[[noreturn]] void refuse(const QString& why)
{
    throw new kestTreeLinkException(QStringLiteral("Document tree refused: %1.").arg(why));
}

// Digits only, within 32 bits; anything else is no number.
qint32 wholeNumber(const QString& text)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 0x7FFFFFFF)
            return -1;
    }
    return qint32(value);
}

// One document record off the wire into the store.
const kestTreeDocument* readDocument(CArchive& ar, kestTreeStore& store)
{
    quint32 flags = 0;
    ar >> flags;
    QString name;
    if (flags & kestDocumentTreeItem::kHasName)
        name = ar.ReadString();
    QString texts[std::size(kDocumentTexts)];
    const QString* present[std::size(kDocumentTexts)] = {};
    for (size_t i = 0; i < std::size(kDocumentTexts); ++i) {
        if (flags & (quint32(1) << (i + 1))) {
            texts[i] = ar.ReadString();
            present[i] = &texts[i];
        }
    }
    return store.AddDocument(flags, name, present);
}

// A list that grows a block at a time and never moves what it holds: the
// write's list of a large tree is not copied on its way to its last node,
// and no block of it is so large that the allocator would map it fresh
// from the system on every write instead of reusing what the last gave back.
template <typename T> class BlockList
{
public:
    T& operator[](size_t i) { return m_blocks[i >> kShift][i & kMask]; }
    const T& operator[](size_t i) const { return m_blocks[i >> kShift][i & kMask]; }
    size_t size() const { return m_size; }
    void push_back(const T& value)
    {
        if ((m_size >> kShift) == m_blocks.size())
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
        (*this)[m_size++] = value;
    }

private:
    static constexpr size_t kShift = 14;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};

// A memory file that grows by half again each time, so records written
// aside are moved a few times in all, not once per fixed step.
class GrowingMemFile : public CMemFile
{
public:
    GrowingMemFile() : CMemFile(1 << 16) {}

protected:
    void GrowFile(std::size_t newLength) override
    {
        if (newLength <= m_nBufferSize)
            return;
        const std::size_t capacity = std::max({newLength, m_nBufferSize + m_nBufferSize / 2, std::size_t(1) << 16});
        quint8* block = m_lpBuffer ? Realloc(m_lpBuffer, capacity) : Alloc(capacity);
        if (!block)
            AfxThrowMemoryException();
        m_lpBuffer = block;
        m_nBufferSize = capacity;
    }
};

// Spreads every bit of a hash over the low ones a table's mask keeps.
size_t mixed(quint64 hash)
{
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return size_t(hash);
}

// Open addressing over a power-of-two table of 64-bit slots (0 is free),
// kept at most half full: a tree of a million nodes is numbered without a
// heap node per entry, and a slot tells most misses apart without a look
// elsewhere in memory.
class FlatSlots
{
public:
    // Grows the table when one more slot would fill more than half of it;
    // hashOf(slot) gives a taken slot's hash again.
    template <typename HashOf> void MakeRoom(size_t taken, HashOf hashOf)
    {
        if (2 * (taken + 1) <= m_slots.size())
            return;
        size_t size = std::max<size_t>(64, 2 * m_slots.size());
        while (size < 2 * (taken + 1))
            size *= 2;
        std::vector<quint64> old(size, 0);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (quint64 slot : old) {
            if (slot != 0)
                Free(hashOf(slot)) = slot;
        }
    }
    // The slot that holds a key of this hash, as same(slot) tells, or the
    // free one where it goes.
    template <typename Same> quint64& Find(size_t hash, Same same)
    {
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            quint64& slot = m_slots[at];
            if (slot == 0 || same(slot))
                return slot;
        }
    }

    // Asks for the line of the slot a key of this hash is looked for first,
    // ahead of the lookup.
    void Prefetch(size_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & m_mask]);
    }

private:
    quint64& Free(size_t hash)
    {
        return Find(hash, [](quint64) { return false; });
    }

    std::vector<quint64> m_slots;
    size_t m_mask = 0;
};

// The nodes a walk has reached, each slot the node's own address.
class ReachedNodes
{
public:
    // False when the node was reached before.
    bool Add(const kestTreeItem* node)
    {
        m_slots.MakeRoom(m_count, [](quint64 slot) { return mixed(slot); });
        const quint64 key = quintptr(node);
        quint64& slot = m_slots.Find(mixed(key), [&](quint64 taken) { return taken == key; });
        if (slot != 0)
            return false;
        slot = key;
        ++m_count;
        return true;
    }
    // Adds count nodes, nodeAt(i) giving each, with the slots of the next
    // few asked for while one is added; false at the first reached before.
    template <typename NodeAt> bool AddAll(size_t count, NodeAt nodeAt)
    {
        constexpr size_t kAhead = 8;
        m_slots.MakeRoom(m_count + count, [](quint64 slot) { return mixed(slot); });
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                m_slots.Prefetch(mixed(quintptr(nodeAt(i + kAhead))));
            if (!Add(nodeAt(i)))
                return false;
        }
        return true;
    }

private:
    FlatSlots m_slots;
    size_t m_count = 0;
};

// Whether a text holds ASCII only: its lower case is then its ASCII lower
// case, and needs no copy to be hashed or compared.
bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// The documents of a tree being written, one per name as its lower case
// reads. An ASCII name is its own key, seen where its node keeps it (the
// tree does not change while it is written) and folded as it is hashed and
// compared; any other name is keyed by its lower case, which folding leaves
// as it is. A slot holds the upper half of the key's hash and the
// document's number from 1.
class DocumentsByName
{
public:
    // Room for up to count names at once: the table and its lists are
    // sized before the first name instead of grown, moved and rehashed
    // again and again on the way to a large tree's last.
    void Reserve(size_t count)
    {
        m_slots.MakeRoom(count, [this](quint64 slot) { return m_hashes[indexOf(slot)]; });
        m_keys.reserve(count);
        m_hashes.reserve(count);
    }
    // The number of the document of this name, from 0; a name not seen
    // before gets the next number, and isNew says so.
    // The hash Number will look an ASCII name up by, its slot asked for
    // ahead of the lookup; 0 for any other name.
    size_t HashAhead(QStringView name) const
    {
        quint64 hash = 0xcbf29ce484222325ull;
        for (const QChar c : name) {
            if (c.unicode() >= 0x80)
                return 0;
            hash = (hash ^ asciiLower(c.unicode())) * 0x100000001b3ull;
        }
        const size_t mixedHash = mixed(hash);
        m_slots.Prefetch(mixedHash);
        return mixedHash;
    }
    // As Number, with the hash HashAhead gave (0 to work it out here).
    qint32 Number(QStringView name, size_t hashAhead, bool& isNew)
    {
        QString lowered;
        QStringView key = name;
        if (hashAhead == 0 && !isAscii(name)) {
            lowered = name.toString().toLower();
            key = lowered;
        }
        const size_t hash = hashAhead != 0 ? hashAhead : hashOf(key);
        const quint64 high = quint64(hash) & ~quint64(0xFFFFFFFF);
        m_slots.MakeRoom(m_keys.size(), [&](quint64 slot) { return m_hashes[indexOf(slot)]; });
        quint64& slot = m_slots.Find(hash, [&](quint64 taken) {
            return (taken & ~quint64(0xFFFFFFFF)) == high && same(m_keys[indexOf(taken)], key);
        });
        isNew = slot == 0;
        if (isNew) {
            if (!lowered.isNull()) {
                m_lowered.push_back(std::move(lowered));
                key = m_lowered.back();
            }
            m_keys.push_back(key);
            m_hashes.push_back(hash);
            slot = high | quint64(m_keys.size());
        }
        return qint32(indexOf(slot));
    }

private:
    static size_t indexOf(quint64 slot) { return size_t(slot & 0xFFFFFFFF) - 1; }
    static size_t hashOf(QStringView key)
    {
        quint64 hash = 0xcbf29ce484222325ull;
        for (const QChar c : key)
            hash = (hash ^ asciiLower(c.unicode())) * 0x100000001b3ull;
        return mixed(hash);
    }
    static bool same(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
                return false;
        }
        return true;
    }

    FlatSlots m_slots;
    std::vector<QStringView> m_keys;
    std::vector<size_t> m_hashes;
    // The lower case of names that are not ASCII; a deque keeps each where
    // its key sees it.
    std::deque<QString> m_lowered;
};

} // namespace

kestTreeItem::Fields::Fields(const kestTreeDocument& document) : Fields()
{
    text(Text::Name) = document.Name();
    for (Text which : kDocumentTexts)
        text(which) = document.Text(documentBit(which));
    for (Number which : {Number::State1, Number::State2, Number::Kind, Number::Mark})
        number(which) = documentNumber(document, which);
}

bool kestTreeItem::Fields::split()
{
    const QString name = text(Text::Name);
    const qsizetype at1 = name.indexOf(u'@');
    if (name.isEmpty() || at1 < 0)
        return false;
    text(Text::UnsplitName) = name;
    text(Text::SplitPart1) = name.left(at1);

    // The text between the '@' at from and the next one, whose place goes to next.
    auto partAfter = [&](qsizetype from, qsizetype& next) {
        next = name.indexOf(u'@', from + 1);
        return next < 0 ? QString() : name.mid(from + 1, next - from - 1);
    };
    qsizetype at2 = 0;
    const QString part2 = partAfter(at1, at2);
    if (at2 < 0)
        return true;
    if (!part2.isEmpty())
        text(Text::SplitPart2) = part2;

    qsizetype at3 = 0;
    const QString part3 = partAfter(at2, at3);
    if (at3 < 0)
        return true;
    if (!part3.isEmpty())
        text(Text::SplitPart3) = part3;
    text(Text::Name) = text(Text::SplitPart2) + QStringLiteral(" .. ") + text(Text::SplitPart3);

    qsizetype at4 = 0;
    const QString number1 = partAfter(at3, at4);
    if (at4 < 0 || number1.isEmpty())
        return true;
    number(Number::SplitNumber1) = wholeNumber(number1);
    number(Number::SplitNumber2) = wholeNumber(name.mid(at4 + 1));
    return true;
}

kestTreeItem::kestTreeItem() = default;

kestTreeItem::kestTreeItem(quint8 bits) : m_bits(bits) {}

kestTreeItem::~kestTreeItem()
{
    releaseFields();
}

kestTreeItem::kestTreeItem(const kestTreeItem& other)
    : CObject(other), m_Child(other.m_Child), m_Sibling(other.m_Sibling), m_Parent(other.m_Parent),
      m_linkValue(other.m_linkValue), m_bits(other.m_bits & (kLinkFlag1Bit | kLinkFlag2Bit | kVisitedBit))
{
    takeFields(other);
}

kestTreeItem& kestTreeItem::operator=(const kestTreeItem& other)
{
    if (this == &other)
        return *this;
    m_Child = other.m_Child;
    m_Sibling = other.m_Sibling;
    m_Parent = other.m_Parent;
    m_linkValue = other.m_linkValue;
    constexpr quint8 value = kLinkFlag1Bit | kLinkFlag2Bit | kVisitedBit;
    m_bits = quint8((m_bits & ~value) | (other.m_bits & value));
    takeFields(other);
    return *this;
}

const kestTreeItem::Fields* kestTreeItem::ownFields() const
{
    return (m_bits & kOwnFieldsBit) ? static_cast<const Fields*>(m_fields) : nullptr;
}

const kestTreeDocument* kestTreeItem::document() const
{
    return (m_bits & kOwnFieldsBit) ? nullptr : static_cast<const kestTreeDocument*>(m_fields);
}

void kestTreeItem::releaseFields()
{
    if (const Fields* own = ownFields()) {
        if (own->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete own;
    }
    m_fields = nullptr;
    m_bits &= quint8(~kOwnFieldsBit);
}

void kestTreeItem::takeFields(const kestTreeItem& other)
{
    if (const Fields* own = other.ownFields()) {
        own->ref.fetch_add(1, std::memory_order_relaxed);
        releaseFields();
        m_fields = own;
        m_bits |= kOwnFieldsBit;
    } else if (const kestTreeDocument* record = other.document()) {
        // The record lives with other's tree, which may go before this node.
        auto* copy = new Fields(*record);
        releaseFields();
        m_fields = copy;
        m_bits |= kOwnFieldsBit;
    } else {
        releaseFields();
    }
}

kestTreeItem::Fields& kestTreeItem::writableFields()
{
    if (const Fields* own = ownFields()) {
        if (own->ref.load(std::memory_order_acquire) == 1)
            return *const_cast<Fields*>(own);
        auto* copy = new Fields(*own);
        releaseFields();
        m_fields = copy;
        m_bits |= kOwnFieldsBit;
        return *copy;
    }
    const kestTreeDocument* record = document();
    auto* fields = record ? new Fields(*record) : new Fields();
    m_fields = fields;
    m_bits |= kOwnFieldsBit;
    return *fields;
}

void kestTreeItem::releaseStores()
{
    if (!m_store)
        return;
    if (const kestTreeDocument* record = document()) {
        auto* copy = new Fields(*record);
        m_fields = copy;
        m_bits |= kOwnFieldsBit;
    }
    m_store.reset();
}

QStringView kestTreeItem::nameView() const
{
    if (const Fields* own = ownFields())
        return own->texts[size_t(Text::Name)];
    if (const kestTreeDocument* record = document())
        return QStringView(record->NameUnits(), qsizetype(record->nameLength));
    return QStringView();
}

QString kestTreeItem::GetText(Text which) const
{
    if (const Fields* own = ownFields())
        return own->texts[size_t(which)];
    if (const kestTreeDocument* record = document()) {
        if (which == Text::Name)
            return record->Name();
        if (const quint32 bit = documentBit(which))
            return record->Text(bit);
    }
    return defaultText(which);
}

void kestTreeItem::SetText(Text which, const QString& value)
{
    writableFields().text(which) = value;
}

qint32 kestTreeItem::GetNumber(Number which) const
{
    if (const Fields* own = ownFields())
        return own->numbers[size_t(which)];
    if (const kestTreeDocument* record = document())
        return documentNumber(*record, which);
    return defaultNumber(which);
}

void kestTreeItem::SetNumber(Number which, qint32 value)
{
    writableFields().number(which) = value;
}

void kestTreeItem::ClearFields()
{
    releaseFields();
    m_linkValue = 0;
    m_bits &= kInStoreBit;
}

void kestTreeItem::SerializeTree(CArchive& ar)
{
    if (ar.IsStoring())
        writeTree(ar);
    else
        readTree(ar);
}

void kestTreeItem::readTree(CArchive& ar)
{
    auto store = std::make_unique<kestTreeStore>();
    qint32 docCount = 0;
    ar >> docCount;
    // Sized once when the stream's length vouches for the count; over a
    // stream without a length it grows record by record, so a forged count
    // sizes nothing ahead of the bytes that really arrive.
    std::vector<const kestTreeDocument*> documents;
    if (kestStreamLimits::RequireItems(ar, docCount, kMinDocumentBytes) && docCount > 0)
        documents.reserve(size_t(docCount));
    for (qint32 i = 0; i < docCount; ++i)
        documents.push_back(readDocument(ar, *store));
    store->FinishDocuments();

    qint32 nodeCount = 0;
    ar >> nodeCount;
    if (nodeCount <= 0)
        return;
    const bool vouched = kestStreamLimits::RequireItems(ar, nodeCount, kestLinkTreeItem::kMinBytes);

    auto check = [&](qint32 i, const kestLinkTreeItem& link) {
        if (link.m_DocIndex < 0 || size_t(link.m_DocIndex) >= documents.size())
            refuse(QStringLiteral("node %1 names document %2 of %3")
                       .arg(i)
                       .arg(link.m_DocIndex)
                       .arg(documents.size()));
        for (qint32 number : {link.m_Child, link.m_Sibling, link.m_Parent}) {
            if (number < 0 || number > nodeCount)
                refuse(QStringLiteral("node %1 links to node %2 of %3").arg(i).arg(number).arg(nodeCount));
        }
    };

    // The fields of kind -2 documents whose names split, one per document,
    // shared by every node that shows it; null for names that do not split.
    struct Splits
    {
        QHash<const kestTreeDocument*, Fields*> byDocument;
        ~Splits()
        {
            for (Fields* fields : std::as_const(byDocument)) {
                if (fields && fields->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    delete fields;
            }
        }
    } splits;

    kestTreeItem* nodes = nullptr;
    auto at = [&](qint32 number) { return number == 0 ? nullptr : &nodes[number - 1]; };
    auto build = [&](kestTreeItem& node, const kestLinkTreeItem& link) {
        const kestTreeDocument* record = documents[size_t(link.m_DocIndex)];
        node.m_fields = record;
        if (kSplitNames && kestDocumentTreeItem::KindOf(record->flags) == kKindSplitName) {
            auto found = splits.byDocument.find(record);
            if (found == splits.byDocument.end()) {
                auto fields = std::make_unique<Fields>(*record);
                found = splits.byDocument.insert(record, fields->split() ? fields.release() : nullptr);
            }
            if (Fields* fields = found.value()) {
                fields->ref.fetch_add(1, std::memory_order_relaxed);
                node.m_fields = fields;
                node.m_bits |= kOwnFieldsBit;
            }
        }
        node.m_linkValue = link.m_LinkValue;
        node.setBit(kLinkFlag1Bit, link.m_LinkFlag1 != 0);
        node.setBit(kLinkFlag2Bit, link.m_LinkFlag2 != 0);
        node.m_Child = at(link.m_Child);
        node.m_Sibling = at(link.m_Sibling);
        node.m_Parent = at(link.m_Parent);
    };

    // Node 1 is built in the store like the others and taken into this node
    // only once the whole tree has been read and checked, so a failed read
    // leaves this node untouched.
    kestLinkTreeItem link;
    if (vouched) {
        nodes = store->MakeNodes(size_t(nodeCount));
        for (qint32 i = 1; i <= nodeCount; ++i) {
            link.Serialize(ar);
            check(i, link);
            build(nodes[i - 1], link);
        }
    } else {
        std::vector<kestLinkTreeItem> links;
        for (qint32 i = 1; i <= nodeCount; ++i) {
            link.Serialize(ar);
            check(i, link);
            links.push_back(link);
        }
        nodes = store->MakeNodes(size_t(nodeCount));
        for (qint32 i = 1; i <= nodeCount; ++i)
            build(nodes[i - 1], links[size_t(i - 1)]);
    }
    documents = {};

    // Walk the chains from the root without recursion. Every node must be
    // reached once at most, or the tree would loop and be freed twice, and
    // must name as parent the node whose children hold it, so a walk up the
    // parents ends too.
    auto number = [&](const kestTreeItem* node) { return node ? qint32(node - nodes) + 1 : 0; };
    struct Chain
    {
        kestTreeItem* first;
        kestTreeItem* parent;
    };
    std::vector<Chain> pending{{&nodes[0], nullptr}};
    while (!pending.empty()) {
        const Chain chain = pending.back();
        pending.pop_back();
        for (kestTreeItem* node = chain.first; node; node = node->m_Sibling) {
            if (node->m_bits & kReachedBit)
                refuse(QStringLiteral("node %1 is reached twice").arg(number(node)));
            node->m_bits |= kReachedBit;
            if (node->m_Parent != chain.parent)
                refuse(QStringLiteral("node %1 names parent %2 but belongs to %3")
                           .arg(number(node))
                           .arg(number(node->m_Parent))
                           .arg(number(chain.parent)));
            if (node->m_Child)
                pending.push_back({node->m_Child, node});
        }
    }

    // Sound: this node stands for node 1. Nodes nothing reaches stay in the
    // store, unlinked, until it goes.
    kestTreeItem& first = nodes[0];
    for (qint32 i = 0; i < nodeCount; ++i) {
        kestTreeItem& node = nodes[i];
        if (node.m_bits & kReachedBit) {
            node.m_bits &= quint8(~kReachedBit);
            if (node.m_Parent == &first)
                node.m_Parent = this;
        } else {
            node.m_Child = node.m_Sibling = node.m_Parent = nullptr;
        }
    }
    releaseFields();
    m_fields = first.m_fields;
    if (const Fields* own = first.ownFields()) {
        own->ref.fetch_add(1, std::memory_order_relaxed);
        m_bits |= kOwnFieldsBit;
    }
    m_linkValue = first.m_linkValue;
    setBit(kLinkFlag1Bit, first.m_bits & kLinkFlag1Bit);
    setBit(kLinkFlag2Bit, first.m_bits & kLinkFlag2Bit);
    setBit(kVisitedBit, false);
    m_Child = first.m_Child;
    m_Sibling = first.m_Sibling;
    m_Parent = nullptr;
    first.m_Child = first.m_Sibling = nullptr;
    // The nodes of an earlier read may still be linked from the caller's
    // side: they stay until this node goes.
    store->Keep(std::move(m_store));
    m_store = std::move(store);
}

void kestTreeItem::writeTree(CArchive& ar) const
{
    // The walk only follows links and numbers the nodes; the documents are
    // found by name afterwards, in a pass over the nodes in the walk's
    // order. A walk can chase one pointer at a time, but the pass knows the
    // nodes ahead and has their fields, names and table slots on the way
    // while it works on one: over a tree larger than the caches, waiting
    // for those one after the other is what a node cost.
    struct Entry
    {
        const kestTreeItem* node;
        qint32 docIndex;
        qint32 linkValue;
        NodeNumbers numbers;
        bool linkFlag1;
        bool linkFlag2;
    };
    BlockList<Entry> entries;
    // The bytes the node records will take, each a flag word and a document
    // number and a number for each link it has.
    size_t linkBytes = 0;

    // A node reached twice is looked for a batch of nodes at a time, so a
    // loop stops the walk within a batch of where it closes.
    constexpr size_t kReachedBatch = 4096;
    ReachedNodes numbered;
    size_t checked = 0;
    auto checkReached = [&] {
        if (!numbered.AddAll(entries.size() - checked, [&](size_t i) { return entries[checked + i].node; }))
            refuse(QStringLiteral("a node is reached twice"));
        checked = entries.size();
    };
    auto number = [&](const kestTreeItem* node, qint32 parent) -> qint32 {
        entries.push_back({node, 0, node->m_linkValue, {0, 0, parent}, (node->m_bits & kLinkFlag1Bit) != 0,
                           (node->m_bits & kLinkFlag2Bit) != 0});
        linkBytes += parent != 0 ? 12 : 8;
        if (entries.size() - checked >= kReachedBatch)
            checkReached();
        return qint32(entries.size());
    };

    // Pre-order: a node, its first child's subtree, then its next sibling's.
    // The child stack is always taken first, and both from their latest end.
    number(this, 0);
    std::vector<kestTreeItemBlock> children;
    std::vector<kestTreeItemBlock> siblings;
    if (m_Sibling)
        siblings.push_back({m_Sibling, 0, 1});
    if (m_Child)
        children.push_back({m_Child, 1, 0});
    while (!children.empty() || !siblings.empty()) {
        const bool isChild = !children.empty();
        std::vector<kestTreeItemBlock>& from = isChild ? children : siblings;
        const kestTreeItemBlock block = from.back();
        from.pop_back();
        const qint32 n = number(block.node, block.parent);
        if (isChild)
            entries[size_t(block.parent - 1)].numbers.child = n;
        else
            entries[size_t(block.previous - 1)].numbers.sibling = n;
        linkBytes += 4;
        if (block.node->m_Child)
            children.push_back({block.node->m_Child, n, 0});
        if (block.node->m_Sibling)
            siblings.push_back({block.node->m_Sibling, block.parent, n});
    }
    checkReached();

    // The documents, a record written for each name not seen before. Each
    // node's line is asked for kNode nodes ahead, the lines of its fields
    // kFields ahead, its name kName ahead, and its table slot, with the
    // name's hash, kHash ahead.
    constexpr size_t kNode = 24;
    constexpr size_t kFields = 16;
    constexpr size_t kName = 8;
    constexpr size_t kHash = 4;
    constexpr size_t kRing = 8;
    static_assert(kHash < kRing && (kRing & (kRing - 1)) == 0);
    // Every node may be a document of its own: the walk has counted them.
    DocumentsByName documentByName;
    documentByName.Reserve(entries.size());
    size_t hashes[kRing] = {};
    qint32 documentCount = 0;
    GrowingMemFile records;
    CArchive recordArchive(&records, CArchive::store);
    auto writeRecord = [&](const kestTreeItem& node) {
        const Fields* own = node.ownFields();
        if (const kestTreeDocument* record = node.document()) {
            // A node of a tree that was read: its record's texts and name
            // are written where the store keeps them, without a copy. The
            // flag word is made again from them, as for any other node.
            static const QString none;
            const QString* texts[std::size(kDocumentTexts)];
            for (size_t i = 0; i < std::size(kDocumentTexts); ++i) {
                const QString* text = record->TextOf(documentBit(kDocumentTexts[i]));
                texts[i] = text ? text : &none;
            }
            const QString name =
                QString::fromRawData(reinterpret_cast<const QChar*>(record->NameUnits()), qsizetype(record->nameLength));
            kestDocumentTreeItem::Store(recordArchive, name, texts, kestDocumentTreeItem::State1Of(record->flags),
                                        kestDocumentTreeItem::State2Of(record->flags),
                                        kestDocumentTreeItem::KindOf(record->flags),
                                        kestDocumentTreeItem::MarkOf(record->flags));
            return;
        }
        if (!own) {
            kestDocumentTreeItem(node).Serialize(recordArchive);
            return;
        }
        auto text = [own](Text which) { return &own->texts[size_t(which)]; };
        auto value = [own](Number which) { return own->numbers[size_t(which)]; };
        const QString* const texts[] = {text(Text::TextC), text(Text::TextA), text(Text::TextB),
                                        text(Text::TextD), text(Text::TextE), text(Text::Owner)};
        kestDocumentTreeItem::Store(recordArchive, *text(Text::Name), texts, value(Number::State1),
                                    value(Number::State2), value(Number::Kind), value(Number::Mark));
    };
    const size_t count = entries.size();
    for (size_t i = 0; i < std::min(kHash, count); ++i)
        hashes[i] = documentByName.HashAhead(entries[i].node->nameView());
    for (size_t i = 0; i < count; ++i) {
        if (i + kNode < count)
            __builtin_prefetch(entries[i + kNode].node);
        if (i + kFields < count) {
            if (const auto* fields = static_cast<const char*>(entries[i + kFields].node->m_fields)) {
                for (size_t line = 0; line < 4; ++line)
                    __builtin_prefetch(fields + 64 * line);
            }
        }
        if (i + kName < count)
            __builtin_prefetch(entries[i + kName].node->nameView().data());
        if (i + kHash < count)
            hashes[(i + kHash) & (kRing - 1)] = documentByName.HashAhead(entries[i + kHash].node->nameView());
        Entry& entry = entries[i];
        bool isNew = false;
        entry.docIndex = documentByName.Number(entry.node->nameView(), hashes[i & (kRing - 1)], isNew);
        if (isNew) {
            writeRecord(*entry.node);
            ++documentCount;
        }
    }

    recordArchive.Close();
    // The whole image's size is known now: a memory file is asked for it at
    // once rather than grown step by step to it.
    ar.ReserveAhead(2 * sizeof(qint32) + quint64(records.GetLength()) + linkBytes);
    ar << documentCount;
    ar.Write(records.GetBuffer(), quint32(records.GetLength()));
    ar << qint32(entries.size());
    kestLinkTreeItem link;
    for (size_t i = 0; i < count; ++i) {
        const Entry& entry = entries[i];
        link.m_DocIndex = entry.docIndex;
        link.m_LinkValue = entry.linkValue;
        link.m_LinkFlag1 = entry.linkFlag1 ? 1 : 0;
        link.m_LinkFlag2 = entry.linkFlag2 ? 1 : 0;
        link.m_Child = entry.numbers.child;
        link.m_Sibling = entry.numbers.sibling;
        link.m_Parent = entry.numbers.parent;
        link.Serialize(ar);
    }
}

bool kestTreeItem::DeleteTree(kestTreeItem* root, bool deleteRoot)
{
    if (!root)
        return true;
    // First in, first out: a node's whole chain of siblings, then the chains
    // of their children. A node reached before was walked on from then.
    std::vector<kestTreeItem*> queue{root};
    std::vector<kestTreeItem*> reached;
    for (size_t next = 0; next < queue.size(); ++next) {
        for (kestTreeItem* node = queue[next]; node && !(node->m_bits & kReachedBit); node = node->m_Sibling) {
            node->m_bits |= kReachedBit;
            reached.push_back(node);
            if (node->m_Child)
                queue.push_back(node->m_Child);
        }
    }
    queue = {};
    // Nodes in a store go with it; only those made one by one are deleted,
    // after every mark is cleared, as deleting one may free a store of others.
    std::vector<kestTreeItem*> made;
    for (kestTreeItem* node : reached) {
        node->m_bits &= quint8(~kReachedBit);
        if (node != root && !(node->m_bits & kInStoreBit))
            made.push_back(node);
    }
    reached = {};
    for (kestTreeItem* node : made)
        delete node;
    if (deleteRoot && !(root->m_bits & kInStoreBit)) {
        delete root;
        return true;
    }
    root->releaseStores();
    root->m_Child = root->m_Sibling = nullptr;
    return true;
}

int kestTreeItem::GetOwnershipState(const QString& user) const
{
    const QString owner = Owner();
    if (owner.isEmpty())
        return 0;
    return owner.compare(user, Qt::CaseInsensitive) == 0 ? 1 : 2;
}

void kestTreeItem::SplitName()
{
    if (Name().contains(u'@'))
        writableFields().split();
}
