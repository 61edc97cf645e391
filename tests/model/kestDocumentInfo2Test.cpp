/*
 * Reads and writes kestDocumentInfo2 documents against byte streams built with I32 and Str, so the
 * test itself fixes each field's place in the stream. A document holds revisions, and each
 * revision holds properties and configurations. A configuration holds lists of referenced items,
 * and each item holds configurations of its own, giving a tree as deep as the stream makes it.
 * Read returns 1 on success, and on a failed read it returns 0 and leaves an error code in the
 * document. WrittenBytes gives the written form for exact comparison, and name lookups anywhere in
 * the tree ignore case.
 */
#include "model/kestDocumentInfo2.h"
#include "model/kestItemInfo.h"
#include "support/StreamFixture.h"

#include "PositionalBytes.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kNoLists = I32(0) + I32(0) + I32(0) + I32(0) + I32(0) + I32(0);

// Document, revision A, configuration Default referencing bolt, whose own
// configuration M6 holds nothing; Default also has an empty where-used list.
QByteArray nestedGolden()
{
    const QByteArray inner = Str("M6") + Str("") + Str("") + I32(4) + I32(2) + kNoLists + I32(0);
    const QByteArray item = Str("bolt.tvrprt") + Str("B") + Str("Bolt") + Str("N-7") + Str("Lib") +
                            Str("Library") + I32(0) + I32(1) + I32(5) + I32(1) + inner;
    const QByteArray outer = Str("Default") + Str("Alt") + Str("First") + I32(1) + I32(1) + // head
                             I32(1) + I32(1) + item +                                       // Ref
                             I32(0) +                                                       // ExtRef
                             I32(1) + I32(0) +          // WhereUsed, empty
                             I32(0) + I32(0) + I32(0) + // the rest
                             I32(0);                    // Properties
    const QByteArray revision =
        Str("A") + I32(0) + I32(1) + I32(2) + I32(1) + Str("Title") + Str("Bracket") + I32(1) + outer;
    const QByteArray history =
        I32(1) + Str("03/15/2011 14:05:09") + Str("ann") + Str("Check in") + Str("first");
    // The leading I32(0) and empty Str form the error part and I32(1) the revision count, the 4 +
    // 8 + 4 head the cut test assumes. After the history come the document, project and owner
    // names that the checks below read back.
    return I32(0) + Str("") + I32(1) + revision + history + Str("bracket.tvrasm") + Str("Parts") + Str("ann");
}

// Five revisions R1..R5 of the same shape, so each takes the same bytes.
void fillFive(kestDocumentInfo2& document)
{
    // Every revision gets the same one property and one configuration, and "R1" to "R5" have equal
    // length, so every revision takes the same number of bytes.
    for (int i = 1; i <= 5; ++i) {
        kestDocRevInfo2* revision = document.AddRevision(QStringLiteral("R%1").arg(i));
        revision->GetPropertyInfo()->AddEntry()->SetLabelValue("Title", "T");
        revision->GetConfigInfo()->AddEntry()->SetName("Default");
    }
}

// A revision whose configurations nest depth levels of referenced documents.
QByteArray nestedRevision(int depth)
{
    // Each level adds one configuration whose reference list, made by GetRefList(true), gets one
    // item. The next level goes into that item's configuration list, so the loop nests depth
    // levels deep.
    kestDocRevInfo2 revision;
    kestConfigInfo* configs = revision.GetConfigInfo();
    for (int level = 0; level < depth; ++level) {
        kestConfigEntry* config = configs->AddEntry();
        kestItemEntry* item = config->GetRefList(true)->AddEntry();
        configs = item->GetConfigInfo();
    }
    return WrittenBytes(revision);
}

} // namespace

