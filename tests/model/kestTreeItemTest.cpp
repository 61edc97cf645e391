#include "model/kestTreeItem.h"

#include "model/kestDocumentTreeItem.h"
#include "model/kestLinkTreeItem.h"
#include "platform/CException.h"
#include "support/LengthlessFile.h"
#include "support/RecordArchiveBytes.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <memory>
#include <vector>

namespace {

// A document record of the name alone.
QByteArray Doc(const QString& name, quint32 moreFlags = 0)
{
    return Le32(qint32(kestDocumentTreeItem::kHasName | moreFlags)) + ArString(name);
}

// A link record; the flag bits follow from the numbers that are not 0.
QByteArray Link(qint32 child, qint32 sibling, qint32 parent, qint32 doc, quint32 moreFlags = 0)
{
    quint32 flags = moreFlags;
    QByteArray numbers;
    if (child) {
        flags |= kestLinkTreeItem::kHasChild;
        numbers += Le32(child);
    }
    if (sibling) {
        flags |= kestLinkTreeItem::kHasSibling;
        numbers += Le32(sibling);
    }
    if (parent) {
        flags |= kestLinkTreeItem::kHasParent;
        numbers += Le32(parent);
    }
    return Le32(qint32(flags)) + numbers + Le32(doc);
}

QByteArray Tree(const QList<QByteArray>& docs, const QList<QByteArray>& links)
{
    QByteArray out = Le32(qint32(docs.size()));
    for (const QByteArray& d : docs)
        out += d;
    out += Le32(qint32(links.size()));
    for (const QByteArray& l : links)
        out += l;
    return out;
}

// The tree as text: each node's name with its children in brackets, then
// its next sibling. Parent pointers are checked on the way.
QString Shape(const kestTreeItem* node, const kestTreeItem* parent = nullptr)
{
    QString out;
    for (; node; node = node->m_Sibling) {
        if (node->m_Parent != parent)
            return "bad parent at " + node->Name();
        if (!out.isEmpty())
            out += ' ';
        out += node->Name();
        if (node->m_Child)
            out += '(' + Shape(node->m_Child, node) + ')';
    }
    return out;
}

QByteArray Written(kestTreeItem& root)
{
    return ArchiveBytes([&](CArchive& ar) { root.SerializeTree(ar); });
}

void ReadInto(kestTreeItem& root, const QByteArray& bytes)
{
    LoadArchive(bytes, [&](CArchive& ar) { root.SerializeTree(ar); });
}

// Whether writing the tree is refused, with nothing written.
bool WriteIsRefusedBeforeAByte(kestTreeItem& root)
{
    CMemFile file;
    bool refused = false;
    {
        CArchive ar(&file, CArchive::store);
        try {
            root.SerializeTree(ar);
        } catch (kestTreeLinkException* e) {
            e->Delete();
            refused = true;
        }
        ar.Close();
    }
    return refused && file.GetLength() == 0;
}

// A small vault: the root project, a sub-project with a child (child and
// parent numbers, no sibling), and two documents whose names differ only in
// case, so they share one document record. Every flag-word group is used.
const QByteArray kVault = QByteArray::fromHex("03000000"
                                              // document 0: Name, TextC, State1 4, Kind 1
                                              "03000801"
                                              "fffeff055600610075006c007400"
                                              "fffeff016300"
                                              // document 1: Name, TextA, TextB, TextD, TextE, Kind 1
                                              "3d000001"
                                              "fffeff03530075006200"
                                              "fffeff0274006100"
                                              "fffeff0274006200"
                                              "fffeff0274006400"
                                              "fffeff0274006500"
                                              // document 2: Name, Owner, Mark 2, State2 1, Kind -2
                                              "41021082"
                                              "fffeff0841002e00740076007200700072007400"
                                              "fffeff0362006f006200"
                                              "04000000"
                                              // node 1: child 2
                                              "00000100"
                                              "02000000"
                                              "00000000"
                                              // node 2: LinkValue 0x1234, child 3, parent 1
                                              "34120500"
                                              "03000000"
                                              "01000000"
                                              "01000000"
                                              // node 3: LinkFlag1, sibling 4, parent 2
                                              "00000601"
                                              "04000000"
                                              "02000000"
                                              "02000000"
                                              // node 4: LinkFlag2, parent 2
                                              "00000402"
                                              "02000000"
                                              "02000000");

} // namespace

