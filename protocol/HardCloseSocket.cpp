/*
 * Wraps the platform's abortive close and reads the linger option back to tell whether a close
 * will reset the connection.
 */
#include "protocol/HardCloseSocket.h"

#include <sys/socket.h>
#include <unistd.h>

int HardCloseSocket(SOCKET socket)
{
    Socket::HardClose(socket);
    return 0;
}

int SetHardCloseOption(SOCKET socket)
{
    Socket::SetAbortiveClose(socket);
    return 1;
}

bool IsHardCloseSet(SOCKET socket)
{
    if (socket == INVALID_SOCKET)
        return false;
    linger current{};
    socklen_t length = sizeof current;
    if (getsockopt(socket, SOL_SOCKET, SO_LINGER, &current, &length) != 0)
        return false;
    // Only linger on with zero seconds counts as abortive.
    return current.l_onoff != 0 && current.l_linger == 0;
}