TEST(kestDocumentInfo2, NestedDocumentMatchesTheHandBuiltStream)
{
    const QByteArray golden = nestedGolden();
    kestDocumentInfo2 document;
    ASSERT_EQ(document.Read(*ReadingStoreOver(golden)), 1);
    EXPECT_EQ(document.GetErrorCode(), 0);
    EXPECT_EQ(document.GetDoc(), "bracket.tvrasm");
    EXPECT_EQ(document.GetOwner(), "ann");

    // An empty name finds the last revision, here the only one, "A".
    kestDocRevInfo2* revision = document.FindRevision("");
    ASSERT_NE(revision, nullptr);
    EXPECT_EQ(revision->GetAccess(), 2);
    EXPECT_TRUE(revision->IsLoaded());
    EXPECT_EQ(revision->GetPropertyInfo()->GetValue("title"), "Bracket");

    // Matching ignores case: "default" finds "Default", "BOLT.tvrprt" finds "bolt.tvrprt", and
    // "title" finds "Title".
    kestConfigEntry* outer = revision->GetConfigInfo()->FindEntry("default");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->GetDesc(), "First");
    // With false, a list getter returns null for a list the stream left out. A list the stream
    // announced with no entries comes back as an empty list.
    ASSERT_NE(outer->GetWhereUsedList(false), nullptr);
    EXPECT_EQ(outer->GetWhereUsedList(false)->GetCount(), 0);
    EXPECT_EQ(outer->GetExtRefList(false), nullptr);
    EXPECT_EQ(outer->GetPropertyInfo(false), nullptr);

    kestItemEntry* bolt = outer->GetRefList(false)->FindEntry("BOLT.tvrprt");
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->GetProjectDesc(), "Library");
    EXPECT_EQ(bolt->GetLinkType(), 5);
    EXPECT_EQ(bolt->GetIsLibraryDoc(), 1);
    kestConfigEntry* inner = bolt->GetConfigInfo()->FindEntry("M6");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetQuantity(), 4);
    EXPECT_EQ(inner->GetRefList(false), nullptr);

    // The read records hang together: the innermost configuration reaches
    // the document, the revision and its enclosing configuration.
    DocRevProject names;
    inner->GetDocRevProject(names);
    EXPECT_EQ(names.m_Document + "|" + names.m_Revision + "|" + names.m_Project, "bracket.tvrasm|A|Parts");
    EXPECT_EQ(inner->GetQueryValue({3, 3, 3}), "Default");

    // Writing the read document reproduces the hand-built bytes exactly, so every field read is
    // written back in the same place.
    EXPECT_EQ(WrittenBytes(document), golden);
}

TEST(kestDocumentInfo2, StreamCutInsideTheThirdOfFiveRevisions)
{
    kestDocumentInfo2 full;
    fillFive(full);
    const QByteArray bytes = WrittenBytes(full);
    kestDocRevInfo2 one;
    one.GetPropertyInfo()->AddEntry()->SetLabelValue("Title", "T");
    one.GetConfigInfo()->AddEntry()->SetName("Default");
    // A written string grows by two bytes per UTF-16 unit, so "R1" adds 4 to a revision written
    // with an empty name. Worked: the head is 16 bytes, so the cut falls at 16 + 2 × revisionBytes
    // + into, from the first byte of the third revision up to its last.
    const qsizetype revisionBytes = WrittenBytes(one).size() + 4; // "R1" is two units longer than ""
    const qsizetype head = 4 + 8 + 4;                             // Err, empty Message, Count

    // Every cut inside the third revision: its strings and its ints.
    for (qsizetype into : {qsizetype(1), qsizetype(10), revisionBytes / 2, revisionBytes - 1}) {
        kestDocumentInfo2 document;
        // The stale revision added before the read must not survive it, since the names afterwards
        // are only R1 and R2.
        document.AddRevision("stale");
        const int result = document.Read(*ReadingStoreOver(bytes.left(head + 2 * revisionBytes + into)));
        // A cut anywhere in the third revision gives result 0 and code 40 with no message. The two
        // revisions read whole stay in the document, each with its property.
        EXPECT_EQ(result, 0) << into;
        EXPECT_EQ(document.GetErrorCode(), 40) << into;
        EXPECT_EQ(document.GetError().GetErrorMessage(), "") << into;
        QStringList names;
        document.GetRevisionNames(names);
        EXPECT_EQ(names, (QStringList{"R1", "R2"})) << into;
        EXPECT_EQ(document.FindRevision("R2")->GetPropertyInfo()->GetValue("Title"), "T") << into;
    }
}

TEST(kestDocumentInfo2, HostileNestingDepthIsRefused)
{
    struct Case
    {
        int depth;
        int result;
        int error;
    };
    // Depth 200 still reads, while 300 and 5000 are refused with code 40, so the reader stops
    // nesting somewhere between 200 and 300 levels.
    const Case cases[] = {{200, 1, 0}, {300, 0, 40}, {5000, 0, 40}};
    for (const Case& c : cases) {
        // Around the revision come an empty error part and a count of one, then an empty history
        // and three empty names, the same outer layout as nestedGolden.
        const QByteArray bytes =
            I32(0) + Str("") + I32(1) + nestedRevision(c.depth) + I32(0) + Str("") + Str("") + Str("");
        kestDocumentInfo2 document;
        EXPECT_EQ(document.Read(*ReadingStoreOver(bytes)), c.result) << c.depth;
        EXPECT_EQ(document.GetErrorCode(), c.error) << c.depth;
    }
}

