/*
 * Checks the byte form of user and notification records: each one is written to bytes or read back
 * from bytes built with the Wstr and Le32 helpers, and the two are compared.
 */
#include "model/kestUserInfo.h"

#include "model/kestNotificationInfo.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

TEST(kestUserInfo, ClearedUserAndAdminFlagOnTheWire)
{
    kestUserInfo user;
    user.m_UserName = "u";
    user.m_IsAdmin = true;
    // Clear empties all seven strings and the admin flag, so the record writes as seven empty
    // strings followed by a zero 32-bit word.
    user.Clear();
    QByteArray cleared;
    for (int i = 0; i < 7; ++i)
        cleared += Wstr("");
    EXPECT_EQ(WrittenBytes(user), cleared + Le32(0));

    const QByteArray bytes =
        Wstr("jo") + Wstr("Jo Doe") + Wstr("jo@x") + Wstr("c") + Wstr("pw") + Wstr("s") + Wstr("f");
    kestUserInfo read;
    // A stored admin value of 2 reads as set, and the test expects Read to return 1; the record
    // then writes the flag back as 1, not 2.
    ASSERT_EQ(read.Read(*ReadingStoreOver(bytes + Le32(2))), 1);
    EXPECT_TRUE(read.m_IsAdmin);
    EXPECT_EQ(read.m_Password, "pw");
    EXPECT_EQ(read.m_CustomPropertyFilter, "f");
    EXPECT_EQ(WrittenBytes(read), bytes + Le32(1));
}

TEST(kestNotificationInfo, FourteenFlagsThenTheQueueName)
{
    kestNotificationInfo fresh;
    QByteArray none;
    for (int i = 0; i < 14; ++i)
        none += Le32(0);
    EXPECT_EQ(WrittenBytes(fresh), none + Wstr(""));

    // Each flag in its own place: only the n-th one set, as 3 on the wire.
    for (int n = 0; n < 14; ++n) {
        QByteArray bytes;
        for (int i = 0; i < 14; ++i)
            bytes += Le32(i == n ? 3 : 0);
        kestNotificationInfo read;
        ASSERT_EQ(read.Read(*ReadingStoreOver(bytes + Wstr("DIRECT=OS:host\\q"))), 1);
        // For flag n, the 3 that was read is written back as 1, so the expected bytes replace the
        // word at offset n*4; for n = 2 that is bytes 8 to 11.
        bytes.replace(n * 4, 4, Le32(1));
        EXPECT_EQ(WrittenBytes(read), bytes + Wstr("DIRECT=OS:host\\q")) << n;
    }
}
