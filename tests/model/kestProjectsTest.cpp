/*
 * Tests the kestProjects chain of project records and the kestProjectInfo record. The helpers
 * build archive bytes for one node (NodeBytes) or for a counted list (ListBytes). They then walk a
 * received chain into names (ChainNames). Receive turns a refused archive into the single entry
 * "refused" and checks that nothing was left linked. Cases cover the byte-exact stored form, chain
 * building by next name in ReceiveList, side-link resolution by name, freeing a looped chain once
 * and class registration.
 */
#include "model/kestProjects.h"

#include "model/kestProjectInfo.h"
#include "model/kestRecordClasses.h"
#include "platform/CException.h"
#include "support/RecordArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

// The wire fields of one received node. The second-link name and the description default to empty,
// so most cases give only a name and a next name.
struct Node
{
    const char* name;
    const char* next;
    const char* second = "";
    const char* description = "";
};

// The fields go in the same order as the stored form checked in SerializedFormByteForByte: name,
// description, kind, level, next name, second link name, third link name, value. Kind, third link
// name and value are always zero or empty here.
QByteArray NodeBytes(const Node& n, qint32 level = 0)
{
    return ArString(n.name) + ArString(n.description) + Le32(0) + Le32(level) + ArString(n.next) +
           ArString(n.second) + ArString("") + Le32(0);
}

// The leading count is the real number of nodes unless a count is given. So ListBytes({{"A", ""}},
// 1000000) claims a million records but carries one, which lets cases test counts the bytes cannot
// hold.
QByteArray ListBytes(std::initializer_list<Node> nodes, qint32 count = -1)
{
    QByteArray out = Le32(count < 0 ? qint32(nodes.size()) : count);
    for (const Node& n : nodes)
        out += NodeBytes(n);
    return out;
}

QStringList ChainNames(const kestProjects& root)
{
    QStringList names;
    // The 100-name cap keeps a chain left looped from spinning this walk forever. A looped chain
    // yields 100 names and fails any expected list.
    for (const kestProjects* p = &root; p && names.size() < 100; p = p->m_Next)
        names << p->m_Name + (p->m_Description.isEmpty() ? "" : "/" + p->m_Description);
    return names;
}

// Receives the list into root; the chain's names, or "refused".
QStringList Receive(const QByteArray& bytes, kestProjects& root, int* count = nullptr)
{
    try {
        int n = 0;
        // n is copied out only after ReceiveList returns, so a throwing load leaves *count as the
        // caller set it.
        LoadArchive(bytes, [&](CArchive& ar) { n = kestProjects::ReceiveList(ar, root); });
        if (count)
            *count = n;
        return ChainNames(root);
    } catch (CArchiveException* e) {
        e->Delete();
        // A refused list must leave root with no next node, so a partly linked chain never
        // survives the failure.
        EXPECT_EQ(root.m_Next, nullptr);
        return {"refused"};
    }
}

} // namespace

TEST(kestProjects, SerializedFormByteForByte)
{
    kestProjects node;
    node.m_Name = "Main";
    node.m_Description = "d";
    node.m_Kind = 4;
    node.m_Level = 2;
    node.m_NextName = "N";
    node.m_SecondLinkName = "S";
    node.m_ThirdLinkName = "T";
    node.m_Value = 7;
    const QByteArray expected = QByteArray::fromHex("fffeff044d00610069006e00"
                                                    "fffeff016400"
                                                    "04000000"
                                                    "02000000"
                                                    "fffeff014e00"
                                                    "fffeff015300"
                                                    "fffeff015400"
                                                    "07000000");
    // The whole stored form is compared at once, so any change in field order, integer width or
    // string form fails here.
    EXPECT_EQ(StoredBytes(node), expected);

    // Loading sets the fields only; links stay until they are resolved again.
    kestProjects other;
    kestProjects reloaded;
    // The links are preset to a foreign node to show that loading fills fields only and neither
    // clears nor re-resolves the pointers.
    reloaded.m_Next = &other;
    reloaded.m_SecondLink = &other;
    LoadFrom(expected, reloaded);
    EXPECT_EQ(reloaded.m_Next, &other);
    EXPECT_EQ(reloaded.m_SecondLink, &other);
    EXPECT_EQ(StoredBytes(reloaded), expected);
}

TEST(kestProjects, ListsLinkInChainOrder)
{
    // The chain starts at the first record and follows next names. For example, A→C, C→B, B→""
    // gives A, C, B, even though the wire order is A, B, C. An unknown next name ("Gone") ends the
    // chain, and the record off it (C) is dropped. Of two records named B, the later one is
    // linked. "b" does not find "B". Any cycle, a count larger than the bytes, or fewer records
    // than counted is refused.
    const struct
    {
        const char* fault;
        QByteArray bytes;
        QStringList chain;
    } cases[] = {
        {"wire order taken for chain order", ListBytes({{"A", "C"}, {"B", ""}, {"C", "B"}}), {"A", "C", "B"}},
        {"missing name did not end the chain", ListBytes({{"A", "B"}, {"B", "Gone"}, {"C", ""}}), {"A", "B"}},
        {"earlier duplicate won",
         ListBytes({{"A", "B"}, {"B", "", "", "first"}, {"B", "", "", "last"}}),
         {"A", "B/last"}},
        {"names compared without case", ListBytes({{"A", "b"}, {"B", ""}}), {"A"}},
        {"single node not alone", ListBytes({{"Only", ""}}), {"Only"}},
        {"self-link accepted", ListBytes({{"A", "A"}}), {"refused"}},
        {"cycle to the root accepted", ListBytes({{"A", "B"}, {"B", "A"}}), {"refused"}},
        {"cycle behind the root accepted", ListBytes({{"A", "B"}, {"B", "C"}, {"C", "B"}}), {"refused"}},
        {"count beyond the bytes accepted", ListBytes({{"A", ""}}, 1000000), {"refused"}},
        {"short list accepted", ListBytes({{"A", "B"}}, 2), {"refused"}},
    };
    for (const auto& c : cases) {
        kestProjects root;
        // The fault text is printed only when a case's chain differs.
        EXPECT_EQ(Receive(c.bytes, root), c.chain) << c.fault;
        // DeleteList runs for refused cases too. root itself lives on the stack, so only what
        // hangs off it is freed.
        kestProjects::DeleteList(root);
    }
}

