/*
 * Checks kestArchive's little-endian integers and counted strings, and kestRawSocketFile's reads
 * and errors, over a SocketPair. Writes go through an archive on the client end and are compared
 * as hex with what the server end receives. Reads feed server bytes to the client and check both
 * the result and whether the caller's text or buffer was left untouched on failure. The file tests
 * cover fill mode stopping at the peer's close, Attach, the one seek that is allowed, and the
 * exceptions thrown for the rest.
 */
#include "platform/CException.h"
#include "protocol/kestArchive.h"
#include "protocol/kestRawSocketFile.h"

#include "support/SocketPair.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <thread>

TEST(kestArchive, WritesRawIntsAndCountedStrings)
{
    struct Case
    {
        const char* name;
        std::function<void(kestArchive&)> write;
        const char* hex;
    };
    // 2000 is d0070000. Wide strings count bytes, so abc gives 6 and then three UTF-16LE units,
    // and an empty wide string is just a zero count. Narrow strings also count bytes but use a
    // one-byte code page, so the euro sign becomes the single byte 80 rather than three UTF-8
    // bytes.
    const Case cases[] = {
        {"int", [](kestArchive& a) { a.WriteInt(2000); }, "d0070000"},
        {"dword", [](kestArchive& a) { a.WriteDword(-1); }, "ffffffff"},
        {"wide abc", [](kestArchive& a) { a.WriteStringW("abc"); }, "06000000610062006300"},
        {"wide empty", [](kestArchive& a) { a.WriteStringW(QString()); }, "00000000"},
        {"narrow abc", [](kestArchive& a) { a.WriteStringA("abc"); }, "03000000616263"},
        {"narrow euro", [](kestArchive& a) { a.WriteStringA(QString::fromUtf16(u"\u20ac")); }, "0100000080"},
    };
    for (const Case& c : cases) {
        SocketPair pair;
        kestRawSocketFile file(pair.client, kestRawSocketFile::singleReceive);
        kestArchive archive;
        // The same archive refuses a null file and then accepts a real one.
        EXPECT_FALSE(archive.SetFile(nullptr));
        EXPECT_TRUE(archive.SetFile(&file));
        c.write(archive);
        EXPECT_EQ(pair.serverReceives().toHex(), QByteArray(c.hex)) << c.name;
    }
}

