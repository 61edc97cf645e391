// A server that announces more than it could ever mean, and keeps its bytes
// coming, costs the client no more than the reply's budget: counts and
// lengths that cannot fit are refused before the first element, a list that
// fits its count but not its texts stops at the budget, and a container that
// inflates past the budget is refused. The peak is measured, not assumed.

#include "platform/CMemFile.h"
#include "platform/ReplyBudget.h"
#include "platform/Socket.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestAdminConnection.h"
#include "support/LoopbackPeer.h"
#include "support/PeakMemory.h"
#include "support/WireBytes.h"
#include "support/SanitizedBuild.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <thread>

#include <zlib.h>

namespace {

constexpr qint64 kBudget = 32 << 20;

// What the process may grow by while it reads one hostile answer: the budget
// and the allocator's share around it. Under AddressSanitizer freed blocks
// stay in quarantine and every block carries red zones, so the share is larger.
#ifdef KEST_TEST_SANITIZED
constexpr qint64 kPeakAllowance = kBudget * 2;
#else
constexpr qint64 kPeakAllowance = kBudget * 3 / 2;
#endif
constexpr int kMiB = 1 << 20;

// Takes the header block, sends the opening, then repeats the piece until
// streamBytes went out or the client stopped reading.
LoopbackPeer::Script streaming(QByteArray opening, QByteArray piece, qint64 streamBytes)
{
    return [=](int fd, int) {
        peer::ReceiveBlock(fd);
        peer::Send(fd, opening);
        QByteArray run;
        while (run.size() < 65536)
            run += piece;
        for (qint64 sent = 0; sent < streamBytes; sent += run.size()) {
            if (::send(fd, run.constData(), size_t(run.size()), MSG_NOSIGNAL) != run.size())
                return;
        }
    };
}

// A zlib stream of megabytes MiB of zeros, made without compressing them
// all: one MiB deflated on its own and ended by a full flush is byte-aligned
// and refers to nothing before it, so the piece may simply be repeated.
QByteArray zerosStream(int megabytes)
{
    const QByteArray zeros(kMiB, '\0');
    QByteArray out(65536, '\0');
    z_stream z{};
    deflateInit(&z, 1);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.resize(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    const QByteArray head = out.left(2);
    const QByteArray piece = out.mid(2);
    uLong adler = adler32(0, nullptr, 0);
    for (int i = 0; i < megabytes; ++i)
        adler = adler32(adler, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    QByteArray stream = head + piece.repeated(megabytes) + QByteArray::fromHex("0300");
    char trailer[4];
    qToBigEndian(quint32(adler), trailer);
    return stream + QByteArray(trailer, 4);
}

class ReplyBudgetLimits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_exchange = Socket::ExchangeTimeout();
        // Only against a hang: reading up to the budget takes a busy machine
        // under the sanitizers several seconds, and must end at the budget.
        Socket::SetExchangeTimeout(60000);
        ReplyBudget::SetLimit(kBudget);
    }
    void TearDown() override
    {
        Socket::SetExchangeTimeout(m_exchange);
        ReplyBudget::SetLimit(0);
    }
    int m_exchange = 0;
};

} // namespace

TEST_F(ReplyBudgetLimits, CountsAndLengthsStopAtTheBudget)
{
    // A wide text of 1000 units: the marker, 0xFF, then the word.
    const QByteArray thousand = QByteArray::fromHex("fffeffffe803") + QByteArray(2000, 'a');
    const struct
    {
        const char* name;
        LoopbackPeer::Script peer;
        std::function<int(kestAdminConnection&)> run;
        int code;
    } cases[] = {
        // 2^31 empty strings would be 48 GiB of texts from one byte each.
        {"a list count no budget holds",
         streaming(Le32(0) + QByteArray::fromHex("ffffffffff7f"), QByteArray(1, '\0'), 16 * kMiB),
         [](kestAdminConnection& c) {
             QStringList users;
             return c.GetUsers(users);
         },
         45},
        {"a wide string of 0xFFFFFFFE units",
         streaming(Le32(0) + QByteArray::fromHex("fffeffffffff" "feffffff"), QByteArray("A"), 64 * kMiB),
         [](kestAdminConnection& c) {
             QString name;
             return c.GetSingleUserName(name);
         },
         45},
        // A million texts fit the count; their thousand units each do not.
        {"a list whose texts outgrow the budget", streaming(Le32(0) + QByteArray::fromHex("ffff40420f00"), thousand, 64 * kMiB),
         [](kestAdminConnection& c) {
             QStringList users;
             return c.GetUsers(users);
         },
         45},
        {"a server file that inflates past the budget",
         [stream = zerosStream(256)](int fd, int) {
             peer::ReceiveBlock(fd);
             peer::Send(fd, Le32(0) + Le32(256 * kMiB) + Le32(qint32(stream.size())) + stream);
             peer::ReceiveRest(fd);
         },
         [](kestAdminConnection& c) {
             CMemFile file;
             const int code = c.GetServerFile("server", &file);
             return file.GetLength() == 0 ? code : -1;
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer(c.peer);
        kestAdminConnection connection;
        ASSERT_EQ(connection.Init("127.0.0.1", peer.Port(), "ab", "p", 3), 1);
        PeakMemory peak;
        EXPECT_EQ(c.run(connection), c.code);
        // The budget, and room for the allocator's own share of what was
        // kept (the sanitizers' red zones among it).
        EXPECT_LT(peak.Growth(), kPeakAllowance);
    }
}

TEST_F(ReplyBudgetLimits, APositionalBlockAndItsListsCountAgainstTheBudget)
{
    // Two Mi empty texts of 8 bytes each fill a 16 MiB block, and would
    // become 48 MiB of texts.
    const qint32 count = 2 << 20;
    const QByteArray list = Le32(count) + QByteArray(qsizetype(count) * 8, '\0');
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a block longer than the budget", Le32(64 * kMiB) + QByteArray(64 * kMiB, 'x')},
        {"a list whose texts the budget cannot hold", block(list)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        std::thread server([&] {
            peer::Send(ends[1], c.bytes);
            ::shutdown(ends[1], SHUT_WR);
        });
        PeakMemory peak;
        bool refused = false;
        {
            XMLStore in(XMLStore::modeRead);
            in.SetSocket(ends[0]);
            refused = !in.Load();
            try {
                QStringList strings;
                if (!refused)
                    in.ReadArray("Array", strings);
            } catch (XMLStoreException* e) {
                XMLStoreException::Delete(e);
                refused = true;
            }
        }
        EXPECT_LT(peak.Growth(), kPeakAllowance);
        // The server stops sending once nobody reads.
        ::shutdown(ends[0], SHUT_RDWR);
        server.join();
        ::close(ends[0]);
        ::close(ends[1]);
        EXPECT_TRUE(refused);
    }
}
