#pragma once
// What the request-port tests share: the header answer that accepts a
// request, and a connection aimed at a loopback peer.

#include "protocol/kestConnection.h"

#include <gtest/gtest.h>

// Err 0 in a header reply block.
inline const char* const kReplyOk = "0c000000" "00000000" "0100000000000000";

inline void initLoopback(kestConnection& connection, quint16 port)
{
    ASSERT_TRUE(connection.Init("127.0.0.1", port, port, "ab", "p", 2, 0));
}
