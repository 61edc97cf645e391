/*
 * Turns the vault's projects and documents into a node tree and writes that tree as two archive
 * tables. FromVault builds the tree from the pre-ordered project list and hangs each project's
 * documents, with their reference subtrees, after its sub-projects. Write numbers every node in
 * pre-order and gives nodes whose names match without case one shared document record. It then
 * writes the document table, followed by one link record per node. documentFlags and writeDocument
 * must list the seven texts in the same order, because the flag bits tell the reader which strings
 * follow.
 */
#include "testvault/TestVaultTree.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultTreeReferences.h"
#include "testvault/TestVaultWriter.h"

#include <QHash>
#include <QStringList>

namespace {

// One node's place in the pre-order numbering. parent, child and sibling hold 1-based node
// numbers, with 0 meaning none; doc is a 0-based index into the document table.
struct Position
{
    const TestVaultTreeNode* node = nullptr;
    qint32 parent = 0;
    qint32 child = 0;
    qint32 sibling = 0;
    qint32 doc = 0;
};

// Sets one bit for a value from 1 to width, starting at firstBit, and nothing otherwise. For
// example, Mark 2 with firstBit 8 gives bit 9 (0x200), and Mark 0 gives 0.
quint32 oneHot(qint32 value, int firstBit, int width)
{
    return value >= 1 && value <= width ? 1u << (firstBit + value - 1) : 0u;
}

quint32 documentFlags(const TestVaultTreeNode& node)
{
    // The magnitude must fit bits 24 to 30, and the sign goes to bit 31. Kind -3 therefore
    // contributes 0x83000000.
    if (node.Kind < -127 || node.Kind > 127)
        throw TestVaultError("tree node kind out of range");
    const QString* texts[] = {&node.Name,  &node.TextC, &node.TextA, &node.TextB,
                              &node.TextD, &node.TextE, &node.Owner};
    quint32 flags = 0;
    // Bits 0 to 6 mark which of the seven texts are non-empty, in the array's order.
    for (int bit = 0; bit < 7; ++bit)
        flags |= texts[bit]->isEmpty() ? 0u : 1u << bit;
    flags |= oneHot(node.Mark, 8, 2);
    flags |= oneHot(node.State1, 16, 4);
    flags |= oneHot(node.State2, 20, 4);
    flags |= quint32(qAbs(node.Kind)) << 24;
    if (node.Kind < 0)
        flags |= 0x80000000u;
    return flags;
}

void writeDocument(TestVaultWriter& out, const TestVaultTreeNode& node)
{
    const quint32 flags = documentFlags(node);
    out.Int(qint32(flags));
    const QString* texts[] = {&node.Name,  &node.TextC, &node.TextA, &node.TextB,
                              &node.TextD, &node.TextE, &node.Owner};
    for (int bit = 0; bit < 7; ++bit) {
        // Only the texts whose bit is set follow the flags, so an empty text adds nothing to the
        // stream and the reader skips it by the same bits.
        if (flags & (1u << bit))
            out.ArchiveString(*texts[bit]);
    }
}

// Numbers the node and its subtree in pre-order; returns the node's number.
qint32 number(const TestVaultTreeNode& node, qint32 parent, std::vector<Position>& positions)
{
    // A node's number is its 1-based position in the vector. Indexes are kept instead of
    // references because the recursive calls grow the vector and may move its elements.
    positions.push_back({&node, parent});
    const qint32 self = qint32(positions.size());
    qint32 previous = 0;
    for (const TestVaultTreeNode& child : node.Children) {
        const qint32 n = number(child, self, positions);
        // The first child goes into the parent's child link, and each later child goes into its
        // previous sibling's link. With root children A and B, and A childless: root=1, A=2, B=3,
        // root.child=2, A.sibling=3.
        if (previous == 0)
            positions[self - 1].child = n;
        else
            positions[previous - 1].sibling = n;
        previous = n;
    }
    return self;
}

} // namespace

