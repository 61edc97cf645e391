/*
 * Checks XMLStore's binary encoding and its transport. Values written in write mode are compared
 * byte for byte with expected hex. Reads go through ReadingStore, which frames the bytes with a
 * 32-bit length and loads them from a socket pair. Malformed, short and forged input is checked
 * for what it returns, which XMLStoreException message it raises (collected by thrownMessage) and
 * how many reads AlteredReads counts. Further cases cover wrong-mode calls, buffer growth, Save
 * splitting its output into pieces through a SendPiece override, Load's length limits, and saving
 * to and loading from files, including a save that a file-size limit makes fail.
 */
#include "protocol/XMLObj.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestError.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs the given writes on a fresh write-mode store and returns its buffer, so each case sees only
// its own bytes.
QByteArray written(const std::function<void(XMLStore&)>& write)
{
    XMLStore store(XMLStore::modeWrite);
    write(store);
    return store.GetBytes();
}

// A reading store over the given bytes, loaded the way a socket would load it.
class ReadingStore
{
public:
    // Every byte is written into the socket before Load runs on this same thread, so the input
    // must fit in the socket's buffer or the write blocks; the length prefix is copied from a
    // qint32 in host byte order.
    explicit ReadingStore(const QByteArray& bytes)
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, m_pair);
        QByteArray block(4, '\0');
        const qint32 length = qint32(bytes.size());
        memcpy(block.data(), &length, 4);
        block += bytes;
        EXPECT_EQ(::write(m_pair[1], block.constData(), size_t(block.size())), block.size());
        m_store.SetSocket(m_pair[0]);
        // Load must take the whole framed block here; the Read calls that follow take their values
        // from the loaded buffer.
        EXPECT_TRUE(m_store.Load());
    }
    // Both ends are closed here; the store was only given the read end through SetSocket.
    ~ReadingStore()
    {
        ::close(m_pair[0]);
        ::close(m_pair[1]);
    }
    XMLStore& operator*() { return m_store; }
    XMLStore* operator->() { return &m_store; }

private:
    int m_pair[2] = {-1, -1};
    XMLStore m_store{XMLStore::modeRead};
};

// Returns the message of an XMLStoreException thrown by action and deletes the exception, which is
// thrown as a pointer. An empty result means nothing was thrown; other exception types are not
// caught.
QString thrownMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (XMLStoreException* e) {
        const QString message = e->GetMessage();
        XMLStoreException::Delete(e);
        return message;
    }
    return QString();
}

// A small object for the object-pointer cases: an int under A, then a string under B.
class Pair : public XMLObj
{
public:
    qint32 m_a = 0;
    QString m_b;
    // Returns 0 without touching a store that is not writing; WrongModeMessages checks this.
    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteInt("A", m_a);
        store.WriteString("B", m_b);
        return 1;
    }
    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_a = store.ReadInt("A");
        m_b = store.ReadString("B");
        return 1;
    }
};

} // namespace

