// A host name is looked up on a worker while the caller waits as a connect
// waits: a name server that keeps silent gives way to Cancel and to the
// deadline, and its silence is not taken for a name that does not exist.
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <mutex>
#include <netdb.h>

namespace {

// Far past any test's run: the bound of a lookup the test means to end
// otherwise.
constexpr int kUnbounded = 600000;

// What the lookups ask in place of the network: it answers what the test
// set, and while its gate is shut keeps silent until the test opens it.
struct NameServer
{
    std::mutex mutex;
    std::condition_variable changed;
    bool shut = false;
    int asked = 0;
    int answer = EAI_NONAME;
    quint32 address = 0;
};

NameServer& nameServer()
{
    static NameServer server;
    return server;
}

int answerAsSet(const QByteArray&, quint32* address)
{
    NameServer& server = nameServer();
    std::unique_lock<std::mutex> lock(server.mutex);
    ++server.asked;
    server.changed.notify_all();
    server.changed.wait(lock, [&] { return !server.shut; });
    *address = server.address;
    return server.answer;
}

int timesAsked()
{
    std::lock_guard<std::mutex> lock(nameServer().mutex);
    return nameServer().asked;
}

void waitUntilAsked()
{
    std::unique_lock<std::mutex> lock(nameServer().mutex);
    nameServer().changed.wait(lock, [] { return nameServer().asked > 0; });
}

class NameLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_before = Socket::SetNameService(answerAsSet);
        Socket::ClearExchangeFailure();
    }
    void TearDown() override
    {
        // A worker the shut gate still holds ends before the program does:
        // the gate opens, and the name's answer is waited for.
        for (const QString& name : m_silentNames) {
            open();
            quint32 address = 0;
            Socket::LookUpIPv4(name, &address, kUnbounded);
        }
        Socket::SetNameService(m_before);
    }

    // The name server keeps silent on the name until the test ends.
    void keepSilentOn(const QString& name)
    {
        std::lock_guard<std::mutex> lock(nameServer().mutex);
        nameServer().shut = true;
        nameServer().asked = 0;
        m_silentNames.append(name);
    }
    static void open()
    {
        std::lock_guard<std::mutex> lock(nameServer().mutex);
        nameServer().shut = false;
        nameServer().changed.notify_all();
    }
    static void answer(int result, quint32 address = 0)
    {
        std::lock_guard<std::mutex> lock(nameServer().mutex);
        nameServer().answer = result;
        nameServer().address = address;
    }

    Socket::NameService m_before = nullptr;
    QStringList m_silentNames;
};

// Gives the thread's waits up once the name server has been asked.
class CancelOnceAsked : public Socket::WaitHook
{
public:
    bool Abandoned() override { return m_cancelled; }
    void WaitBegins() override {}
    bool Poll() override
    {
        m_cancelled = m_cancelled || timesAsked() > 0;
        return m_cancelled;
    }
    void WaitEnds() override {}

private:
    bool m_cancelled = false;
};

} // namespace

TEST_F(NameLookupTest, ASilentNameServerGivesWayToCancel)
{
    // The user's Cancel comes through the window's hook or through a waiter
    // scope; either way it comes while the name server is being asked.
    {
        keepSilentOn("silent-hook.invalid");
        CancelOnceAsked hook;
        Socket::SetThreadWaitHook(&hook);
        const SOCKET s = Socket::Connect("silent-hook.invalid", 40001, kUnbounded);
        Socket::SetThreadWaitHook(nullptr);
        EXPECT_EQ(s, INVALID_SOCKET);
        EXPECT_EQ(Socket::LastError(), ECANCELED);
        EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::Cancelled);
        EXPECT_EQ(Socket::LastExchangeFailure().port, 40001);
    }
    {
        keepSilentOn("silent-scope.invalid");
        const Socket::WaiterScope waiting([] { return timesAsked() > 0; });
        quint32 address = 0;
        EXPECT_EQ(Socket::LookUpIPv4("silent-scope.invalid", &address, kUnbounded),
                  Socket::Failure::Cancelled);
        EXPECT_TRUE(waiting.Cancelled());
        // A thread that has given up asks nothing more.
        EXPECT_EQ(Socket::LookUpIPv4("another.invalid", &address, kUnbounded), Socket::Failure::Cancelled);
        EXPECT_EQ(timesAsked(), 1);
    }
}

TEST_F(NameLookupTest, ASilentNameServerIsGivenUpAtTheDeadlineAndNotAskedAgainMeanwhile)
{
    keepSilentOn("silent.invalid");
    const SOCKET s = Socket::Connect("silent.invalid", 40002, 1);
    EXPECT_EQ(s, INVALID_SOCKET);
    EXPECT_EQ(Socket::LastExchangeFailure().kind, Socket::Failure::NameServerSilent);
    EXPECT_EQ(Socket::LastExchangeFailure().port, 40002);

    waitUntilAsked();
    // The name is still being asked: a second lookup waits for the same
    // answer, which has not come within the bound either, instead of asking
    // again and leaving a second worker waiting on the name server.
    quint32 address = 0;
    EXPECT_EQ(Socket::LookUpIPv4("silent.invalid", &address, 1), Socket::Failure::NameServerSilent);
    EXPECT_EQ(timesAsked(), 1);
}

TEST_F(NameLookupTest, ANameServerThatCannotBeAskedIsNotANameThatDoesNotExist)
{
    const struct
    {
        int answer;
        Socket::Failure failure;
    } cases[] = {
        {EAI_AGAIN, Socket::Failure::NameServerSilent},
        {EAI_FAIL, Socket::Failure::NameServerSilent},
        {EAI_SYSTEM, Socket::Failure::NameServerSilent},
        {EAI_NONAME, Socket::Failure::NameNotFound},
        {EAI_NODATA, Socket::Failure::NameNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gai_strerror(c.answer));
        answer(c.answer);
        quint32 address = 0;
        EXPECT_EQ(Socket::LookUpIPv4("vault.invalid", &address, kUnbounded), c.failure);
        EXPECT_EQ(Socket::Connect("vault.invalid", 40003, kUnbounded), INVALID_SOCKET);
        EXPECT_EQ(Socket::LastExchangeFailure().kind, c.failure);
        EXPECT_EQ(Socket::LastExchangeFailure().port, 40003);
    }

    answer(0, htonl(0x0A010203));
    quint32 address = 0;
    EXPECT_EQ(Socket::LookUpIPv4("vault.invalid", &address, kUnbounded), Socket::Failure::None);
    EXPECT_EQ(address, htonl(0x0A010203));
    // A dotted address is never asked for.
    const int asked = timesAsked();
    EXPECT_TRUE(Socket::ResolveIPv4(" 127.0.0.1 ", &address));
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(timesAsked(), asked);
}
