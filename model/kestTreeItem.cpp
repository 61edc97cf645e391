#include "model/kestTreeItem.h"

#include "model/kestDocumentTreeItem.h"
#include "model/kestLinkTreeItem.h"
#include "model/kestStreamLimits.h"
#include "platform/CArchive.h"

#include <QHash>

#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

IMPLEMENT_SERIAL(kestTreeItem, 1)

namespace {

// A document record is at least its flag word.
constexpr qint64 kMinDocumentBytes = 4;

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

} // namespace

kestTreeText kestTreeItem::DefaultLocalText()
{
    static const kestTreeText zero(QStringLiteral("0"));
    return zero;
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
    qint32 docCount = 0;
    ar >> docCount;
    // Sized once when the stream's length vouches for the count; over a
    // stream without a length it grows record by record, so a forged count
    // sizes nothing ahead of the bytes that really arrive.
    std::vector<kestDocumentTreeItem> documents;
    if (kestStreamLimits::RequireItems(ar, docCount, kMinDocumentBytes) && docCount > 0)
        documents.reserve(size_t(docCount));
    // Texts that many documents repeat (owners, dates, states) are kept once
    // and shared by every node that shows them.
    QHash<QString, kestTreeText> shared;
    auto share = [&shared](kestTreeText& text) {
        if (text.isEmpty())
            return;
        const QString value = text;
        const auto found = shared.constFind(value);
        if (found != shared.cend())
            text = found.value();
        else
            shared.insert(value, text);
    };
    for (qint32 i = 0; i < docCount; ++i) {
        kestDocumentTreeItem& document = documents.emplace_back();
        document.Serialize(ar);
        for (kestTreeText* text : {&document.m_TextA, &document.m_TextB, &document.m_TextC, &document.m_TextD,
                              &document.m_TextE, &document.m_Owner})
            share(*text);
    }

    qint32 nodeCount = 0;
    ar >> nodeCount;
    if (nodeCount <= 0)
        return;
    const bool vouched = kestStreamLimits::RequireItems(ar, nodeCount, kestLinkTreeItem::kMinBytes);

    // Node 1 is built apart and copied into this node only once the whole
    // tree has been read and checked, so a failed read leaves it untouched.
    std::vector<std::unique_ptr<kestTreeItem>> nodes;
    std::vector<NodeNumbers> numbers;
    if (vouched) {
        nodes.reserve(size_t(nodeCount));
        numbers.reserve(size_t(nodeCount));
    }
    kestLinkTreeItem link;
    for (qint32 i = 1; i <= nodeCount; ++i) {
        link.Serialize(ar);
        if (link.m_DocIndex < 0 || size_t(link.m_DocIndex) >= documents.size())
            refuse(QStringLiteral("node %1 names document %2 of %3")
                       .arg(i)
                       .arg(link.m_DocIndex)
                       .arg(documents.size()));
        auto node = std::make_unique<kestTreeItem>();
        // Nodes of one document share its strings: copies are shallow until written.
        documents[size_t(link.m_DocIndex)].CopyTo(*node);
        node->m_LinkValue = link.m_LinkValue;
        node->m_LinkFlag1 = link.m_LinkFlag1;
        node->m_LinkFlag2 = link.m_LinkFlag2;
        if (kSplitNames && node->m_Kind == kKindSplitName)
            node->SplitName();
        nodes.push_back(std::move(node));
        numbers.push_back({link.m_Child, link.m_Sibling, link.m_Parent});
    }
    documents.clear();

    for (qint32 i = 1; i <= nodeCount; ++i) {
        const NodeNumbers& n = numbers[size_t(i - 1)];
        for (qint32 number : {n.child, n.sibling, n.parent}) {
            if (number < 0 || number > nodeCount)
                refuse(QStringLiteral("node %1 links to node %2 of %3").arg(i).arg(number).arg(nodeCount));
        }
    }

    // Walk the chains from the root without recursion. Every node must be
    // reached once at most, or the tree would loop and be freed twice, and
    // must name as parent the node whose children hold it, so a walk up the
    // parents ends too.
    std::vector<bool> reached(size_t(nodeCount), false);
    struct Chain
    {
        qint32 first;
        qint32 parent;
    };
    std::vector<Chain> pending{{1, 0}};
    while (!pending.empty()) {
        const Chain chain = pending.back();
        pending.pop_back();
        for (qint32 i = chain.first; i != 0; i = numbers[size_t(i - 1)].sibling) {
            if (reached[size_t(i - 1)])
                refuse(QStringLiteral("node %1 is reached twice").arg(i));
            reached[size_t(i - 1)] = true;
            const NodeNumbers& n = numbers[size_t(i - 1)];
            if (n.parent != chain.parent)
                refuse(QStringLiteral("node %1 names parent %2 but belongs to %3")
                           .arg(i)
                           .arg(n.parent)
                           .arg(chain.parent));
            if (n.child != 0)
                pending.push_back({n.child, i});
        }
    }

    // Sound: link the nodes, with this node standing for node 1.
    auto pointer = [&](qint32 number) -> kestTreeItem* {
        if (number == 0)
            return nullptr;
        return number == 1 ? this : nodes[size_t(number - 1)].get();
    };
    for (qint32 i = 1; i <= nodeCount; ++i) {
        if (!reached[size_t(i - 1)])
            continue;
        kestTreeItem& node = *nodes[size_t(i - 1)];
        const NodeNumbers& n = numbers[size_t(i - 1)];
        node.m_Child = pointer(n.child);
        node.m_Sibling = pointer(n.sibling);
        node.m_Parent = pointer(n.parent);
        node.m_Visited = 0;
    }
    *this = *nodes[0];
    // The tree holds the reached nodes now; nodes nothing reaches go with the vector.
    for (qint32 i = 2; i <= nodeCount; ++i) {
        if (reached[size_t(i - 1)])
            (void)nodes[size_t(i - 1)].release();
    }
}

