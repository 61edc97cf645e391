#pragma once
// The server's side of the admin port: the length-prefixed header block with
// its mode value, the parameters (streamed, or a blob of BodyLength bytes),
// the int32 result and the outputs, for the user, group, rights, login and
// global-settings requests.

#include <QString>

class TestVaultConnection;
class TestVaultReader;
class TestVaultState;
class TestVaultWriter;
struct TestVaultRecord;

class TestVaultAdminPort
{
public:
    static constexpr int kMaxHeaderBlock = 65536;
    static constexpr int kMaxBlob = 64 * 1024 * 1024;

    static constexpr int kGetServerInfo = 1001;
    static constexpr int kGetUsers = 1002;
    static constexpr int kGetGroups = 1003;
    static constexpr int kGetGroupMembers = 1004;
    static constexpr int kAddUser = 1010;
    static constexpr int kRenameUser = 1011;
    static constexpr int kDeleteUser = 1012;
    static constexpr int kSetAdminUsers = 1014;
    static constexpr int kSetGroupMembers = 1015;
    static constexpr int kDeleteGroup = 1016;
    static constexpr int kLogin = 1027;
    static constexpr int kGetAdminUsers = 1028;
    static constexpr int kAddGroup = 1033;
    static constexpr int kGetGlobalSettings = 1035;
    static constexpr int kSetGlobalSettings = 1036;
    static constexpr int kRenameGroup = 1039;
    static constexpr int kHasPendingEmail = 1063;

    static void Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record);

private:
    // Reads the request's parameters, runs it, and writes result and outputs.
    static qint32 run(int request, TestVaultReader& in, TestVaultState& state, qint32 gate, TestVaultWriter& out);
};