TEST(kestArchive, ReadsStringsAndReportsShortOnes)
{
    struct Case
    {
        const char* name;
        const char* hex;
        bool wide;
        bool result;
        QString text;
    };
    // A failed read leaves the caller's text as it was, except a narrow count of 0, which returns
    // false yet empties the text. Every other failure keeps the text: a negative wide count, a
    // count far beyond the bytes sent, a count missing its last two bytes, or a count cut short.
    const Case cases[] = {
        {"narrow", "03000000616263", false, true, "abc"},
        {"narrow count 0", "00000000", false, false, ""},
        {"narrow cut short", "0500000061", false, false, "unchanged"},
        {"narrow no count", "0100", false, false, "unchanged"},
        {"wide", "0400000061006200", true, true, "ab"},
        {"wide negative", "ffffffff", true, false, "unchanged"},
        {"wide cut short", "0400000061", true, false, "unchanged"},
        {"forged count", "ffffff7f6100", true, false, "unchanged"},
    };
    for (const Case& c : cases) {
        SocketPair pair;
        // The true argument lets reads see the end of the stream once the bytes run out, as the
        // fill-mode test shows, so short inputs fail instead of waiting.
        pair.serverSends(QByteArray::fromHex(c.hex), true);
        kestRawSocketFile file(pair.client, kestRawSocketFile::singleReceive);
        kestArchive archive;
        archive.SetFile(&file);
        QString text = "unchanged";
        const bool result = c.wide ? archive.ReadStringW(text) : archive.ReadStringA(text);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(kestArchive, WideReadNeverOverrunsTheCallersBuffer)
{
    SocketPair pair;
    pair.serverSends(QByteArray::fromHex("06000000610062006300" "0400000078007900"), true);
    // Fill mode, so both strings come off the one stream however it is segmented.
    kestRawSocketFile file(pair.client, kestRawSocketFile::fill);
    kestArchive archive;
    archive.SetFile(&file);
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    // The failed read still takes abc off the stream: the next read finds xy, which fits in 3
    // units with its terminator.
    EXPECT_FALSE(archive.ReadStringW(buffer, 3)); // "abc" and its terminator need 4
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_TRUE(archive.ReadStringW(buffer, 3));
    EXPECT_EQ(std::u16string(buffer), u"xy");
}

TEST(kestArchive, ReadIntCompletesASplitWord)
{
    SocketPair pair;
    // false keeps the sending side open so the second half can follow.
    pair.serverSends(QByteArray::fromHex("2a00"), false);
    std::thread late([&] {
        // The rest comes once the client has taken the first half, so the
        // word arrives in two receives however the threads are scheduled.
        int unread = 1;
        // Polls until the client has drained the first two bytes. A failing ioctl also ends the
        // wait.
        while (::ioctl(pair.client, FIONREAD, &unread) == 0 && unread > 0)
            std::this_thread::yield();
        pair.serverSends(QByteArray::fromHex("0000"), true);
    });
    kestRawSocketFile file(pair.client, kestRawSocketFile::singleReceive);
    kestArchive archive;
    archive.SetFile(&file);
    qint32 value = 0;
    // ReadInt returns the byte count, 4 here, after joining the halves 2a00 and 0000 into 42.
    EXPECT_EQ(archive.ReadInt(value), 4);
    EXPECT_EQ(value, 42);
    late.join();
    // After the server closes, no bytes are left, so ReadInt gives 0.
    EXPECT_EQ(archive.ReadInt(value), 0);
}

TEST(kestRawSocketFile, FillModeStopsAtClose)
{
    SocketPair pair;
    pair.serverSends(QByteArray(10, 'x'), true);
    kestRawSocketFile file(pair.client, kestRawSocketFile::fill);
    char buffer[16];
    // Fill mode asks for 16 but returns the 10 sent once the peer closes, and a zero-length read
    // returns 0.
    EXPECT_EQ(file.Read(buffer, 16), 10u);
    EXPECT_EQ(file.Read(buffer, 0), 0u);
}

TEST(kestRawSocketFile, AttachSeekAndErrors)
{
    SocketPair pair;
    kestRawSocketFile file;
    EXPECT_TRUE(file.Attach(pair.client, kestRawSocketFile::singleReceive));
    // A second Attach fails, and the first socket stays attached.
    EXPECT_FALSE(file.Attach(pair.server, kestRawSocketFile::fill));
    EXPECT_EQ(file.GetSocket(), pair.client);
    // Only a zero move from the current position is accepted, returning 0. Every other seek in the
    // list throws a heap-allocated CFileException with m_lOsError -1, which the test releases with
    // Delete.
    EXPECT_EQ(file.Seek(0, CFile::current), 0);
    for (auto [offset, from] : {std::pair<qint64, int>{1, CFile::current}, {0, CFile::begin}, {0, CFile::end}}) {
        try {
            file.Seek(offset, from);
            ADD_FAILURE() << "seek accepted";
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_lOsError, -1);
            e->Delete();
        }
    }
    // Writing to a connection whose peer is gone is a file error, never a signal.
    ::close(pair.server);
    pair.server = -1;
    try {
        // Eight writes of 1 MiB, so the failure does not have to appear on the first write, which
        // the socket buffers may still take.
        const QByteArray block(1 << 20, 'z');
        for (int i = 0; i < 8; ++i)
            file.Write(block.constData(), quint32(block.size()));
        ADD_FAILURE() << "write to a closed peer succeeded";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::genericException);
        e->Delete();
    }
}
