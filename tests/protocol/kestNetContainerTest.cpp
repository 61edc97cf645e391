/*
 * Tests that kestNetContainer takes in an eight-byte header and a zlib body, inflates the body
 * into an archive image, and sends the same form back out. It also checks the result codes Receive
 * and Send give for bad headers, short bodies, the wrong mode and a missing socket, and pins down
 * GetCompressBound. It checks that the compression switches are read from the machine hive at
 * construction. Each test goes through the NetContainer fixture, which points the hive at a
 * temporary file and shortens the receive time-out for the test's length only.
 */
#include "protocol/kestNetContainer.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "platform/RegistryStore.h"

#include <QTemporaryDir>
#include <QtEndian>

#include "support/SocketPair.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Lays out the image length and then the body length as little-endian qint32 values. For example,
// header(100, 50) gives the bytes 64 00 00 00 32 00 00 00.
QByteArray header(qint32 image, qint32 body)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(image, bytes.data());
    qToLittleEndian(body, bytes.data() + 4);
    return bytes;
}

// Sizes the buffer with compressBound, which is zlib's worst case for the input. It then shrinks
// the buffer to the length compress2 reports, so the body holds only the compressed bytes, made at
// level 1.
QByteArray zlibOf(const QByteArray& image)
{
    uLongf length = compressBound(uLong(image.size()));
    QByteArray body(qsizetype(length), '\0');
    compress2(reinterpret_cast<Bytef*>(body.data()), &length,
              reinterpret_cast<const Bytef*>(image.constData()), uLong(image.size()), 1);
    body.resize(qsizetype(length));
    return body;
}

// An archive image of the int 7 and the string "2010".
const QByteArray kImage = QByteArray::fromHex("07000000"
                                              "fffeff04"
                                              "3200300031003000");

// Each test gets its own machine hive, and a short receive time-out so a
// container that waits for bytes that never come fails instead of hanging.
class NetContainer : public ::testing::Test
{
protected:
    // The old time-out is kept so TearDown can restore it, and later tests in the process see the
    // value they started with.
    void SetUp() override
    {
        qputenv("KEST_REGISTRY_MACHINE", m_dir.filePath(QStringLiteral("machine.json")).toUtf8());
        m_timeout = Socket::ReceiveTimeout();
        Socket::SetReceiveTimeout(3000);
    }
    void TearDown() override
    {
        Socket::SetReceiveTimeout(m_timeout);
        qunsetenv("KEST_REGISTRY_MACHINE");
    }
    QTemporaryDir m_dir;
    int m_timeout = 0;
};

// Reads a single qint32. It counts the archive as empty only when that read throws a CException
// pointer, which must be released with Delete rather than delete.
bool archiveIsEmpty(kestNetContainer& container)
{
    try {
        qint32 v;
        container.GetArchive() >> v;
        return false;
    } catch (CException* e) {
        e->Delete();
        return true;
    }
}

} // namespace

// The body is compressed from kImage and its header announces kImage's 16 bytes, so a successful
// Receive yields an archive that reads back in the order the image was written.
TEST_F(NetContainer, ReceivesAndInflatesTheArchiveImage)
{
    SocketPair peer;
    const QByteArray body = zlibOf(kImage);
    peer.serverSends(header(qint32(kImage.size()), qint32(body.size())) + body, false);
    kestNetContainer container(peer.client, kestNetContainer::modeLoad);
    ASSERT_EQ(container.Receive(), 0);
    qint32 number = 0;
    QString text;
    container.GetArchive() >> number >> text;
    EXPECT_EQ(number, 7);
    EXPECT_EQ(text, QStringLiteral("2010"));

    // A second receive is refused and keeps the first image.
    EXPECT_EQ(container.Receive(), 1);
}

