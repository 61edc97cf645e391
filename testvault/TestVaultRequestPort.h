#pragma once
// The server's side of the request port: the header block and its reply,
// then the body of the request in its own form (positional block or
// archive values).

class TestVaultConnection;
class TestVaultReader;
class TestVaultState;
struct TestVaultRecord;

class TestVaultRequestPort
{
public:
    // The largest header block and the largest positional body accepted.
    static constexpr int kMaxHeaderBlock = 65536;
    static constexpr int kMaxBodyBlock = 64 * 1024 * 1024;

    // Request codes this port knows.
    static constexpr int kConnectionTest = 10;
    static constexpr int kLogin = 15;
    static constexpr int kGlobalSettings = 29;
    static constexpr int kStartupStatus = 118;

    static void Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record);
    // One positional body block read from in, carried out and answered.
    static void ServePositional(TestVaultConnection& connection, TestVaultReader& in, TestVaultState& state,
                                TestVaultRecord& record);

private:
    // The Err of the header reply for this header.
    static int headerResult(TestVaultState& state, const TestVaultRecord& record);
};
