/*
 * Checks that kestResponseGetGlobalSettings reads the error record, then a presence flag, and
 * fills the settings record only when the flag is set. It fills a lent kestGlobalSettings when one
 * was given through SetPayload, and otherwise makes its own.
 */
#include "model/kestGlobalSettings.h"
#include "protocol/kestResponseGetGlobalSettings.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

TEST(kestResponseGetGlobalSettings, PresenceDecidesWhatIsRead)
{
    kestGlobalSettings server;
    server.m_ArchiveDirectory = "X";
    server.m_AllowSync = 0;
    kestResponseGetGlobalSettings written;
    ASSERT_TRUE(written.SetPayload(&server, false));
    const QByteArray present = WrittenBytes(written);
    // Twelve bytes of error record (code 0 and an empty message), followed by the presence flag 1.
    EXPECT_EQ(present.left(16).toHex(), "00000000" "0100000000000000" "01000000");

    kestGlobalSettings lent;
    lent.m_ArchiveDirectory = "kept";
    kestResponseGetGlobalSettings response;
    // A null payload is refused with false.
    EXPECT_FALSE(response.SetPayload(nullptr, false));
    ASSERT_TRUE(response.SetPayload(&lent, false));
    // The flag is 0 here, so the error code is taken but the lent record keeps its values.
    EXPECT_EQ(response.Read(*ReadingStoreOver(QByteArray::fromHex("05000000" "0100000000000000" "00000000"))), 1);
    EXPECT_EQ(response.GetErrorCode(), 5);
    EXPECT_EQ(lent.m_ArchiveDirectory, "kept");
    EXPECT_EQ(response.Read(*ReadingStoreOver(present)), 1);
    EXPECT_EQ(lent.m_ArchiveDirectory, "X");
    EXPECT_EQ(lent.m_AllowSync, 0);

    // With no record lent, the response makes and frees its own.
    kestResponseGetGlobalSettings own;
    EXPECT_EQ(own.Read(*ReadingStoreOver(present)), 1);
    ASSERT_NE(own.GetPayload(), nullptr);
    EXPECT_EQ(own.GetPayload()->m_ArchiveDirectory, "X");
}
