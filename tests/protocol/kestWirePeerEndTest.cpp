// Whether the server ended a connection is judged by the first end any call
// on it met: a connection the kernel gave up on (its retransmissions
// unanswered) reports ETIMEDOUT once and reads as closed ever after, and
// that later close is not the server's.

#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace {

// A connection made by the layer to a listener of the test's, whose
// accepted end the test holds as the server.
class LoopbackConnection
{
public:
    LoopbackConnection()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 1), 0);
        EXPECT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        client = Socket::Connect(QStringLiteral("127.0.0.1"), ntohs(address.sin_port), 5000);
        EXPECT_NE(client, INVALID_SOCKET);
        server = ::accept(m_listener, nullptr, nullptr);
        EXPECT_GE(server, 0);
    }
    ~LoopbackConnection()
    {
        CloseServer();
        Socket::HardClose(client);
        ::close(m_listener);
    }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    void CloseServer()
    {
        if (server >= 0)
            ::close(server);
        server = -1;
    }

    SOCKET client = INVALID_SOCKET;
    int server = -1;

private:
    int m_listener = -1;
};

TEST(WirePeerEnd, TheFirstEndOfTheConnectionSaysWhetherTheServerEndedIt)
{
    const struct
    {
        const char* name;
        // What the kernel reported to an earlier call, before the server's
        // end of the connection closed; nothing when no call met an end.
        std::optional<int> firstEnd;
        // Whether a receive reads the close before the question is asked.
        bool closeRead;
        bool endedByServer;
    } cases[] = {
        {"the server closed, nothing read yet", std::nullopt, false, true},
        {"the server's close was read", std::nullopt, true, true},
        {"the kernel gave the connection up", ETIMEDOUT, true, false},
        {"the network could no longer reach the server", EHOSTUNREACH, true, false},
        {"the server reset it", ECONNRESET, true, true},
    };
    for (const auto& c : cases) {
        LoopbackConnection connection;
        ASSERT_NE(connection.client, INVALID_SOCKET) << c.name;
        EXPECT_FALSE(Socket::PeerEnded(connection.client)) << c.name << ": still open";
        if (c.firstEnd)
            Socket::NoteConnectionEnd(connection.client, *c.firstEnd);
        connection.CloseServer();
        if (c.closeRead) {
            char byte = 0;
            ASSERT_EQ(Socket::Recv(connection.client, &byte, 1), 0) << c.name;
        } else {
            pollfd p{connection.client, POLLRDHUP, 0};
            ASSERT_EQ(::poll(&p, 1, 60000), 1) << c.name;
        }
        EXPECT_EQ(Socket::PeerEnded(connection.client), c.endedByServer) << c.name;
        // Whatever comes later does not replace the first end.
        Socket::NoteConnectionEnd(connection.client, ETIMEDOUT);
        EXPECT_EQ(Socket::PeerEnded(connection.client), c.endedByServer) << c.name;
    }
}

TEST(WirePeerEnd, AResetMetByAReceiveIsTheServersEnd)
{
    LoopbackConnection connection;
    ASSERT_NE(connection.client, INVALID_SOCKET);
    // With a zero linger the server's close resets the connection.
    linger abortive{1, 0};
    ASSERT_EQ(::setsockopt(connection.server, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive), 0);
    connection.CloseServer();
    char byte = 0;
    EXPECT_EQ(Socket::Recv(connection.client, &byte, 1), SOCKET_ERROR);
    EXPECT_EQ(Socket::LastError(), ECONNRESET);
    int first = -1;
    ASSERT_TRUE(Socket::FirstConnectionEnd(connection.client, &first));
    EXPECT_EQ(first, ECONNRESET);
    EXPECT_TRUE(Socket::PeerEnded(connection.client));
}

} // namespace
