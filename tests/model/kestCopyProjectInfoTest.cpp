/*
 * Checks the copy-project record: its stream form, its document cursor, and how a read replaces an
 * earlier record. It also checks that the project pair record neither reads nor writes the store
 * and copies by value. On the wire the record is a user string, a 32-bit document count, and nine
 * strings per document in field order.
 */
#include "model/kestCopyProjectInfo.h"
#include "model/kestCopyProjectProjectInfo.h"

#include "protocol/XMLStore.h"
#include "support/WireBytes.h"
#include "support/StreamFailure.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

TEST(kestCopyProjectInfo, FreshRecordWritesAnEmptyUserAndNoDocuments)
{
    kestCopyProjectInfo info;
    EXPECT_EQ(WrittenBytes(info), Wstr("") + Le32(0));
    EXPECT_EQ(info.GetNext(), nullptr);
}

TEST(kestCopyProjectInfo, IteratesItsDocumentsAndStartsOver)
{
    kestCopyProjectInfo info;
    kestCopyDocInfo* first = info.AddDoc();
    kestCopyDocInfo* second = info.AddDoc();
    // GetNext keeps returning nullptr past the end until ResetIterator starts it again at the
    // first document.
    EXPECT_EQ(info.GetNext(), first);
    EXPECT_EQ(info.GetNext(), second);
    EXPECT_EQ(info.GetNext(), nullptr);
    EXPECT_EQ(info.GetNext(), nullptr);
    info.ResetIterator();
    EXPECT_EQ(info.GetNext(), first);
}

TEST(kestCopyProjectInfo, DocumentBytesAndReadingReplacesTheRecord)
{
    kestCopyProjectInfo info;
    info.SetUser("admin");
    kestCopyDocInfo* doc = info.AddDoc();
    doc->m_OldDoc = "a.prt";
    doc->m_OldRev = "A";
    doc->m_NewDoc = "b.prt";
    doc->m_NewRev = "1";
    doc->m_NewProject = "Copy";
    doc->m_NewDesc = "desc";
    doc->m_NewNumber = "N1";
    doc->m_NewStatus = "In Work";
    doc->m_NewOwner = "eve";
    const QByteArray expected = Wstr("admin") + Le32(1) + Wstr("a.prt") + Wstr("A") +
                                Wstr("b.prt") + Wstr("1") + Wstr("Copy") + Wstr("desc") +
                                Wstr("N1") + Wstr("In Work") + Wstr("eve");
    EXPECT_EQ(WrittenBytes(info).toHex(), expected.toHex());

    kestCopyProjectInfo back;
    // The read replaces the earlier user and both documents instead of adding to them.
    back.SetUser("earlier");
    back.AddDoc();
    back.AddDoc();
    auto store = ReadingStoreOver(expected);
    EXPECT_EQ(back.Read(*store), 1);
    EXPECT_EQ(back.GetUser(), "admin");
    EXPECT_EQ(back.GetDocCount(), 1);
    EXPECT_EQ(WrittenBytes(back), expected);

    // Nine strings an entry: a count the rest cannot hold is refused.
    kestCopyProjectInfo refused;
    auto shortStore = ReadingStoreOver(Wstr("u") + Le32(2) + expected.mid(18));
    EXPECT_FALSE(ThrownStreamMessage([&] { refused.Read(*shortStore); }).isEmpty());
}

TEST(kestCopyProjectProjectInfo, NeverTouchesTheStoreAndCopiesAllFields)
{
    kestCopyProjectProjectInfo pair;
    pair.m_OldProject = "Old";
    pair.m_NewProject = "New";
    pair.m_Spare = "spare";
    pair.m_ProjectInfo.m_Description = "described";
    pair.m_ProjectInfo.m_Parent = "Top";

    // The store already holds one int. Write on a writing store adds nothing and returns 1, and
    // Read there returns 0. On a reading store the results swap, and the next ReadInt still sees
    // the 5, so neither call moved the store.
    XMLStore writing(XMLStore::modeWrite);
    writing.WriteInt("before", 5);
    EXPECT_EQ(pair.Write(writing), 1);
    EXPECT_EQ(writing.GetBytes(), Le32(5));
    EXPECT_EQ(pair.Read(writing), 0);
    auto reading = ReadingStoreOver(Le32(5));
    EXPECT_EQ(pair.Write(*reading), 0);
    EXPECT_EQ(pair.Read(*reading), 1);
    EXPECT_EQ(reading->ReadInt("after"), 5);

    // Copy and assignment give independent fields, including the nested project info.
    kestCopyProjectProjectInfo copy(pair);
    copy.m_ProjectInfo.m_Description = "changed";
    copy.m_Spare = "changed";
    EXPECT_EQ(pair.m_ProjectInfo.m_Description, "described");
    EXPECT_EQ(pair.m_Spare, "spare");
    kestCopyProjectProjectInfo assigned;
    assigned = pair;
    EXPECT_EQ(assigned.m_OldProject, "Old");
    EXPECT_EQ(assigned.m_NewProject, "New");
    EXPECT_EQ(assigned.m_ProjectInfo.m_Parent, "Top");
}