TEST(XMLStore, ValueBytes)
{
    struct Case
    {
        const char* name;
        std::function<void(XMLStore&)> write;
        const char* hex;
    };
    Pair pair;
    pair.m_a = 2;
    pair.m_b = "x";
    // Words are little-endian 32-bit values, and WriteLong also gives four bytes (258 is
    // 02010000). A text is marker 1, its byte count, then UTF-16 units: abc gives 01000000,
    // 06000000, 610062006300. Empty text still writes the marker and a count of 0. A NUL ends the
    // text, so a, NUL, b writes only a with count 2.
    const Case cases[] = {
        {"int", [](XMLStore& s) { s.WriteInt("I", -2); }, "feffffff"},
        {"long", [](XMLStore& s) { s.WriteLong("L", 258); }, "02010000"},
        {"bool", [](XMLStore& s) { s.WriteBool("B", true); s.WriteBool("B", false); }, "0100000000000000"},
        {"empty text", [](XMLStore& s) { s.WriteString("S", QString()); }, "0100000000000000"},
        {"abc", [](XMLStore& s) { s.WriteString("S", "abc"); }, "0100000006000000610062006300"},
        {"text ends at NUL", [](XMLStore& s) { s.WriteString("S", QString::fromUtf16(u"a\0b", 3)); },
         "01000000020000006100"},
        {"empty array", [](XMLStore& s) { s.WriteArray("S", {}); }, "00000000"},
        {"array", [](XMLStore& s) { s.WriteArray("S", {"a", ""}); },
         "02000000" "01000000020000006100" "0100000000000000"},
        {"bytes", [](XMLStore& s) { EXPECT_EQ(s.WriteBytes("D", 2, "\x01\x02"), 1); }, "020000000102"},
        {"no bytes", [](XMLStore& s) { EXPECT_EQ(s.WriteBytes("D", 0, "x"), 0); EXPECT_EQ(s.WriteBytes("D", 3, nullptr), 0); }, ""},
        {"null object", [](XMLStore& s) { EXPECT_TRUE(s.WriteObjPtr("O", nullptr)); }, "00000000"},
        {"object", [&](XMLStore& s) { EXPECT_TRUE(s.WriteObjPtr("O", &pair)); },
         "01000000" "02000000" "01000000020000007800"},
        {"error", [](XMLStore& s) { kestError(0).Write(s); }, "000000000100000000000000"},
    };
    // An array is its count followed by each text. A bytes block is its size followed by the raw
    // bytes, while a zero size or null data writes nothing and returns 0. An object pointer writes
    // 1 and then the object's own fields; a null one writes only 0. kestError(0) writes code 0 and
    // then an empty text.
    for (const Case& c : cases)
        EXPECT_EQ(written(c.write).toHex(), QByteArray(c.hex)) << c.name;
}

TEST(XMLStore, ReadsBackWhatWasWritten)
{
    Pair pair;
    pair.m_a = 7;
    pair.m_b = QString::fromUtf16(u"\u00e9t\u00e9");
    const QByteArray bytes = written([&](XMLStore& s) {
        s.WriteInt("I", 42);
        s.WriteString("S", "abc");
        s.WriteArray("A", {"one", "two"});
        s.WriteBytes("D", 3, "xyz");
        s.WriteObjPtr("O", &pair);
        s.WriteObjPtr("O", nullptr);
    });
    ReadingStore store(bytes);
    EXPECT_EQ(store->ReadInt("I"), 42);
    EXPECT_EQ(store->ReadString("S"), "abc");
    // The stale entry shows that ReadArray replaces the list rather than appending to it.
    QStringList list{"stale"};
    store->ReadArray("A", list);
    EXPECT_EQ(list, QStringList({"one", "two"}));
    QByteArray data;
    // ReadBytes returns the count it read, 3, and fills data with exactly those bytes.
    EXPECT_EQ(store->ReadBytes("D", 0, data), 3);
    EXPECT_EQ(data, "xyz");
    Pair back;
    // Values are read in the order they were written; the text with accented letters comes back
    // unchanged through UTF-16.
    EXPECT_TRUE(store->ReadObjPtr("O", &back));
    EXPECT_EQ(back.m_a, 7);
    EXPECT_EQ(back.m_b, pair.m_b);
    Pair untouched;
    untouched.m_a = 5;
    // The second object was written as null, so ReadObjPtr returns false and leaves the target's
    // fields as they were.
    EXPECT_FALSE(store->ReadObjPtr("O", &untouched));
    EXPECT_EQ(untouched.m_a, 5);
}