TEST(kestTreeItem, ReadsTheWireFormAndWritesItBackByteForByte)
{
    const QByteArray bytes = kVault;
    kestTreeItem root;
    ReadInto(root, bytes);
    EXPECT_EQ(Shape(&root), "Vault(Sub(A.tvrprt A.tvrprt))");

    EXPECT_EQ(root.TextC(), "c");
    EXPECT_EQ(root.State1(), 4);
    EXPECT_EQ(root.Kind(), kestTreeItem::kKindProject);
    EXPECT_EQ(root.LocalText(), "0");

    const kestTreeItem* sub = root.m_Child;
    EXPECT_EQ(sub->TextA(), "ta");
    EXPECT_EQ(sub->TextB(), "tb");
    EXPECT_EQ(sub->TextD(), "td");
    EXPECT_EQ(sub->TextE(), "te");
    EXPECT_EQ(sub->State1(), 0);
    EXPECT_EQ(sub->LinkValue(), 0x1234);

    const kestTreeItem* doc = sub->m_Child;
    EXPECT_EQ(doc->Owner(), "bob");
    EXPECT_EQ(doc->Mark(), 2);
    EXPECT_EQ(doc->State2(), 1);
    EXPECT_EQ(doc->Kind(), -2);
    EXPECT_EQ(doc->UnsplitName(), ""); // kind -2 without '@' is not split
    EXPECT_EQ(doc->LinkFlag1(), 1);
    EXPECT_EQ(doc->LinkFlag2(), 0);
    EXPECT_EQ(doc->m_Sibling->LinkFlag1(), 0);
    EXPECT_EQ(doc->m_Sibling->LinkFlag2(), 1);
    EXPECT_EQ(doc->m_Sibling->Owner(), "bob");

    // Writing leaves the tree as it was, so it can be written twice alike.
    EXPECT_EQ(Written(root), bytes);
    EXPECT_EQ(Written(root), bytes);
    EXPECT_EQ(Shape(&root), "Vault(Sub(A.tvrprt A.tvrprt))");
    kestTreeItem::DeleteTree(&root, false);

    // A stream that cannot tell its length sizes nothing ahead, and reads alike.
    LengthlessFile stream(bytes);
    CArchive ar(&stream, CArchive::load);
    kestTreeItem streamed;
    streamed.SerializeTree(ar);
    EXPECT_EQ(Shape(&streamed), "Vault(Sub(A.tvrprt A.tvrprt))");
    EXPECT_EQ(Written(streamed), bytes);
}

TEST(kestTreeItem, SharedTextsKeepValueSemantics)
{
    // Nodes of one document share its texts; changing one node's text must
    // leave the others as they were.
    const QByteArray bytes = kVault;
    kestTreeItem root;
    ReadInto(root, bytes);
    kestTreeItem* first = root.m_Child->m_Child;
    kestTreeItem* second = first->m_Sibling;
    first->SetOwner("eve");
    EXPECT_EQ(second->Owner(), "bob");
    kestTreeItem copy = *second;
    second->SetOwner(QString());
    EXPECT_EQ(copy.Owner(), "bob");
    copy.SetOwner(copy.Owner());
    EXPECT_EQ(copy.Owner(), "bob");
    EXPECT_TRUE(second->Owner().isEmpty());
    EXPECT_EQ(kestTreeItem().LocalText(), "0");
    kestTreeItem::DeleteTree(&root, false);
}

