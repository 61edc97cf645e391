#include "model/kestArrayOfCStringArrays.h"

#include "platform/CException.h"
#include "protocol/XMLStoreException.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

TEST(kestUnusedNonRevManagedDocsInfo, TwoRowsMakeSixColumnsAndTheirWrittenForm)
{
    kestUnusedNonRevManagedDocsInfo table;
    table.AddRow("a0", "a1", "a2", "a3", "a4", "a5");
    table.AddRow("b0", "b1", "b2", "b3", "b4", "b5");
    EXPECT_TRUE(table.IsInitialized());
    EXPECT_EQ(table.GetSize(), 6);
    EXPECT_EQ(table.GetRowCount(), 2);

    QByteArray expected = Le32(6);
    for (int i = 0; i < 6; ++i)
        expected += WstrList({QString("a%1").arg(i), QString("b%1").arg(i)});
    expected += Le32(1);
    EXPECT_EQ(WrittenBytes(table), expected);

    kestUnusedNonRevManagedDocsInfo read;
    EXPECT_EQ(read.Read(*ReadingStoreOver(expected)), 1);
    QString c[6];
    read.GetRow(1, c[0], c[1], c[2], c[3], c[4], c[5]);
    EXPECT_EQ(c[5], "b5");
    EXPECT_EQ(c[0], "b0");
}

TEST(kestUnusedNonRevManagedDocsInfo, EmptyOrUninitialisedTableGivesNoRows)
{
    kestUnusedNonRevManagedDocsInfo table;
    EXPECT_EQ(table.Read(*ReadingStoreOver(Le32(0) + Le32(0))), 1);
    EXPECT_EQ(table.GetSize(), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_FALSE(table.HasRows());
    QString c[6] = {"keep", "", "", "", "", ""};
    table.GetRow(0, c[0], c[1], c[2], c[3], c[4], c[5]);
    EXPECT_EQ(c[0], "keep");

    // "Initialized" on the wire with any non-zero value reads as set.
    EXPECT_EQ(table.Read(*ReadingStoreOver(Le32(0) + Le32(7))), 1);
    EXPECT_TRUE(table.IsInitialized());
}

TEST(kestUnusedNonRevManagedDocsInfo, RowOutsideAListIsAnInvalidArgument)
{
    // Initialised on the wire with only two short lists: a row index that a
    // list lacks, or a column that is missing, must not read past the array.
    const QByteArray bytes = Le32(2) + WstrList({"x"}) + WstrList({}) + Le32(1);
    kestUnusedNonRevManagedDocsInfo table;
    ASSERT_EQ(table.Read(*ReadingStoreOver(bytes)), 1);
    QString c[6];
    for (int index : {0, 1, -1}) {
        try {
            table.GetRow(index, c[0], c[1], c[2], c[3], c[4], c[5]);
            ADD_FAILURE() << "row " << index << " was handed out";
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
    // Adding a row fills the missing columns instead of writing past them.
    table.AddRow("0", "1", "2", "3", "4", "5");
    EXPECT_EQ(table.GetSize(), 6);
    EXPECT_EQ(table.GetList(5)->size(), 1);
    EXPECT_EQ(table.GetList(0)->size(), 2);
}

TEST(kestArrayOfCStringArrays, AllocateAndBoundedRead)
{
    kestArrayOfCStringArrays table;
    EXPECT_FALSE(table.Allocate(0));
    EXPECT_TRUE(table.Allocate(3));
    EXPECT_EQ(table.GetSize(), 3);
    EXPECT_EQ(table.GetList(3), nullptr);
    EXPECT_EQ(table.GetList(-1), nullptr);

    // A size far beyond the bytes left is refused before any list is made.
    try {
        table.Read(*ReadingStoreOver(Le32(0x10000000) + WstrList({"a"})));
        ADD_FAILURE() << "huge size accepted";
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    }
    EXPECT_EQ(table.GetSize(), 0);
}
