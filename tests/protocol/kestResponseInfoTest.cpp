/*
 * Tests kestResponseInfo's error record and how it reads replies that stop early. It checks that
 * kestResponseInfoTempl fills a lent payload or one it owns and frees, and it checks
 * kestRequestInfoTempl's body with and without a payload. The Payload type counts its live
 * instances, so the tests can see which objects were freed.
 */
#include "protocol/XMLStoreException.h"
#include "protocol/kestRequestInfoTempl.h"
#include "protocol/kestResponseInfoTempl.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

namespace {

struct Payload : XMLObj
{
    // The count goes up on each construction and down on each destruction, so 0 means every
    // Payload made has been freed.
    static inline int s_alive = 0;
    qint32 m_value = 0;
    Payload() { ++s_alive; }
    ~Payload() override { --s_alive; }
    int Write(XMLStore& store) const override
    {
        // Writing is refused with 0 unless the store is in write mode.
        if (!store.IsWriting())
            return 0;
        store.WriteInt("Value", m_value);
        return 1;
    }
    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_value = store.ReadInt("Value");
        return 1;
    }
};

} // namespace

TEST(kestResponseInfo, ErrorRecordBytesAndShortReplies)
{
    kestResponseInfo ok;
    EXPECT_EQ(WrittenBytes(ok).toHex(), "000000000100000000000000");

    struct Case
    {
        const char* name;
        const char* hex;
        int code;
        QString message;
    };
    // Replies shorter than the four-byte code leave the message untouched and set code 40. A code
    // with nothing after it clears the message to empty. Read returns 1 in every case.
    const Case cases[] = {
        {"empty reply", "", 40, "kept"},
        {"shorter than Err", "0700", 40, "kept"},
        {"code and message", "0700000001000000040000006f006b00", 7, "ok"},
        {"message cut off", "07000000", 7, ""},
    };
    for (const Case& c : cases) {
        kestResponseInfo response;
        response.SetError(0, "kept");
        auto store = ReadingStoreOver(QByteArray::fromHex(c.hex));
        EXPECT_EQ(response.Read(*store), 1) << c.name;
        EXPECT_EQ(response.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(response.GetError().GetErrorMessage(), c.message) << c.name;
    }
}

TEST(kestResponseInfoTempl, FillsTheLentRecordOrItsOwn)
{
    // Both replies hold the error code, an empty message and the presence flag. Only present
    // carries the value 42 after the flag.
    const QByteArray present = QByteArray::fromHex("05000000" "0100000000000000" "01000000" "2a000000");
    const QByteArray absent = QByteArray::fromHex("06000000" "0100000000000000" "00000000");
    {
        Payload lent;
        lent.m_value = 3;
        kestResponseInfoTempl<Payload> response;
        response.SetPayload(&lent, false);
        EXPECT_EQ(response.Read(*ReadingStoreOver(absent)), 1);
        EXPECT_EQ(response.GetErrorCode(), 6);
        // The absent reply sets code 6 but leaves the lent value at 3.
        EXPECT_EQ(lent.m_value, 3);
        EXPECT_EQ(response.Read(*ReadingStoreOver(present)), 1);
        EXPECT_EQ(lent.m_value, 42);
    }
    EXPECT_EQ(Payload::s_alive, 0);
    {
        kestResponseInfoTempl<Payload> response;
        response.Read(*ReadingStoreOver(present));
        ASSERT_NE(response.GetPayload(), nullptr);
        EXPECT_EQ(response.GetPayload()->m_value, 42);
        // The response made exactly one Payload itself, and destroying the response brings the
        // count back to 0.
        EXPECT_EQ(Payload::s_alive, 1);
    }
    EXPECT_EQ(Payload::s_alive, 0);
}

TEST(kestRequestInfoTempl, BodyFormsAndPayloadOwnership)
{
    Payload record;
    record.m_value = 9;
    kestRequestInfoTempl<Payload> request(1054);
    // The request code 1054 goes first as a little-endian int, followed by a presence flag of 0
    // when there is no payload.
    EXPECT_EQ(WrittenBytes(request).toHex(), "1e040000" "00000000");
    request.SetPayload(&record, false);
    EXPECT_EQ(WrittenBytes(request).toHex(), "1e040000" "01000000" "09000000");
    EXPECT_EQ(request.GetRequestCode(), 1054);
    EXPECT_TRUE(request.IsValid());

    // Handing back the old payload never deletes it, owned or not.
    auto* owned = new Payload;
    request.SetPayload(owned, true);
    EXPECT_EQ(request.SetPayload(nullptr, false), owned);
    // Both the stack record and owned are still alive, since giving up the owned payload did not
    // delete it.
    EXPECT_EQ(Payload::s_alive, 2);
    delete owned;

    // The server side reads the leading code and drops it.
    kestRequestInfoTempl<Payload> server(0);
    // Built with code 0, the server side skips the leading 1054 and reads the flag and the value 7
    // into a payload it creates.
    EXPECT_EQ(server.Read(*ReadingStoreOver(QByteArray::fromHex("1e040000" "01000000" "07000000"))), 1);
    EXPECT_EQ(server.GetPayload()->m_value, 7);
}