TEST(kestTreeItem, TheRootOwnsWhatItReads)
{
    // Never freed with DeleteTree: the sanitized build's leak check fails
    // when a node, a document or a text of these trees is lost.
    auto root = std::make_unique<kestTreeItem>();
    ReadInto(*root, kVault);
    const kestTreeItem* earlier = root->m_Child;
    ReadInto(*root, kVault);
    // The nodes of the first read stay usable until the root goes.
    EXPECT_EQ(Shape(earlier, root.get()), "Sub(A.tvrprt A.tvrprt)");
    EXPECT_NE(root->m_Child, earlier);
    // A copy holds values, not a share of the root's memory.
    const kestTreeItem copy = *root->m_Child->m_Child;
    kestTreeItem assigned;
    assigned = *root;
    root.reset();
    EXPECT_EQ(copy.Name(), "A.tvrprt");
    EXPECT_EQ(copy.Owner(), "bob");
    EXPECT_EQ(copy.Kind(), -2);
    EXPECT_EQ(assigned.TextC(), "c");

    // Freeing a read tree by hand keeps the root's own fields, and frees a
    // node the caller hung into it.
    kestTreeItem kept;
    ReadInto(kept, kVault);
    kestTreeItem* added = new kestTreeItem;
    added->SetName("added");
    added->m_Parent = kept.m_Child->m_Child;
    kept.m_Child->m_Child->m_Child = added;
    kestTreeItem::DeleteTree(&kept, false);
    EXPECT_EQ(kept.Name(), "Vault");
    EXPECT_EQ(kept.State1(), 4);
    EXPECT_EQ(kept.m_Child, nullptr);
}