TEST(XMLStore, ReadsOddAndShortInput)
{
    {
        // Marker 0: the bytes are in the ANSI code page.
        ReadingStore store(QByteArray::fromHex("0000000003000000" "e98041"));
        EXPECT_EQ(store->ReadString("S"), QString::fromUtf16(u"\u00e9\u20acA"));
    }
    {
        // At the very end a text reads as empty; an int raises.
        ReadingStore store(QByteArray::fromHex("01000000"));
        EXPECT_EQ(store->ReadInt("I"), 1);
        EXPECT_EQ(store->ReadString("S"), QString());
        EXPECT_EQ(thrownMessage([&] { store->ReadInt("I"); }), "ReadInt() : CFileException on read.");
        EXPECT_EQ(thrownMessage([&] { store->ReadLong("L"); }), "ReadLong() : CFileException on read.");
    }
    {
        // A count beyond the bytes yields what is there, never more.
        ReadingStore store(QByteArray::fromHex("0100000010000000" "61006200"));
        // Count 16 announces eight units, but only four bytes follow, so ab is all that comes
        // back.
        EXPECT_EQ(store->ReadString("S"), "ab");
    }
    {
        // An odd byte count drops the last byte; the text ends at its first NUL.
        ReadingStore store(QByteArray::fromHex("0100000003000000610062" "0100000006000000610000006200"));
        // First block: count 3 over 610062 keeps 6100, giving a. Second block: count 6 holds a,
        // NUL, b and stops at the NUL.
        EXPECT_EQ(store->ReadString("S"), "a");
        EXPECT_EQ(store->ReadString("S"), "a");
    }
    {
        // Counts of 0 or less leave the array empty; sizes below 1 give no block.
        ReadingStore store(QByteArray::fromHex("00000000" "ffffffff" "00000000" "feffffff"));
        QStringList list{"x"};
        store->ReadArray("A", list);
        EXPECT_TRUE(list.isEmpty());
        list = {"x"};
        store->ReadArray("A", list);
        EXPECT_TRUE(list.isEmpty());
        QByteArray data("stale");
        // A size of 0 gives no block, returns 0 and empties data; the next word, -2, is treated
        // the same way.
        EXPECT_EQ(store->ReadBytes("D", 5, data), 0);
        EXPECT_TRUE(data.isEmpty());
        EXPECT_EQ(store->ReadBytes("D", 5, data), 0);
    }
}

