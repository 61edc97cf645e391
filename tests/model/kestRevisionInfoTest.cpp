/*
 * Tests the revision records that have a positional stream form (Write, Read) and an archive form
 * (Serialize through StoredBytes and LoadFrom). kestRevisionInfo writes its three schemes,
 * separators, working-copy text and five integers in the same order in both forms. A positional
 * read replaces the lists, but an archive load appends to them. kestDeleteRevInfo's archive load
 * appends too, and it refuses counts its bytes cannot hold. The remaining cases check flags for
 * kestRevSchemeInfo and per-document status lists for kestArrayValidStatuses.
 */
#include "model/kestRevisionInfo.h"

#include "model/kestArrayOfCStringArrays.h"
#include "model/kestDeleteRevInfo.h"
#include "platform/CException.h"
#include "support/LengthlessFile.h"
#include "support/RecordArchiveBytes.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The three schemes cover a two-item list, an empty list and a three-item list, so every list size
// form is exercised.
kestRevisionInfo RangeEmptyList()
{
    kestRevisionInfo info;
    info.m_PrimaryScheme = {"A", "Z"};
    info.m_TertiaryScheme = {"1", "2", "3"};
    info.m_PrimarySeparator = ".";
    info.m_SecondarySeparator = "-";
    info.m_WorkingCopy = "WIP";
    info.m_PrimaryType = kestRevisionInfo::typeRange;
    info.m_SecondaryType = kestRevisionInfo::typeNone;
    info.m_TertiaryType = kestRevisionInfo::typeList;
    info.m_TrailingRevOptional = 1;
    info.m_UseSequentialRev = 0;
    return info;
}

} // namespace

TEST(kestRevisionInfo, BothFormsInOneOrder)
{
    kestRevisionInfo info = RangeEmptyList();
    // The trailing integers are the primary, secondary and tertiary types (typeRange as 2,
    // typeNone as 0, typeList as 1), then the trailing-optional and sequential flags.
    const QByteArray positional = WstrList({"A", "Z"}) + WstrList({}) + WstrList({"1", "2", "3"}) +
                                  Wstr(".") + Wstr("-") + Wstr("WIP") + Le32(2) + Le32(0) + Le32(1) +
                                  Le32(1) + Le32(0);
    const QByteArray archive = ArList({"A", "Z"}) + ArList({}) + ArList({"1", "2", "3"}) + ArString(".") +
                               ArString("-") + ArString("WIP") + Le32(2) + Le32(0) + Le32(1) + Le32(1) +
                               Le32(0);
    EXPECT_EQ(WrittenBytes(info), positional);
    EXPECT_EQ(StoredBytes(info), archive);

    kestRevisionInfo read;
    read.m_PrimaryScheme = {"stale"};
    // The stored form after the read has no "stale", so a positional Read replaces list contents.
    ASSERT_EQ(read.Read(*ReadingStoreOver(positional)), 1);
    EXPECT_EQ(StoredBytes(read), archive);

    // Loading from the archive keeps what the lists held, in front.
    kestRevisionInfo loaded;
    loaded.m_PrimaryScheme = {"kept"};
    LoadFrom(archive, loaded);
    // The archive load keeps "kept" in front of the loaded items, so lists grow instead of being
    // replaced.
    EXPECT_EQ(loaded.m_PrimaryScheme, QStringList({"kept", "A", "Z"}));
    EXPECT_EQ(loaded.m_TertiaryType, 1);
}

TEST(kestRevSchemeInfo, FlagsAsTheyCame)
{
    const QByteArray bytes = Le32(0) + Le32(5) + Le32(0) + Le32(1);
    kestRevSchemeInfo info;
    ASSERT_EQ(info.Read(*ReadingStoreOver(bytes)), 1);
    EXPECT_FALSE(info.IsDefined0());
    EXPECT_TRUE(info.IsDefined1());
    EXPECT_FALSE(info.IsDefined2());
    EXPECT_TRUE(info.IsDefined3());
    kestRevSchemeInfo copy;
    copy = info;
    EXPECT_EQ(WrittenBytes(copy), bytes);
}

TEST(kestDeleteRevInfo, ArchiveFormAndAppendingLoad)
{
    kestDeleteRevInfo fresh;
    EXPECT_EQ(StoredBytes(fresh), QByteArray::fromHex("fffeff00fffeff0000000000000000000000000000000000"));

    kestDeleteRevInfo info;
    info.m_Project = "P";
    info.m_Revs = {"A"};
    info.m_MissingDirs = {"d1", "d2"};
    const QByteArray bytes =
        ArString("P") + ArString("") + ArList({"A"}) + ArList({}) + ArList({}) + ArList({"d1", "d2"});
    EXPECT_EQ(StoredBytes(info), bytes);

    kestDeleteRevInfo loaded;
    loaded.m_MissingDirs = {"d0"};
    LoadFrom(bytes, loaded);
    // Like kestRevisionInfo, the archive load appends: "d0" stays ahead of d1 and d2.
    EXPECT_EQ(loaded.m_MissingDirs, QStringList({"d0", "d1", "d2"}));
    EXPECT_EQ(loaded.m_Project, "P");

    // A list count beyond the bytes left is refused, not looped over.
    kestDeleteRevInfo damaged;
    QByteArray lying = bytes;
    lying.replace(8, 4, Le32(-1));
    try {
        // The altered count must make the load throw CArchiveException instead of looping.
        LoadFrom(lying, damaged);
        ADD_FAILURE() << "count beyond the bytes accepted";
    } catch (CArchiveException* e) {
        e->Delete();
    }
}

TEST(kestDeleteRevInfo, LyingCountOverAStreamEndsAtTheLastByte)
{
    // Over a socket nothing says how much is left: the strings are taken one
    // by one until the bytes run out, which is the archive's end-of-file. A
    // count no reply's budget could hold is refused before the first string.
    const struct
    {
        qint32 count;
        QStringList kept;
    } cases[] = {{1000, {"only"}}, {0x7FFFFFFF, {}}};
    for (const auto& c : cases) {
        // LengthlessFile reports no length, so the loader cannot compare a count against the bytes
        // left.
        LengthlessFile file(ArString("P") + ArString("") + Le32(c.count) + ArString("only"));
        CArchive ar(&file, CArchive::load);
        kestDeleteRevInfo info;
        try {
            info.Serialize(ar);
            ADD_FAILURE() << "lying count accepted";
        } catch (CArchiveException* e) {
            // Both counts fail with the endOfFile cause.
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
            e->Delete();
        }
        EXPECT_EQ(info.m_Revs, c.kept) << c.count;
    }
}

TEST(kestArrayValidStatuses, OneListPerDocument)
{
    // A count of two documents, then one list for each. The second list is empty and still
    // round-trips.
    const QByteArray bytes = Le32(2) + WstrList({"Draft", "Released"}) + WstrList({});
    kestArrayValidStatuses statuses;
    ASSERT_EQ(statuses.Read(*ReadingStoreOver(bytes)), 1);
    ASSERT_EQ(statuses.GetSize(), 2);
    EXPECT_EQ(*statuses.GetList(0), QStringList({"Draft", "Released"}));
    EXPECT_EQ(WrittenBytes(statuses), bytes);
}