TEST(kestTreeItem, FlagWordGroups)
{
    const struct
    {
        const char* fault;
        qint32 kind, state1, state2, mark;
        quint32 flags;
        qint32 readKind, readState1, readState2, readMark;
    } cases[] = {
        {"negative kind not sign and magnitude", -2, 0, 0, 0, 0x82000000, -2, 0, 0, 0},
        {"project kind misplaced", 1, 0, 0, 0, 0x01000000, 1, 0, 0, 0},
        {"widest kinds lost", -127, 0, 0, 0, 0xFF000000, -127, 0, 0, 0},
        {"kind beyond seven bits spilled into the sign", 200, 0, 0, 0, 0x48000000, 72, 0, 0, 0},
        {"state 1 not the low bit", 0, 1, 0, 0, 0x10000, 0, 1, 0, 0},
        {"state 4 not the high bit", 0, 4, 3, 0, 0x80000 | 0x400000, 0, 4, 3, 0},
        {"state out of range set a bit", 0, 5, -1, 0, 0, 0, 0, 0, 0},
        {"marks misplaced", 0, 0, 0, 2, 0x200, 0, 0, 0, 2},
        {"mark out of range set a bit", 0, 0, 0, 3, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        kestDocumentTreeItem doc;
        doc.m_Kind = c.kind;
        doc.m_State1 = c.state1;
        doc.m_State2 = c.state2;
        doc.m_Mark = c.mark;
        EXPECT_EQ(doc.FlagWord(), c.flags) << c.fault;
        kestDocumentTreeItem back;
        back.SetFromFlagWord(c.flags);
        EXPECT_EQ(back.m_Kind, c.readKind) << c.fault;
        EXPECT_EQ(back.m_State1, c.readState1) << c.fault;
        EXPECT_EQ(back.m_State2, c.readState2) << c.fault;
        EXPECT_EQ(back.m_Mark, c.readMark) << c.fault;
    }

    // A group with several bits set reads as its lowest.
    kestDocumentTreeItem several;
    several.SetFromFlagWord(0x300 | 0xC0000 | 0x600000);
    EXPECT_EQ(several.m_Mark, 1);
    EXPECT_EQ(several.m_State1, 3);
    EXPECT_EQ(several.m_State2, 2);
}

TEST(kestTreeItem, SplitsNamesOfKindMinusTwo)
{
    const struct
    {
        const char* name;
        const char* newName;
        const char *unsplit, *part1, *part2, *part3;
        qint32 number1, number2;
    } cases[] = {
        {"a@b@c@12@7", "b .. c", "a@b@c@12@7", "a", "b", "c", 12, 7},
        {"a@b@c@12x@7", "b .. c", "a@b@c@12x@7", "a", "b", "c", -1, 7},
        {"a@b@c@-3@", "b .. c", "a@b@c@-3@", "a", "b", "c", -1, -1},
        {"a@b@c@@7", "b .. c", "a@b@c@@7", "a", "b", "c", -1, -1},
        {"a@b@c@99999999999@1", "b .. c", "a@b@c@99999999999@1", "a", "b", "c", -1, 1},
        {"a@b@c@1@2@3", "b .. c", "a@b@c@1@2@3", "a", "b", "c", 1, -1},
        {"a@@c@", " .. c", "a@@c@", "a", "", "c", -1, -1},
        {"a@b@c", "a@b@c", "a@b@c", "a", "b", "", -1, -1},
        {"a@b", "a@b", "a@b", "a", "", "", -1, -1},
        {"plain", "plain", "", "", "", "", -1, -1},
        {"", "", "", "", "", "", -1, -1},
    };
    for (const auto& c : cases) {
        kestTreeItem node;
        node.SetName(c.name);
        node.SplitName();
        EXPECT_EQ(node.Name(), c.newName) << c.name;
        EXPECT_EQ(node.UnsplitName(), c.unsplit) << c.name;
        EXPECT_EQ(node.SplitPart1(), c.part1) << c.name;
        EXPECT_EQ(node.SplitPart2(), c.part2) << c.name;
        EXPECT_EQ(node.SplitPart3(), c.part3) << c.name;
        EXPECT_EQ(node.SplitNumber1(), c.number1) << c.name;
        EXPECT_EQ(node.SplitNumber2(), c.number2) << c.name;
    }

    // Reading splits kind -2 names only.
    const quint32 kindMinusTwo = 0x82000000;
    const quint32 kindThree = 0x03000000;
    kestTreeItem root;
    ReadInto(root, Tree({Doc("r@x@y@1@2", kindThree), Doc("a@b@c@12@7", kindMinusTwo)},
                        {Link(2, 0, 0, 0), Link(0, 0, 1, 1)}));
    EXPECT_EQ(root.Name(), "r@x@y@1@2");
    EXPECT_EQ(root.UnsplitName(), "");
    EXPECT_EQ(root.m_Child->Name(), "b .. c");
    EXPECT_EQ(root.m_Child->SplitNumber2(), 7);
    kestTreeItem::DeleteTree(&root, false);

    // Nodes of one split document share its parts until one of them changes.
    ReadInto(root, Tree({Doc("r", kindThree), Doc("a@b@c@12@7", kindMinusTwo)},
                        {Link(2, 0, 0, 0), Link(0, 3, 1, 1), Link(0, 0, 1, 1)}));
    kestTreeItem* first = root.m_Child;
    kestTreeItem* second = first->m_Sibling;
    first->SetName("renamed");
    EXPECT_EQ(second->Name(), "b .. c");
    EXPECT_EQ(second->SplitPart1(), "a");
    EXPECT_EQ(first->SplitNumber1(), 12);
}

TEST(kestTreeItem, NoNodesLeavesTheRootButConsumesTheDocuments)
{
    kestTreeItem root;
    root.SetName("kept");
    kestTreeItem child;
    root.m_Child = &child;
    qint32 after = 0;
    LoadArchive(Tree({Doc("a"), Doc("b")}, {}) + Le32(77), [&](CArchive& ar) {
        root.SerializeTree(ar);
        ar >> after;
    });
    EXPECT_EQ(after, 77);
    EXPECT_EQ(root.Name(), "kept");
    EXPECT_EQ(root.m_Child, &child);
}

TEST(kestTreeItem, RefusesTreesItCannotTakeAndLeavesTheRootAlone)
{
    const QByteArray docs = Le32(2) + Doc("r") + Doc("d");
    const struct
    {
        const char* fault;
        QByteArray bytes;
        bool archiveError = false;
    } cases[] = {
        {"document index past the table", Tree({Doc("r")}, {Link(0, 0, 0, 1)})},
        {"negative document index", Tree({Doc("r")}, {Link(0, 0, 0, -1)})},
        {"nodes without documents", Tree({}, {Link(0, 0, 0, 0)})},
        {"child number past the nodes", Tree({Doc("r")}, {Link(3, 0, 0, 0), Link(0, 0, 1, 0)})},
        {"negative sibling number", Tree({Doc("r")}, {Link(0, -2, 0, 0)})},
        {"negative parent number of an unreached node",
         Tree({Doc("r")}, {Link(0, 0, 0, 0), Link(0, 0, -1, 0)})},
        {"sibling of itself", Tree({Doc("r")}, {Link(2, 0, 0, 0), Link(0, 2, 1, 0)})},
        {"child back to the root", Tree({Doc("r")}, {Link(2, 0, 0, 0), Link(1, 0, 1, 0)})},
        {"root as its own sibling", Tree({Doc("r")}, {Link(0, 1, 0, 0)})},
        {"node reached as child and as sibling",
         Tree({Doc("r")}, {Link(2, 0, 0, 0), Link(3, 3, 1, 0), Link(0, 0, 2, 0)})},
        {"parent that does not hold the node",
         Tree({Doc("r")}, {Link(2, 0, 0, 0), Link(3, 0, 1, 0), Link(0, 0, 1, 0)})},
        {"child without a parent", Tree({Doc("r")}, {Link(2, 0, 0, 0), Link(0, 0, 0, 0)})},
        {"root with a parent", Tree({Doc("r")}, {Link(2, 0, 2, 0), Link(0, 0, 1, 0)})},
        {"short link record", Tree({Doc("r")}, {Link(2, 0, 0, 0), Link(0, 0, 1, 0)}).chopped(2), true},
        {"short document record", docs.chopped(1), true},
        {"document count past the bytes", Le32(100000000) + Doc("r"), true},
        {"node count past the bytes", Le32(1) + Doc("r") + Le32(100000000) + Link(0, 0, 0, 0), true},
    };
    for (const auto& c : cases) {
        kestTreeItem root;
        root.SetName("kept");
        kestTreeItem child;
        root.m_Child = &child;
        bool refused = false;
        try {
            ReadInto(root, c.bytes);
        } catch (kestTreeLinkException* e) {
            refused = !c.archiveError;
            EXPECT_TRUE(e->GetErrorMessage().startsWith("Document tree refused")) << c.fault;
            e->Delete();
        } catch (CArchiveException* e) {
            refused = c.archiveError;
            e->Delete();
        }
        EXPECT_TRUE(refused) << c.fault;
        EXPECT_EQ(root.Name(), "kept") << c.fault;
        EXPECT_EQ(root.m_Child, &child) << c.fault;
        root.m_Child = nullptr;
    }
}

TEST(kestTreeItem, DropsNodesThatNothingReaches)
{
    kestTreeItem root;
    // Node 3 hangs from nowhere; node 4 is its child, so it is unreached too.
    ReadInto(root, Tree({Doc("r"), Doc("a"), Doc("lost")},
                        {Link(2, 0, 0, 0), Link(0, 0, 1, 1), Link(4, 0, 0, 2), Link(0, 0, 3, 2)}));
    EXPECT_EQ(Shape(&root), "r(a)");
    EXPECT_EQ(Written(root), Tree({Doc("r"), Doc("a")}, {Link(2, 0, 0, 0), Link(0, 0, 1, 1)}));
    kestTreeItem::DeleteTree(&root, false);
}

TEST(kestTreeItem, WritesInPreOrderWithSharedDocuments)
{
    // r has a sibling s; r's children a (with child x) and b; s's child c.
    // The names of b and c differ from a's only in case.
    std::vector<kestTreeItem*> made;
    auto node = [&](const char* name) {
        made.push_back(new kestTreeItem);
        made.back()->SetName(name);
        return made.back();
    };
    kestTreeItem root;
    root.SetName("r");
    kestTreeItem *s = node("s"), *a = node("Doc"), *x = node("x"), *b = node("DOC"), *c = node("doc");
    root.m_Sibling = s;
    root.m_Child = a;
    a->m_Parent = b->m_Parent = &root;
    a->m_Sibling = b;
    a->m_Child = x;
    x->m_Parent = a;
    s->m_Child = c;
    c->m_Parent = s;
    b->SetLinkValue(0x12345); // only 16 bits travel

    // Numbering: r 1, Doc 2, x 3, DOC 4, s 5, doc 6; DOC and doc share Doc's record.
    const QByteArray bytes = Written(root);
    const QByteArray want = Tree({Doc("r"), Doc("Doc"), Doc("x"), Doc("s")},
                                 {Link(2, 5, 0, 0), Link(3, 4, 1, 1), Link(0, 0, 2, 2),
                                  Link(0, 0, 1, 1, 0x2345), Link(6, 0, 0, 3), Link(0, 0, 5, 1)});
    EXPECT_EQ(bytes, want);

    kestTreeItem back;
    ReadInto(back, bytes);
    EXPECT_EQ(Shape(&back), "r(Doc(x) Doc) s(Doc)");
    kestTreeItem::DeleteTree(&back, false);

    // A node reached twice is refused before a byte is written.
    x->m_Sibling = b;
    EXPECT_TRUE(WriteIsRefusedBeforeAByte(root));
    x->m_Sibling = nullptr;
    kestTreeItem::DeleteTree(&root, false);
}

TEST(kestTreeItem, DocumentsShareARecordWhenTheirNamesReadAlikeInLowerCase)
{
    const struct
    {
        const char16_t* first;
        const char16_t* second;
        bool shared;
    } cases[] = {
        {u"Part.tvrprt", u"PART.TVRPRT", true},
        {u"\u00c4rger.tvrprt", u"\u00e4RGER.tvrprt", true},
        {u"\u212a", u"K", true},        // the Kelvin sign's lower case is the letter's
        {u"\u03a3", u"\u03c2", false}, // capital sigma lowers to the medial form, not the final one
        {u"stra\u00dfe", u"STRASSE", false},
        {u"Part-1", u"Part_1", false},
        {u"", u"", true},
    };
    for (const auto& c : cases) {
        kestTreeItem root;
        root.SetName("Vault");
        kestTreeItem first, second;
        first.SetName(QString::fromUtf16(c.first));
        second.SetName(QString::fromUtf16(c.second));
        root.m_Child = &first;
        first.m_Sibling = &second;
        first.m_Parent = second.m_Parent = &root;
        const QByteArray bytes = Written(root);
        ASSERT_GE(bytes.size(), 4);
        EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), c.shared ? 2 : 3)
            << QString::fromUtf16(c.first).toStdString() << " / " << QString::fromUtf16(c.second).toStdString();
    }
}

