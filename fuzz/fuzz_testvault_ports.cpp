// The test vault's three ports as a client reaches them: the header block,
// the request's body in whichever form the port reads it, uploads and their
// contents, over a real socket and the connection's own exact receives.
//
// Input: byte 0 chooses the port (request, data, admin), the rest is what
// the client sends before it ends its side. Bad input must end in
// TestVaultError or TestVaultClosed, never a crash or a hang.

#include "testvault/TestVaultAdminPort.h"
#include "testvault/TestVaultConnection.h"
#include "testvault/TestVaultDataPort.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultRequestPort.h"
#include "testvault/TestVaultState.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

// A client that has sent its bytes and ended its side; what the server
// answers piles up in the pair's buffers unread.
struct SentClient
{
    int server = -1;
    int client = -1;

    explicit SentClient(const QByteArray& bytes)
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        server = fds[0];
        client = fds[1];
        int size = 4 << 20;
        for (int fd : fds) {
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        // A reply the buffers cannot hold fails its send instead of waiting.
        timeval limit{0, 100 * 1000};
        ::setsockopt(server, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t sent = ::send(client, bytes.constData() + done, size_t(bytes.size() - done),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent <= 0)
                break;
            done += sent;
        }
        ::shutdown(client, SHUT_WR);
    }
    ~SentClient()
    {
        for (int fd : {server, client})
            if (fd >= 0)
                ::close(fd);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TestVaultState state;
    state.AddUser(QStringLiteral("ann"), QStringLiteral("pw"));
    state.SetAdminUsers(QString(), {QStringLiteral("ann")});
    state.AddProject(QStringLiteral("P"));
    state.Files().SetUpdater("MZ");
    state.NoteLogin(0);

    SentClient client(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (client.server < 0)
        return 0;
    const std::atomic<bool> stopping{false};
    TestVaultConnection connection(client.server, TestVaultFault{}, stopping, 100);
    TestVaultRecord record;
    try {
        switch (data[0] % 3) {
        case 0:
            TestVaultRequestPort::Serve(connection, state, record);
            break;
        case 1:
            TestVaultDataPort::Serve(connection, state, record);
            break;
        default:
            TestVaultAdminPort::Serve(connection, state, record);
            break;
        }
    } catch (const std::exception&) {
        // TestVaultError and TestVaultClosed: the connection ends, as the server ends it.
    }
    return 0;
}
