#include "model/kestUserInfo.h"

#include "model/kestNotificationInfo.h"
#include "support/PositionalBytes.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

TEST(kestUserInfo, ClearedUserAndAdminFlagOnTheWire)
{
    kestUserInfo user;
    user.m_UserName = "u";
    user.m_IsAdmin = true;
    user.Clear();
    QByteArray cleared;
    for (int i = 0; i < 7; ++i)
        cleared += PosString("");
    EXPECT_EQ(WrittenBytes(user), cleared + PosInt(0));

    const QByteArray bytes = PosString("jo") + PosString("Jo Doe") + PosString("jo@x") + PosString("c") +
                             PosString("pw") + PosString("s") + PosString("f");
    kestUserInfo read;
    ASSERT_EQ(read.Read(*ReadingStoreOver(bytes + PosInt(2))), 1);
    EXPECT_TRUE(read.m_IsAdmin);
    EXPECT_EQ(read.m_Password, "pw");
    EXPECT_EQ(read.m_CustomPropertyFilter, "f");
    EXPECT_EQ(WrittenBytes(read), bytes + PosInt(1));
}

TEST(kestNotificationInfo, FourteenFlagsThenTheQueueName)
{
    kestNotificationInfo fresh;
    QByteArray none;
    for (int i = 0; i < 14; ++i)
        none += PosInt(0);
    EXPECT_EQ(WrittenBytes(fresh), none + PosString(""));

    // Each flag in its own place: only the n-th one set, as 3 on the wire.
    for (int n = 0; n < 14; ++n) {
        QByteArray bytes;
        for (int i = 0; i < 14; ++i)
            bytes += PosInt(i == n ? 3 : 0);
        kestNotificationInfo read;
        ASSERT_EQ(read.Read(*ReadingStoreOver(bytes + PosString("DIRECT=OS:host\\q"))), 1);
        bytes.replace(n * 4, 4, PosInt(1));
        EXPECT_EQ(WrittenBytes(read), bytes + PosString("DIRECT=OS:host\\q")) << n;
    }
}
