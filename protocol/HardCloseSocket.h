#pragma once
// The abortive close every connection ends with: linger on for zero seconds,
// so closing resets the connection and the client never waits for the server
// to close its side.

#include "platform/Socket.h"

// Sets the abortive close and closes the socket; returns 0. A failure to set
// the option is ignored.
int HardCloseSocket(SOCKET socket);
// Makes any later close of the socket abortive; returns 1. Failure ignored.
int SetHardCloseOption(SOCKET socket);
// Whether the socket's linger option is on with zero seconds; false for an
// invalid socket.
bool IsHardCloseSet(SOCKET socket);

// Closes a socket abortively once, whichever way the code that holds it ends.
class HardCloseGuard
{
public:
    explicit HardCloseGuard(SOCKET& socket) : m_socket(socket) {}
    ~HardCloseGuard() { Close(); }
    HardCloseGuard(const HardCloseGuard&) = delete;
    HardCloseGuard& operator=(const HardCloseGuard&) = delete;

    void Close()
    {
        if (m_socket != INVALID_SOCKET) {
            HardCloseSocket(m_socket);
            m_socket = INVALID_SOCKET;
        }
    }
    // Hands the socket on, open.
    SOCKET Release()
    {
        const SOCKET s = m_socket;
        m_socket = INVALID_SOCKET;
        return s;
    }

private:
    SOCKET& m_socket;
};