TEST(kestTreeItem, LongChainsKeepTheirDocumentsAndALoopFarDownIsRefused)
{
    // Enough nodes and names that the tables behind the write grow several
    // times, nodes are checked in more than one batch and the write's list
    // of them takes more than one block; every third name repeats an
    // earlier one in upper case.
    constexpr int kCount = 20000;
    kestTreeItem root;
    root.SetName("Vault");
    std::vector<std::unique_ptr<kestTreeItem>> nodes;
    for (int i = 0; i < kCount; ++i) {
        nodes.push_back(std::make_unique<kestTreeItem>());
        nodes.back()->SetName(i % 3 == 2 ? QStringLiteral("PART%1").arg(i - 1) : QStringLiteral("part%1").arg(i));
        nodes.back()->m_Parent = &root;
        if (i > 0)
            nodes[size_t(i - 1)]->m_Sibling = nodes.back().get();
    }
    root.m_Child = nodes.front().get();
    const QByteArray bytes = Written(root);
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 1 + kCount - kCount / 3);

    // A memory file is asked once for the whole image, after what the
    // caller wrote before it, instead of growing step by step.
    CMemFile file(1);
    {
        CArchive ar(&file, CArchive::store);
        ar << qint32(7);
        root.SerializeTree(ar);
        ar.Close();
    }
    EXPECT_EQ(file.GetLength(), 4 + std::size_t(bytes.size()));
    EXPECT_EQ(file.GetBufferSize(), file.GetLength());

    nodes.back()->m_Sibling = nodes[kCount / 2].get();
    EXPECT_TRUE(WriteIsRefusedBeforeAByte(root));
}