// A value that writing would give back otherwise than it came is counted:
// a reader keeps bytes it read only where none was.
TEST(XMLStore, CountsTheValuesThatWouldBeWrittenOtherwise)
{
    const auto readList = [](XMLStore& s) {
        QStringList l;
        s.ReadArray("A", l);
    };
    // Marker-1 texts with an even count that the bytes cover would be written back exactly and
    // count 0. A narrow or marker-2 text, a negative or odd count, an inner NUL, a text cut short
    // or a missing head each count 1. A flag other than 0 or 1 counts, though the same word read
    // as an int does not. An array counts when its count is negative or when one of its entries
    // counts.
    const struct
    {
        const char* what;
        const char* hex;
        std::function<void(XMLStore&)> read;
        qint64 altered;
    } cases[] = {
        {"wide text", "0100000004000000" "61006200", [](XMLStore& s) { s.ReadString("S"); }, 0},
        {"empty wide text", "0100000000000000", [](XMLStore& s) { s.ReadString("S"); }, 0},
        {"narrow text", "0000000002000000" "6162", [](XMLStore& s) { s.ReadString("S"); }, 1},
        {"empty narrow text", "0000000000000000", [](XMLStore& s) { s.ReadString("S"); }, 1},
        {"text marked 2", "0200000002000000" "6100", [](XMLStore& s) { s.ReadString("S"); }, 1},
        {"negative count", "01000000ffffffff", [](XMLStore& s) { s.ReadString("S"); }, 1},
        {"odd count", "0100000003000000" "610062", [](XMLStore& s) { s.ReadString("S"); }, 1},
        {"text holding a NUL", "0100000004000000" "00006200", [](XMLStore& s) { s.ReadString("S"); }, 1},
        {"text cut short", "0100000008000000" "6100", [](XMLStore& s) { s.ReadString("S"); }, 1},
        {"head cut short", "01000000", [](XMLStore& s) { s.ReadString("S"); }, 1},
        {"flags 0 and 1", "00000000" "01000000", [](XMLStore& s) {
             EXPECT_FALSE(s.ReadFlag("F"));
             EXPECT_TRUE(s.ReadFlag("F"));
         },
         0},
        {"flag of 2", "02000000", [](XMLStore& s) { EXPECT_TRUE(s.ReadFlag("F")); }, 1},
        {"flag of -1", "ffffffff", [](XMLStore& s) { EXPECT_TRUE(s.ReadFlag("F")); }, 1},
        {"word of 2", "02000000", [](XMLStore& s) { s.ReadInt("I"); }, 0},
        {"empty list", "00000000", readList, 0},
        {"negative list count", "ffffffff", readList, 1},
        {"list of a narrow text", "01000000" "0000000001000000" "61",
         [](XMLStore& s) {
             QStringList l;
             s.ReadArray("A", l);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReadingStore store(QByteArray::fromHex(c.hex));
        // A fresh store starts at 0, so the number after one read belongs to that read alone.
        EXPECT_EQ(store->AlteredReads(), 0);
        c.read(*store);
        EXPECT_EQ(store->AlteredReads(), c.altered);
    }
}

TEST(XMLStore, ForgedCountsAndSizesAreShortReads)
{
    {
        // Count INT_MAX with one empty text behind it: ReadInt raises once the bytes run out, and
        // the list is left empty although one entry was read.
        ReadingStore store(QByteArray::fromHex("ffffff7f" "0100000000000000"));
        QStringList list;
        EXPECT_EQ(thrownMessage([&] { store->ReadArray("A", list); }), "ReadInt() : CFileException on read.");
        EXPECT_TRUE(list.isEmpty());
    }
    {
        // A block size of INT_MAX with two bytes behind it raises from ReadBytes and leaves data
        // empty.
        ReadingStore store(QByteArray::fromHex("ffffff7f" "0102"));
        QByteArray data;
        EXPECT_EQ(thrownMessage([&] { store->ReadBytes("D", 0, data); }), "ReadBytes() : CFileException on read.");
        EXPECT_TRUE(data.isEmpty());
    }
}

TEST(XMLStore, WrongModeMessages)
{
    XMLStore writing(XMLStore::modeWrite);
    XMLStore reading(XMLStore::modeRead);
    QStringList list;
    Pair pair;
    struct Case
    {
        std::function<void()> action;
        const char* message;
    };
    // Bool, array and object writes raise WriteInt's message, and the matching reads raise
    // ReadInt's. The string and long calls each have their own text, with different wording and
    // capitals for writing and reading.
    const Case cases[] = {
        {[&] { reading.WriteString("S", "x"); }, "WriteString() : Incorrect Mode"},
        {[&] { reading.WriteInt("I", 1); }, "INCORRECT MODE, WriteInt()"},
        {[&] { reading.WriteBool("B", true); }, "INCORRECT MODE, WriteInt()"},
        {[&] { reading.WriteArray("A", {}); }, "INCORRECT MODE, WriteInt()"},
        {[&] { reading.WriteObjPtr("O", nullptr); }, "INCORRECT MODE, WriteInt()"},
        {[&] { reading.WriteLong("L", 1); }, "INCORRECT MODE, WriteLong()"},
        {[&] { writing.ReadString("S"); }, "ReadString() : Incorrect mode"},
        {[&] { writing.ReadInt("I"); }, "ReadInt() : Incorrect mode"},
        {[&] { writing.ReadBool("B"); }, "ReadInt() : Incorrect mode"},
        {[&] { writing.ReadArray("A", list); }, "ReadInt() : Incorrect mode"},
        {[&] { writing.ReadObjPtr("O", &pair); }, "ReadInt() : Incorrect mode"},
        {[&] { writing.ReadLong("L"); }, "ReadLong() : Incorrect mode"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage(c.action), QString::fromLatin1(c.message));

    // Objects only act in their own mode and say so by returning 0.
    EXPECT_EQ(pair.Write(reading), 0);
    EXPECT_EQ(pair.Read(writing), 0);
    // An XMLStoreException carries error code 40, with its message as the error text.
    XMLStoreException e("x");
    EXPECT_EQ(e.GetError().GetCode(), 40);
    EXPECT_EQ(e.GetError().GetErrorMessage(), "x");
    // Delete accepts a null pointer.
    XMLStoreException::Delete(nullptr);
}

TEST(XMLStore, BufferGrowsInLargeSteps)
{
    struct Case
    {
        size_t need;
        size_t capacity;
    };
    // need includes the 4-byte size word WriteBytes puts before the block. Capacity goes 4096,
    // 65536, 1 MiB, then whole MiB steps. 4096 fits the first step, but 65536 and 1048576 already
    // land on the next one, and 3145729 rounds up to 4194304.
    const Case cases[] = {{5, 4096},          {4096, 4096},       {4097, 65536},
                          {65536, 1048576},   {1048575, 1048576}, {1048576, 2097152},
                          {2097152, 3145728}, {3145729, 4194304}};
    for (const Case& c : cases) {
        XMLStore store(XMLStore::modeWrite);
        const QByteArray block(int(c.need - 4), 'x');
        store.WriteBytes("D", qint32(block.size()), block.constData());
        EXPECT_EQ(store.Buffer().GetBufferSize(), c.capacity) << c.need;
    }
}

namespace {

// A write-mode store that records the length of each piece Save hands to SendPiece, head and data
// together. It can fail the piece at index m_failAt by returning -1 instead of sending it.
class RecordingStore : public XMLStore
{
public:
    RecordingStore() : XMLStore(modeWrite) {}
    QList<int> m_pieces;
    int m_failAt = -1;

protected:
    int SendPiece(SOCKET socket, const char* head, int headLength, const char* data, int length) override
    {
        m_pieces.append(headLength + length);
        // m_pieces already holds this piece, so its index is the size minus 1.
        if (m_pieces.size() - 1 == m_failAt)
            return -1;
        return XMLStore::SendPiece(socket, head, headLength, data, length);
    }
};

} // namespace

TEST(XMLStore, SavesInPiecesOfHalfAMebibyte)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int big = 8 * 1024 * 1024;
    // Both buffers are enlarged so the megabyte can move while the reader thread drains it.
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    QByteArray received;
    // Reads until end of stream, which comes from the shutdown after the store has finished.
    std::thread reader([&] {
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(pair[1], chunk, sizeof chunk)) > 0)
            received.append(chunk, n);
    });
    {
        RecordingStore store;
        // The buffer holds 4 + 1048573 = 1048577 bytes. With the 4-byte length word, Save sends
        // 1048581 bytes as pieces of 524288, 524288 and 5.
        const QByteArray block(1048577 - 4, 'b');
        store.WriteBytes("D", qint32(block.size()), block.constData());
        store.SetSocket(pair[0]);
        EXPECT_TRUE(store.Save());
        // The length word travels with the block's first piece.
        EXPECT_EQ(store.m_pieces, QList<int>({524288, 524288, 5}));
    }
    ::shutdown(pair[0], SHUT_WR);
    reader.join();
    ASSERT_EQ(received.size(), 4 + 1048577);
    // First the store's length word, 1048577, then WriteBytes's own size, 1048573, both
    // little-endian.
    EXPECT_EQ(received.left(8).toHex(), "01001000fdff0f00");

    // A failed send is a failed save, not a success.
    RecordingStore failing;
    // Failing the very first piece must make Save return false.
    failing.m_failAt = 0;
    failing.WriteInt("I", 1);
    failing.SetSocket(pair[0]);
    EXPECT_FALSE(failing.Save());
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(XMLStore, LoadRefusesBadLengthsBeforeAllocating)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool result;
        qint64 loaded;
    };
    // A length above 512 MiB or below zero is refused. Exactly 512 MiB is accepted but fails when
    // no body follows. A length word cut short loads nothing and still reports true, and an
    // announced 8 with only 4 bytes sent fails.
    const Case cases[] = {
        {"zero length", QByteArray::fromHex("00000000"), true, 0},
        {"over 512 MiB", QByteArray::fromHex("01000020"), false, 0},
        {"negative", QByteArray::fromHex("ffffffff"), false, 0},
        {"short length word", QByteArray::fromHex("0100"), true, 0},
        {"body cut short", QByteArray::fromHex("08000000" "01020304"), false, 0},
        {"exactly 512 MiB announced, nothing sent", QByteArray::fromHex("00000020"), false, 0},
        {"whole", QByteArray::fromHex("02000000" "abcd"), true, 2},
    };
    for (const Case& c : cases) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ASSERT_EQ(::write(pair[1], c.bytes.constData(), size_t(c.bytes.size())), c.bytes.size());
        ::shutdown(pair[1], SHUT_WR);
        XMLStore store(XMLStore::modeRead);
        EXPECT_TRUE(store.SetSocket(pair[0]));
        // A store takes a socket only once; the second SetSocket returns false.
        EXPECT_FALSE(store.SetSocket(pair[1]));
        EXPECT_EQ(store.Load(), c.result) << c.name;
        EXPECT_EQ(store.Buffer().GetLength(), c.loaded) << c.name;
        // Whatever was announced, no more than what arrived was ever held.
        EXPECT_LE(store.Buffer().GetBufferSize(), size_t(c.bytes.size())) << c.name;
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

