#pragma once
// The server's side of the data port: a raw int32 command and its values,
// with no header. The server version queries are answered here.

class TestVaultConnection;
class TestVaultState;
struct TestVaultRecord;

class TestVaultDataPort
{
public:
    static constexpr int kServerVersion = 3002;
    static constexpr int kServerVersionEx = 3004;
    static constexpr int kServerVersionInfo = 3005;

    static void Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record);
};