TEST(kestDocumentInfo2, RevisionLookupsAndCursor)
{
    kestDocumentInfo2 empty;
    // With no revisions, lookups and both cursor steps return null, and the last name is empty.
    EXPECT_EQ(empty.FindRevision(""), nullptr);
    EXPECT_EQ(empty.GetLastRevisionName(), "");
    EXPECT_EQ(empty.GetPrev(), nullptr);
    EXPECT_EQ(empty.GetNext(), nullptr);

    kestDocumentInfo2 document;
    for (const char* name : {"A", "B", "C"})
        document.AddRevision(name);
    EXPECT_EQ(document.FindRevision("b")->GetRev(), "B");
    // FindRevision ignores case, and an empty name gives the last revision added.
    EXPECT_EQ(document.FindRevision("")->GetRev(), "C");
    EXPECT_EQ(document.FindRevision("D"), nullptr);
    EXPECT_FALSE(document.SeekRevision("D"));
    // After SeekRevision("b"), GetPrev steps to A, and a second GetPrev runs off the front and
    // returns null. GetNext then starts again from A and moves on to B.
    ASSERT_TRUE(document.SeekRevision("b"));
    EXPECT_EQ(document.GetPrev()->GetRev(), "A");
    EXPECT_EQ(document.GetPrev(), nullptr);
    EXPECT_EQ(document.GetNext()->GetRev(), "A");
    EXPECT_EQ(document.GetNext()->GetRev(), "B");

    // GetRevisionNames appends to the list it is given rather than clearing it, so "kept" stays
    // first.
    QStringList names{"kept"};
    document.GetRevisionNames(names);
    EXPECT_EQ(names, (QStringList{"kept", "A", "B", "C"}));
}

TEST(kestDocRevInfo2, AccessAndFlagsAsRead)
{
    struct Case
    {
        qint32 access;
        qint32 expected;
    };
    // Access values 1, 2 and 4 are kept as read, while 5, 0 and -1 all become 3.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{5, 3}, Case{0, 3}, Case{-1, 3}}) {
        // Revision "A" is followed by five ints, the third of which is the access value. A
        // revision read from these bytes is obsolete and not loaded.
        const QByteArray bytes = Str("A") + I32(7) + I32(0) + I32(c.access) + I32(0) + I32(0);
        kestDocRevInfo2 revision;
        ASSERT_EQ(revision.Read(*ReadingStoreOver(bytes)), 1);
        EXPECT_EQ(revision.GetAccess(), c.expected) << c.access;
        EXPECT_TRUE(revision.IsObsolete());
        EXPECT_FALSE(revision.IsLoaded());
    }

    kestDocRevInfo2 fresh;
    // A fresh revision writes an empty name with access 3 among its ints, the same value that
    // out-of-range reads fall back to.
    EXPECT_EQ(WrittenBytes(fresh), Str("") + I32(0) + I32(1) + I32(3) + I32(0) + I32(0));
    // EnsureLoaded on a fresh revision returns 0.
    EXPECT_EQ(fresh.EnsureLoaded(), 0);
    // SetFileDataMode keeps only the low byte, so 0x1FF becomes 0xFF. It passes the mode to the
    // property and configuration lists, and also to a configuration added after the call.
    fresh.SetFileDataMode(0x1FF);
    EXPECT_EQ(fresh.GetPropertyInfo()->GetFileDataMode(), 0xFF);
    EXPECT_EQ(fresh.GetConfigInfo()->GetFileDataMode(), 0xFF);
    EXPECT_EQ(fresh.GetConfigInfo()->AddEntry()->GetFileDataMode(), 0xFF);

    // GetDocumentTypeName names 2 and 4 and gives "Unknown" for 7 and -1.
    EXPECT_EQ(GetDocumentTypeName(2), "Assembly");
    EXPECT_EQ(GetDocumentTypeName(4), "Drawing");
    EXPECT_EQ(GetDocumentTypeName(7), "Unknown");
    EXPECT_EQ(GetDocumentTypeName(-1), "Unknown");
}