namespace TestVaultTree {

void Write(TestVaultWriter& out, const TestVaultTreeNode& root)
{
    std::vector<Position> positions;
    number(root, 0, positions);
    QHash<QString, qint32> docIndex;
    std::vector<const TestVaultTreeNode*> documents;
    // Nodes whose names are equal without case share the record of the first such node in
    // pre-order. The texts and flags of the later nodes are not written.
    for (Position& position : positions) {
        const QString key = position.node->Name.toLower();
        auto it = docIndex.constFind(key);
        if (it == docIndex.constEnd()) {
            it = docIndex.insert(key, qint32(documents.size()));
            documents.push_back(position.node);
        }
        position.doc = *it;
    }
    out.Int(qint32(documents.size()));
    for (const TestVaultTreeNode* document : documents)
        writeDocument(out, *document);
    out.Int(qint32(positions.size()));
    for (const Position& position : positions) {
        // LinkValue fills the low 16 bits. Bits 16 to 18 say which of child, sibling and parent
        // exist, and bits 24 and 25 carry the two link flags. The root has no parent, so its bit
        // 18 is clear.
        quint32 flags = position.node->LinkValue;
        flags |= position.child ? 0x10000u : 0u;
        flags |= position.sibling ? 0x20000u : 0u;
        flags |= position.parent ? 0x40000u : 0u;
        flags |= position.node->LinkFlag1 ? 0x1000000u : 0u;
        flags |= position.node->LinkFlag2 ? 0x2000000u : 0u;
        out.Int(qint32(flags));
        // Only the non-zero links follow, in the order child, sibling, parent, matching bits 16 to
        // 18.
        for (qint32 link : {position.child, position.sibling, position.parent}) {
            if (link)
                out.Int(link);
        }
        out.Int(position.doc);
    }
}

TestVaultTreeNode FromVault(TestVaultState& state)
{
    TestVaultTreeNode root;
    root.Name = QStringLiteral("Vault");
    const QList<TestVaultDocument> documents = state.Documents().Documents();
    const TestVaultTreeReferences references(documents);
    // The project list comes in pre-order, so a parent is always placed
    // before its children; the path of open nodes follows the levels.
    std::vector<TestVaultTreeNode*> open{&root};
    QList<TestVaultProjectNode> projects = state.ProjectList();
    // A document names its project by name or by the path of names from the
    // top; the open nodes are that path.
    auto addDocuments = [&](TestVaultTreeNode& node) {
        QStringList names;
        // When called from close, open still holds the node itself. So with open = root, A, B the
        // path is "A\B", and a document naming just "B" matches every project called B.
        for (size_t i = 1; i < open.size(); ++i)
            names.append(open[i]->Name);
        const QString path = names.join(QLatin1Char('\\'));
        for (const TestVaultDocument& document : documents) {
            if (document.Project.compare(node.Name, Qt::CaseInsensitive) != 0 &&
                document.Project.compare(path, Qt::CaseInsensitive) != 0)
                continue;
            node.Children.push_back(references.DocumentNode(document));
        }
    };
    // Documents follow a project's sub-projects, so they are added when the
    // project is closed.
    auto close = [&](size_t depth) {
        while (open.size() > depth) {
            // The root takes no documents of its own.
            if (open.back() != &root)
                addDocuments(*open.back());
            open.pop_back();
        }
    };
    for (const TestVaultProjectNode& project : projects) {
        // Level 0 closes back to the root, so top-level projects hang under it. For levels 0, 1,
        // 1, 0, the second level-1 project first closes the first one, giving it its documents. A
        // project more than one level deeper than the last closes nothing and goes under the last
        // open node.
        close(size_t(project.Level) + 1);
        TestVaultTreeNode node;
        node.Name = project.Name;
        node.TextA = project.Description;
        node.Kind = kProjectKind;
        node.State1 = project.Kind;
        open.back()->Children.push_back(node);
        // Only the last child of each open node is on the stack, and a node's Children grows only
        // after its earlier children are closed. This keeps the pointers in open valid when that
        // vector reallocates.
        open.push_back(&open.back()->Children.back());
    }
    // Closes every project still open, giving the last ones their documents.
    close(1);
    return root;
}

} // namespace TestVaultTree