namespace {

int g_destroyed = 0;
struct Counted : kestTreeItem
{
    ~Counted() override { ++g_destroyed; }
};

} // namespace

TEST(kestTreeItem, DeleteTreeFreesEveryNodeOnce)
{
    // root + sibling s; root's children a, b; a's child c; s's child d.
    auto build = [](Counted*& root) {
        root = new Counted;
        auto *s = new Counted, *a = new Counted, *b = new Counted, *c = new Counted, *d = new Counted;
        root->m_Sibling = s;
        root->m_Child = a;
        a->m_Sibling = b;
        a->m_Child = c;
        s->m_Child = d;
        return c;
    };
    Counted* root = nullptr;
    g_destroyed = 0;
    build(root);
    EXPECT_TRUE(kestTreeItem::DeleteTree(root, true));
    EXPECT_EQ(g_destroyed, 6);

    // Keeping the root frees the rest, its siblings included, and clears its links.
    g_destroyed = 0;
    kestTreeItem* c = build(root);
    (void)c;
    kestTreeItem::DeleteTree(root, false);
    EXPECT_EQ(g_destroyed, 5);
    EXPECT_EQ(root->m_Child, nullptr);
    EXPECT_EQ(root->m_Sibling, nullptr);
    delete root;

    // Links made by hand into a loop and onto a shared node: each freed once.
    g_destroyed = 0;
    c = build(root);
    c->m_Sibling = root->m_Child; // back to its parent
    c->m_Child = root->m_Sibling; // onto the root's sibling
    kestTreeItem::DeleteTree(root, false);
    EXPECT_EQ(g_destroyed, 5);
    delete root;
}

