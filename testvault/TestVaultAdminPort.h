#pragma once
// The server's side of the admin port: the length-prefixed header block with
// its mode value, the parameters (streamed, or a blob of BodyLength bytes),
// the int32 result and the outputs: users, groups, rights and login; projects
// and their access lists; the server's description, files, options, vault
// lock and single-user mode; search catalog and repair; the requests no page
// sends. Positional-stream bodies go to TestVaultAdminXml.

#include <QByteArray>
#include <QString>

class TestVaultConnection;
class TestVaultReader;
class TestVaultState;
class TestVaultWriter;
struct TestVaultHeader;
struct TestVaultRecord;

class TestVaultAdminPort
{
public:
    static constexpr int kMaxHeaderBlock = 65536;
    static constexpr int kMaxBlob = 64 * 1024 * 1024;
    // What a request from a client that is not a known administrator may
    // bring beyond its header: enough for any refused request's parameters.
    static constexpr int kMaxUnadmitted = 64 * 1024;

    // A client's object image (1038, 1066) has no length of its own; it ends
    // when the client stops sending for this long.
    static constexpr int kObjectQuietMs = 200;

    static constexpr int kServerText = 1000;
    static constexpr int kGetServerInfo = 1001;
    static constexpr int kGetUsers = 1002;
    static constexpr int kGetGroups = 1003;
    static constexpr int kGetGroupMembers = 1004;
    static constexpr int kGetRevisionInfo = 1005;
    static constexpr int kGetObject = 1006;
    static constexpr int kGetProjectInfo = 1007;
    static constexpr int kGetProjectReadAccess = 1008;
    static constexpr int kGetProjectWriteAccess = 1009;
    static constexpr int kAddUser = 1010;
    static constexpr int kRenameUser = 1011;
    static constexpr int kDeleteUser = 1012;
    static constexpr int kRecordTwoStrings = 1013;
    static constexpr int kSetAdminUsers = 1014;
    static constexpr int kSetGroupMembers = 1015;
    static constexpr int kDeleteGroup = 1016;
    static constexpr int kSetProjectInfo = 1018;
    static constexpr int kSetProjectReadAccess = 1019;
    static constexpr int kSetProjectWriteAccess = 1020;
    static constexpr int kLockVault = 1021;
    static constexpr int kUnlockVault = 1022;
    static constexpr int kRecord1023 = 1023;
    static constexpr int kCreateProject = 1024;
    static constexpr int kDeleteProject = 1025;
    static constexpr int kLogin = 1027;
    static constexpr int kGetAdminUsers = 1028;
    static constexpr int kIsVaultLocked = 1031;
    static constexpr int kRecord1032 = 1032;
    static constexpr int kAddGroup = 1033;
    static constexpr int kGetProjects = 1034;
    static constexpr int kGetGlobalSettings = 1035;
    static constexpr int kSetGlobalSettings = 1036;
    static constexpr int kGetPropertyNames = 1037;
    static constexpr int kSetObject = 1038;
    static constexpr int kRenameGroup = 1039;
    static constexpr int kGetStartupInfo = 1040;
    static constexpr int kSetStartupInfo = 1041;
    static constexpr int kGetServerFile = 1042;
    static constexpr int kClearServerFile = 1043;
    static constexpr int kIsServerOptionOn = 1055;
    static constexpr int kSetServerOptionOn = 1056;
    static constexpr int kSetServerOptionOff = 1057;
    static constexpr int kHasPendingEmail = 1063;
    static constexpr int kGetObjectAlt = 1065;
    static constexpr int kSetObjectAlt = 1066;
    static constexpr int kSetSingleUserMode = 1067;
    static constexpr int kClearSingleUserMode = 1068;
    static constexpr int kIsSingleUserMode = 1069;
    static constexpr int kGetSingleUserName = 1070;
    static constexpr int kRecordTwoStringsTwoInts = 1071;
    static constexpr int kRecordTwoStringsInt = 1072;
    static constexpr int kGetCatalogStatus = 1073;
    static constexpr int kRebuildCatalog = 1074;
    static constexpr int kResetCatalog = 1075;
    static constexpr int kRecord1076 = 1076;
    static constexpr int kRecord1500 = 1500;
    static constexpr int kRepairVault = 1502;

    // The queries a client sends with mode 0 whatever holds the vault; they
    // pass the single-user check. The four requests that switch the lock and
    // the single-user mode must carry mode 0 themselves, else kInvalidRequest.
    static bool IsStatusQuery(int request);

    static void Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record);

private:
    // Reads the request's parameters, runs it, and writes result and outputs.
    static qint32 run(const TestVaultHeader& h, TestVaultReader& in, TestVaultState& state, qint32 gate,
                      TestVaultWriter& out);
    // The streamed object image that follows the header, as it arrives.
    static QByteArray takeObject(TestVaultReader& in);
};
