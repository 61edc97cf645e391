// Copy-data blocks as the listener takes them from another program of the
// user: a real sender on the listener's socket, the bytes sent in one go
// and the sender's side ended, then one accept and the listener's own
// reading of the block (header, size check, data) up to its handler.

#include "platform/CopyData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

struct Listening
{
    QString path;
    CopyDataListener listener{2132, [](const CopyDataMessage& message) {
                                  if (message.data.size() > 2132)
                                      __builtin_trap();
                              }};

    Listening()
    {
        path = QDir::temp().filePath(QStringLiteral("fuzz_copydata_%1.sock").arg(getpid()));
        listener.Listen(path);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_copydata_socket";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Listening listening;

    const int sender = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray local = QFile::encodeName(listening.path);
    std::memcpy(address.sun_path, local.constData(), size_t(std::min<qsizetype>(local.size(), 100)));
    if (::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(sender);
        return 0;
    }
    int buffer = 1 << 20;
    ::setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::send(sender, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent <= 0)
            break;
        done += size_t(sent);
    }
    ::shutdown(sender, SHUT_WR);
    listening.listener.AcceptOne();
    ::close(sender);
    return 0;
}