TEST(kestTreeItem, OwnershipState)
{
    kestTreeItem node;
    EXPECT_EQ(node.GetOwnershipState("bob"), 0);
    node.SetOwner("Bob");
    EXPECT_EQ(node.GetOwnershipState("bOB"), 1);
    EXPECT_EQ(node.GetOwnershipState("alice"), 2);
    EXPECT_EQ(node.GetOwnershipState(""), 2);
}

TEST(kestTreeItem, DeepTreesNeedNoStack)
{
    // A chain of children far deeper than any recursion would survive (a
    // frame per level would pass the 8 MB stack well before the end). The
    // bytes are built once, in place: the whole test is the tree's own work.
    constexpr qint32 depth = 100000;
    const QByteArray head = Le32(1) + Doc("n") + Le32(depth);
    QByteArray bytes;
    bytes.reserve(head.size() + qsizetype(depth) * 16);
    bytes += head;
    const auto put = [&bytes](quint32 value) {
        const char le[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
        bytes.append(le, 4);
    };
    for (qint32 i = 1; i <= depth; ++i) {
        // Link(i < depth ? i + 1 : 0, 0, i - 1, 0), written without temporaries.
        put((i < depth ? kestLinkTreeItem::kHasChild : 0) | (i > 1 ? kestLinkTreeItem::kHasParent : 0));
        if (i < depth)
            put(quint32(i + 1));
        if (i > 1)
            put(quint32(i - 1));
        put(0);
    }
    ASSERT_EQ(bytes.left(head.size() + 12), head + Link(2, 0, 0, 0));
    ASSERT_EQ(bytes.right(12), Link(0, 0, depth - 1, 0));
    kestTreeItem root;
    ReadInto(root, bytes);
    qint32 levels = 1;
    for (const kestTreeItem* n = root.m_Child; n; n = n->m_Child)
        ++levels;
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(Written(root), bytes);
    kestTreeItem::DeleteTree(&root, false);
    EXPECT_EQ(root.m_Child, nullptr);
}