TEST(kestProjects, TheFirstRecordIsReadWhateverTheCountSays)
{
    // A successful answer holds at least one project; what follows the list
    // must be read from where the first record ends.
    for (qint32 said : {0, -5, 1}) {
        SCOPED_TRACE(said);
        kestProjects root;
        root.m_Name = "untouched";
        int count = -1;
        qint32 next = 0;
        // Whether the count says 0, -5 or 1, exactly one record is consumed. The trailing 77 must
        // therefore be the next value read.
        LoadArchive(Le32(said) + NodeBytes({"A", ""}) + Le32(77), [&](CArchive& ar) {
            count = kestProjects::ReceiveList(ar, root);
            ar >> next;
        });
        EXPECT_EQ(count, 1);
        EXPECT_EQ(root.m_Name, "A");
        EXPECT_EQ(next, 77);
        kestProjects::DeleteList(root);
    }
}

TEST(kestProjects, SideLinksResolveByNameOrStayNull)
{
    kestProjects root;
    int count = 0;
    // C is received but off the chain: a link to it must not outlive it.
    const QStringList chain =
        Receive(ListBytes({{"A", "B", "B"}, {"B", "", "Nowhere"}, {"C", ""}, {"D", "", "C"}}), root, &count);
    // B's empty next name ends the chain, so C and D are dropped even though D names C as its
    // second link.
    ASSERT_EQ(chain, QStringList({"A", "B"}));
    // The returned count is the number of nodes on the chain (2), not the four records received.
    EXPECT_EQ(count, 2);
    // A's second link names B, so it resolves to the same node as its next link.
    EXPECT_EQ(root.m_SecondLink, root.m_Next);
    // A second-link name that matches no node ("Nowhere") leaves the pointer null.
    EXPECT_EQ(root.m_Next->m_SecondLink, nullptr);
    kestProjects::DeleteList(root);
    EXPECT_EQ(root.m_Next, nullptr);

    // Without a map the nodes already on the chain are looked up.
    kestProjects a, b;
    a.m_Name = "A";
    b.m_Name = "B";
    a.m_Next = &b;
    b.m_SecondLinkName = "A";
    b.m_ThirdLinkName = "Z";
    // ResolveLinks returns true once the walk reaches the end of the chain. The unknown name "Z"
    // leaves m_ThirdLink null.
    EXPECT_TRUE(a.ResolveLinks());
    EXPECT_EQ(b.m_SecondLink, &a);
    EXPECT_EQ(b.m_ThirdLink, nullptr);
    // A chain linked by hand into a loop is reported, and walked once.
    b.m_Next = &a;
    // Once b links back to a, the walk meets a node it has seen and ResolveLinks returns false.
    EXPECT_FALSE(a.ResolveLinks());
}

TEST(kestProjects, DeleteListFreesEachNodeOnce)
{
    kestProjects root;
    auto* b = new kestProjects;
    auto* c = new kestProjects;
    root.m_Next = b;
    b->m_Next = c;
    c->m_Next = b; // a loop made by hand must not be freed twice
    kestProjects::DeleteList(root);
    // Only the heap nodes b and c are freed, each once, and root is left with no next node.
    EXPECT_EQ(root.m_Next, nullptr);
}

TEST(kestProjectInfo, SerializedInTheServersOrder)
{
    kestProjectInfo info;
    // A fresh record has m_RevisionManaged set to 1. The test sets it to 0, so the written value
    // shows the field is really stored.
    EXPECT_EQ(info.m_RevisionManaged, 1);
    info.m_Access = 1;
    info.m_Description = "D";
    info.m_Parent = "P";
    info.m_ArchiveFolder = "A";
    info.m_Extra = "";
    info.m_RevisionManaged = 0;
    info.m_Folder = "F";
    info.m_Modified = 1;
    const QByteArray expected = QByteArray::fromHex("01000000"
                                                    "fffeff014400"
                                                    "fffeff015000"
                                                    "fffeff014100"
                                                    "fffeff00"
                                                    "00000000"
                                                    "fffeff014600"
                                                    "01000000");
    EXPECT_EQ(StoredBytes(info), expected);
    kestProjectInfo loaded;
    LoadFrom(expected, loaded);
    // The copy made from a loaded record stores the same bytes, so the copy constructor carries
    // every serialized field.
    kestProjectInfo copy(loaded);
    EXPECT_EQ(StoredBytes(copy), expected);
}

TEST(kestProjects, RegisteredAfterProjectInfoAndSettings)
{
    // Registration must come before FromName, which looks classes up by name.
    RegisterRecordClasses();
    for (const char* name : {"kestProjectInfo", "kestGlobalSettings", "kestProjects"}) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(name);
        ASSERT_NE(cls, nullptr) << name;
        // The created object is owned by unique_ptr, so each loop pass frees it.
        std::unique_ptr<CObject> made(cls->CreateObject());
        EXPECT_EQ(made->GetRuntimeClass(), cls) << name;
    }
}