void kestTreeItem::writeTree(CArchive& ar) const
{
    struct Entry
    {
        const kestTreeItem* node;
        qint32 docIndex;
        NodeNumbers numbers;
    };
    std::vector<Entry> entries;
    std::unordered_set<const kestTreeItem*> numbered;
    std::vector<kestDocumentTreeItem> documents;
    QHash<QString, qint32> documentByName;

    auto number = [&](const kestTreeItem* node, qint32 parent) -> qint32 {
        if (!numbered.insert(node).second)
            refuse(QStringLiteral("a node is reached twice"));
        const QString key = node->m_Name.toLower();
        auto found = documentByName.constFind(key);
        qint32 docIndex;
        if (found != documentByName.cend()) {
            docIndex = found.value();
        } else {
            docIndex = qint32(documents.size());
            documentByName.insert(key, docIndex);
            documents.emplace_back(*node);
        }
        entries.push_back({node, docIndex, {0, 0, parent}});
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
        if (block.node->m_Child)
            children.push_back({block.node->m_Child, n, 0});
        if (block.node->m_Sibling)
            siblings.push_back({block.node->m_Sibling, block.parent, n});
    }

    ar << qint32(documents.size());
    for (kestDocumentTreeItem& document : documents)
        document.Serialize(ar);
    ar << qint32(entries.size());
    kestLinkTreeItem link;
    for (const Entry& entry : entries) {
        link.m_DocIndex = entry.docIndex;
        link.m_LinkValue = entry.node->m_LinkValue;
        link.m_LinkFlag1 = entry.node->m_LinkFlag1;
        link.m_LinkFlag2 = entry.node->m_LinkFlag2;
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
    std::deque<kestTreeItem*> queue{root};
    std::vector<kestTreeItem*> collected;
    std::unordered_set<const kestTreeItem*> seen;
    while (!queue.empty()) {
        kestTreeItem* first = queue.front();
        queue.pop_front();
        // A node seen before was walked on from then: the rest of this chain is collected.
        for (kestTreeItem* node = first; node && seen.insert(node).second; node = node->m_Sibling) {
            collected.push_back(node);
            if (node->m_Child)
                queue.push_back(node->m_Child);
        }
    }
    for (kestTreeItem* node : collected) {
        if (node != root || deleteRoot)
            delete node;
    }
    if (!deleteRoot)
        root->m_Child = root->m_Sibling = nullptr;
    return true;
}

int kestTreeItem::GetOwnershipState(const QString& user) const
{
    if (m_Owner.isEmpty())
        return 0;
    return m_Owner.compare(user, Qt::CaseInsensitive) == 0 ? 1 : 2;
}

void kestTreeItem::SplitName()
{
    const QString name = m_Name;
    const qsizetype at1 = name.indexOf(u'@');
    if (name.isEmpty() || at1 < 0)
        return;
    m_UnsplitName = name;
    m_SplitPart1 = name.left(at1);

    // The text between the '@' at from and the next one, whose place goes to next.
    auto partAfter = [&](qsizetype from, qsizetype& next) {
        next = name.indexOf(u'@', from + 1);
        return next < 0 ? QString() : name.mid(from + 1, next - from - 1);
    };
    qsizetype at2 = 0;
    const QString part2 = partAfter(at1, at2);
    if (at2 < 0)
        return;
    if (!part2.isEmpty())
        m_SplitPart2 = part2;

    qsizetype at3 = 0;
    const QString part3 = partAfter(at2, at3);
    if (at3 < 0)
        return;
    if (!part3.isEmpty())
        m_SplitPart3 = part3;
    m_Name = m_SplitPart2.toString() + QStringLiteral(" .. ") + m_SplitPart3.toString();

    qsizetype at4 = 0;
    const QString number1 = partAfter(at3, at4);
    if (at4 < 0 || number1.isEmpty())
        return;
    m_SplitNumber1 = wholeNumber(number1);
    m_SplitNumber2 = wholeNumber(name.mid(at4 + 1));
}
