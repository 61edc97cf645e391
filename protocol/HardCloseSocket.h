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