TEST(XMLStore, FileTargetRoundTrip)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("xmlstore.bin");
    {
        XMLStore store(XMLStore::modeWrite);
        EXPECT_FALSE(store.Save()); // no target yet
        EXPECT_TRUE(store.SetFile(path));
        // The second SetFile also returns true, yet the reload below finds the data at the first
        // path.
        EXPECT_TRUE(store.SetFile("/elsewhere"));
        store.WriteString("S", "file");
        EXPECT_TRUE(store.Save());
    }
    XMLStore store(XMLStore::modeRead);
    store.SetFile(path);
    EXPECT_TRUE(store.Load());
    EXPECT_EQ(store.ReadString("S"), "file");

    XMLStore missing(XMLStore::modeRead);
    missing.SetFile(path + ".missing");
    // A file that does not exist makes Load return false.
    EXPECT_FALSE(missing.Load());
}

TEST(XMLStore, AFileThatCannotBeWrittenIsNoSaveAndKeepsTheOldOne)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("xmlstore-full.bin");
    {
        XMLStore store(XMLStore::modeWrite);
        store.SetFile(path);
        store.WriteString("S", "old");
        ASSERT_TRUE(store.Save());
    }
    // A disk that fills up: this process may write no file longer than 64 bytes.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = true;
    {
        XMLStore store(XMLStore::modeWrite);
        store.SetFile(path);
        QString noise; // what no compression squeezes below the limit
        // A fixed linear congruential sequence picks 400 letters, whose UTF-16 form alone is 800
        // bytes, far over the 64-byte limit.
        for (quint32 n = 1; noise.size() < 400; n = n * 1103515245u + 12345u)
            noise.append(QChar(u'a' + (n >> 16) % 26));
        store.WriteString("S", noise);
        saved = store.Save();
    }
    // Limit and signal are restored before any check, so the reload below runs with normal limits.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_FALSE(saved);
    XMLStore store(XMLStore::modeRead);
    store.SetFile(path);
    ASSERT_TRUE(store.Load());
    // The old content must survive, so the failed save did not cut the existing file short.
    EXPECT_EQ(store.ReadString("S"), "old");
}
