#pragma once
// What ends a test vault connection early: bytes that break the framing, a
// peer that went away, or a fault the test asked for.

#include <stdexcept>
#include <string>

class TestVaultError : public std::runtime_error
{
public:
    explicit TestVaultError(const std::string& what) : std::runtime_error(what) {}
};

// The connection is to end now without any further byte (a planned fault, a
// peer that closed, or the server stopping); not a fault in what arrived.
class TestVaultClosed : public std::runtime_error
{
public:
    explicit TestVaultClosed(const std::string& what) : std::runtime_error(what) {}
};