// peerCloses shuts the server end after sending, so a short body or header meets end of stream
// instead of waiting out the time-out. Worked example: "body shorter than announced" announces 50
// body bytes, delivers 30 and closes, which gives 40. A result of 0 must also leave nothing in the
// archive.
TEST_F(NetContainer, ResultsOfBadHeadersAndBodies)
{
    const QByteArray notZlib(40, 'x');
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool peerCloses;
        int result;
    };
    const Case cases[] = {
        {"empty container", header(0, 0), false, 0},
        {"no image length", header(0, 50), false, 0},
        {"header cut short", QByteArray::fromHex("0a000000"), true, 0},
        {"body shorter than announced", header(100, 50) + QByteArray(30, 'b'), true, 40},
        {"body that is not zlib", header(100, qint32(notZlib.size())) + notZlib, false, 1},
        {"negative image length", header(-1, 10) + QByteArray(10, 'b'), false, 40},
        {"negative body length", header(10, -5), false, 40},
        // Refused at the header: waiting for the body would time out with 40.
        {"image beyond any inflation of the body", header(0x7FFFFFFF, 16), false, 1},
        {"body that arrives short of its length", header(4096, 1000) + QByteArray(64, 'b'), true, 40},
        // Refused at the header too: no reply's budget holds two 2 GiB buffers.
        {"body announced far beyond the budget", header(0x7FFFFFFF, 0x7FFFFFFF) + QByteArray(64, 'b'), true, 1},
    };
    // Each case gets a fresh socket pair, so bytes left over from one case never reach the next.
    // SCOPED_TRACE names the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair peer;
        peer.serverSends(c.bytes, false);
        if (c.peerCloses)
            peer.closeServer();
        kestNetContainer container(peer.client, kestNetContainer::modeLoad);
        EXPECT_EQ(container.Receive(), c.result);
        if (c.result == 0) {
            EXPECT_TRUE(archiveIsEmpty(container));
        }
    }
}

// A matching mode with INVALID_SOCKET gives 40, while the wrong mode gives 1 even without a
// socket, so the mode is checked before the socket is touched.
TEST_F(NetContainer, RefusesTheWrongModeAndAMissingSocket)
{
    kestNetContainer store(INVALID_SOCKET, kestNetContainer::modeStore);
    EXPECT_EQ(store.Receive(), 1);
    EXPECT_EQ(store.Send(), 40);
    kestNetContainer load(INVALID_SOCKET, kestNetContainer::modeLoad);
    EXPECT_EQ(load.Send(), 1);
    EXPECT_EQ(load.Receive(), 40);
}

TEST_F(NetContainer, SendsWhatAReceiverReadsBack)
{
    SocketPair peer;
    {
        kestNetContainer sender(peer.client, kestNetContainer::modeStore);
        sender.GetArchive() << qint32(7) << QStringLiteral("2010");
        EXPECT_EQ(sender.Send(), 0);
    }
    // The wire is the eight-byte header followed by the zlib body. The first field must equal
    // kImage's 16 bytes and the second must equal everything after the header.
    const QByteArray wire = peer.serverReceives();
    ASSERT_GE(wire.size(), 8);
    EXPECT_EQ(qFromLittleEndian<qint32>(wire.constData()), kImage.size());
    EXPECT_EQ(qFromLittleEndian<qint32>(wire.constData() + 4), wire.size() - 8);
    QByteArray image(kImage.size(), '\0');
    uLongf length = uLongf(image.size());
    // The output buffer is exactly kImage's size, so uncompress fails unless the body inflates to
    // precisely that many bytes.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(image.data()), &length,
                         reinterpret_cast<const Bytef*>(wire.constData() + 8), uLong(wire.size() - 8)),
              Z_OK);
    EXPECT_EQ(image, kImage);
}

// The bound is the length plus a tenth of it plus 12. For example, 100 gives 100 + 10 + 12 = 122,
// 1000 gives 1112, and 0 gives the bare 12.
TEST_F(NetContainer, CompressBoundIsTenPercentAndTwelveBytes)
{
    EXPECT_EQ(kestNetContainer::GetCompressBound(0), 12);
    EXPECT_EQ(kestNetContainer::GetCompressBound(100), 122);
    EXPECT_EQ(kestNetContainer::GetCompressBound(1000), 1112);
}

TEST_F(NetContainer, ReadsItsSwitchesFromTheServerKey)
{
    // With the key absent, the defaults are level 1 with compression on.
    kestNetContainer defaults(INVALID_SOCKET, kestNetContainer::modeStore);
    EXPECT_EQ(defaults.GetCompressionLevel(), 1);
    EXPECT_TRUE(defaults.GetDoCompression());

    const QString key = QStringLiteral("Software\\Tavrin\\Tavrin 2012\\Morvane Workgroup\\Server");
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::LocalMachine, key), ERROR_SUCCESS);
    RegistryStore::SetValue(RegHive::LocalMachine, key, QStringLiteral("Compression Level"),
                            RegValue::Dword(9));
    RegistryStore::SetValue(RegHive::LocalMachine, key, QStringLiteral("Do Compression"), RegValue::Dword(0));
    // The values are read when the container is built, so only a container made after the writes
    // sees 9 and compression off.
    kestNetContainer set(INVALID_SOCKET, kestNetContainer::modeStore);
    EXPECT_EQ(set.GetCompressionLevel(), 9);
    EXPECT_FALSE(set.GetDoCompression());
}
