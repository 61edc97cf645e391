// Receiving a compressed archive container over a socket from arbitrary bytes:
// the header's lengths, the body, inflating it, and reading records back.

#include "platform/CArchive.h"
#include "platform/CException.h"
#include "protocol/kestNetContainer.h"

#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    // The peer sends everything and goes away, so no receive waits.
    int buffer = int(size) + 4096;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    ::close(fds[1]);
    {
        kestNetContainer container(fds[0], kestNetContainer::modeLoad);
        if (container.Receive() == 0) {
            try {
                CArchive& ar = container.GetArchive();
                for (int i = 0; i < 64; ++i) {
                    qint32 number;
                    QString text;
                    ar >> number >> text;
                    ar.ReadCount();
                }
            } catch (CException* e) {
                e->Delete();
            }
        }
    }
    ::close(fds[0]);
    return 0;
}
