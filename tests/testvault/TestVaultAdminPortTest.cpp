/*
 * Tests for the admin port of a test vault server, driven by raw requests from a client. The
 * fixture starts a server with user root, password pw, as its only administrator. Each call()
 * writes parameters, opens a fresh RawClient, sends one AdminRequest and reads the result word.
 * Any further output is read afterwards from that same client, in reply order. The tests check
 * results, the refusal codes, the login checks, the reply bytes and the server state left behind.
 */
#include "RawClient.h"

#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Port = TestVaultServer::Port;
using Params = std::function<void(TestVaultWriter&)>;

class TestVaultAdminPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT_TRUE stops the test here if the server cannot start, so no request is sent to a
        // port that is not listening.
        ASSERT_TRUE(server.Start());
        server.State().AddUser("root", "pw");
        // call() logs in as root unless a test changes user and password, so root must hold the
        // admin right for requests to reach their handlers.
        server.State().SetAdminUsers(QString(), {"root"});
    }

    // Sends one admin request as root and reads its result word; the
    // outputs, if any, are then read from client.
    qint32 call(qint32 request, const Params& params = {}, bool blob = false)
    {
        TestVaultWriter out;
        if (params)
            params(out);
        // Each call replaces the previous client, so any output from the last reply must be read
        // before the next call().
        client = std::make_unique<RawClient>(server.AdminPort());
        // The blob flag is forwarded to AdminRequest unchanged; the blob test checks how it shows
        // in the header's body length.
        client->Send(AdminRequest(user, password, request, out.Bytes(), blob));
        return TestVaultReader(*client).Int();
    }

    QStringList readList() { return TestVaultReader(*client).ArchiveStringArray(); }

    static Params strings(const QStringList& texts)
    {
        // texts is captured by value, so the returned Params stays valid after the temporary list
        // it was built from is gone.
        return [texts](TestVaultWriter& w) {
            for (const QString& t : texts)
                w.ArchiveString(t);
        };
    }

    TestVaultServer server;
    std::unique_ptr<RawClient> client;
    // Tests may change user and password to log in as someone else, and must restore them for the
    // later calls.
    QString user = "root";
    QString password = "pw";
};

} // namespace

TEST_F(TestVaultAdminPortTest, UserLifecycleKeepsGroupsAndRightsInStep)
{
    EXPECT_EQ(call(1010, strings({"ann"})), 0);
    EXPECT_EQ(call(1033, strings({"Design"})), 0);
    EXPECT_EQ(call(1015,
                   [](TestVaultWriter& w) {
                       w.ArchiveString("Design");
                       // Uppercase ANN still matches ann, because users are matched without regard
                       // to case.
                       w.ArchiveStringArray({"ANN"});
                       w.ArchiveStringArray({});
                   }),
              0);
    EXPECT_EQ(call(1014,
                   [](TestVaultWriter& w) {
                       w.ArchiveString("");
                       w.ArchiveStringArray({"root", "ann"});
                   }),
              0);

    EXPECT_EQ(call(1011, strings({"ann", "anna"})), 0);
    EXPECT_EQ(call(1002), 0);
    EXPECT_EQ(readList(), QStringList({"root", "anna"}));
    // Lowercase design finds Design; the reply carries two arrays, the members and an empty second
    // list.
    EXPECT_EQ(call(1004, strings({"design"})), 0);
    EXPECT_EQ(readList(), QStringList({"anna"})) << "members follow the rename, in the vault's spelling";
    EXPECT_EQ(readList(), QStringList());
    // Request 1028 returns the users holding the right, which already shows the rename to anna.
    EXPECT_EQ(call(1028, strings({" "})), 0);
    EXPECT_EQ(readList(), QStringList({"root", "anna"}));

    // The renamed user logs in as an administrator with her password.
    server.State().SetPassword("anna", "x");
    user = "anna";
    password = "x";
    EXPECT_EQ(call(1027), 0);
    user = "root";
    password = "pw";

    EXPECT_EQ(call(1012, strings({"Anna"})), 0);
    EXPECT_EQ(server.State().Users(), QStringList({"root"}));
    EXPECT_EQ(server.State().AdminUsers(), QStringList({"root"}));
    QStringList members;
    server.State().GetGroupMembers("Design", &members, nullptr);
    EXPECT_TRUE(members.isEmpty());
}

TEST_F(TestVaultAdminPortTest, RefusesWithTheCodesThePagesSingleOut)
{
    server.State().AddUser("bob");
    server.State().AddGroup("Design");
    server.State().AddGroup("Sales");
    // Each case names the refusal, its request, its parameters and the result word expected.
    const struct
    {
        const char* name;
        qint32 request;
        Params params;
        qint32 expected;
    } cases[] = {
        {"add an existing user (any case)", 1010, strings({"BOB"}), 32},
        {"add an empty name", 1010, strings({""}), 35},
        {"add a name with a separator", 1010, strings({"a\\b"}), 35},
        {"rename onto another user", 1011, strings({"bob", "root"}), 32},
        {"rename to a bad name", 1011, strings({"bob", " "}), 35},
        {"rename an unknown user", 1011, strings({"carl", "dave"}), 23},
        {"delete an unknown user", 1012, strings({"carl"}), 23},
        {"add an existing group", 1033, strings({"design"}), 62},
        {"add a bad group name", 1033, strings({""}), 63},
        {"rename a group onto another", 1039, strings({"Design", "SALES"}), 62},
        {"rename a group to a bad name", 1039, strings({"Design", "x|y"}), 63},
        {"members of an unknown group", 1004, strings({"Nobody"}), 64},
        {"delete an unknown group", 1016, strings({"Nobody"}), 64},
        {"members that are no users", 1015,
         [](TestVaultWriter& w) {
             w.ArchiveString("Design");
             w.ArchiveStringArray({"bob", "ghost"});
             w.ArchiveStringArray({});
         },
         23},
        {"rights for a non-user", 1014,
         [](TestVaultWriter& w) {
             w.ArchiveString("");
             w.ArchiveStringArray({"ghost"});
         },
         23},
        {"a request this vault does not know", 1499, {}, 13},
    };
    // All cases share one server, so a refused change that took effect would break the checks that
    // follow the loop.
    for (const auto& c : cases)
        EXPECT_EQ(call(c.request, c.params), c.expected) << c.name;
    // Nothing of the refused changes took effect.
    EXPECT_EQ(server.State().Users(), QStringList({"root", "bob"}));
    EXPECT_EQ(server.State().Groups(), QStringList({"Design", "Sales"}));
    EXPECT_EQ(server.State().AdminUsers(), QStringList({"root"}));
    // A group may be renamed in its own letters.
    EXPECT_EQ(call(1039, strings({"design", "DESIGN"})), 0);
    EXPECT_EQ(server.State().Groups(), QStringList({"DESIGN", "Sales"}));
}

TEST_F(TestVaultAdminPortTest, EveryRequestChecksTheLoginAndTheRight)
{
    server.State().AddUser("plain", "pw");
    const struct
    {
        const char* name;
        QString user, password;
        std::function<void(TestVaultState&)> arrange;
        qint32 request;
        qint32 expected;
    } cases[] = {
        {"administrator logs in", "ROOT", "pw", {}, 1027, 0},
        {"unknown user", "nobody", "pw", {}, 1027, 23},
        {"wrong password", "root", "PW", {}, 1002, 30},
        {"user without the right", "plain", "pw", {}, 1027, 20},
        {"login told to answer 43", "root", "pw", [](TestVaultState& s) { s.SetLoginReply(43); }, 1027, 43},
        {"client update on login", "root", "pw", [](TestVaultState& s) { s.SetRequiredUpdate(42); }, 1027, 42},
        {"still starting", "root", "pw", [](TestVaultState& s) { s.SetStarting(true); }, 1003, 900},
        {"injected", "root", "pw", [](TestVaultState& s) { s.InjectError(1002, 77); }, 1002, 77},
    };
    for (const auto& c : cases) {
        // Each case gets its own server, so a login reply, an update code, the starting flag or an
        // injected error cannot leak into the next case.
        TestVaultServer local;
        ASSERT_TRUE(local.Start());
        local.State().AddUser("root", "pw");
        local.State().AddUser("plain", "pw");
        local.State().SetAdminUsers(QString(), {"root"});
        if (c.arrange)
            c.arrange(local.State());
        RawClient raw(local.AdminPort());
        raw.Send(AdminRequest(c.user, c.password, c.request));
        EXPECT_EQ(TestVaultReader(raw).Int(), c.expected) << c.name;
        // Only the result word follows a refusal.
        raw.Close();
        // The connection record is complete only after the client has closed, so wait for it
        // before reading what the server sent.
        ASSERT_TRUE(local.WaitForConnections(Port::Admin, 1));
        if (c.expected != 0) {
            // Four bytes means only the result word went out after a refusal.
            EXPECT_EQ(local.Connections(Port::Admin).at(0).Sent.size(), 4) << c.name;
        }
    }
}

TEST_F(TestVaultAdminPortTest, AdminListFollowsEvenARefusal)
{
    server.State().InjectError(1028, 9);
    // The injected 9 replaces the result, yet the reply still carries a list, read empty on the
    // next line.
    EXPECT_EQ(call(1028, strings({" "})), 9);
    EXPECT_EQ(readList(), QStringList());
    client->Close();
    ASSERT_TRUE(server.WaitForConnections(Port::Admin, 1));
    // Six bytes: 9 in four little-endian bytes, then two zero bytes for the empty list.
    EXPECT_EQ(server.Connections(Port::Admin).at(0).Sent.toHex(), QByteArray("090000000000"));
}

TEST_F(TestVaultAdminPortTest, ParametersAsABlobCountedInBodyLength)
{
    EXPECT_EQ(call(1010, strings({"blobby"}), true), 0);
    EXPECT_TRUE(server.State().HasUser("blobby"));
    client->Close();
    ASSERT_TRUE(server.WaitForConnections(Port::Admin, 1));
    const TestVaultRecord record = server.Connections(Port::Admin).at(0);
    // The body length counts the parameter blob, here 12 bytes on top of 4.
    EXPECT_EQ(record.Header.BodyLength, 4 + 12);
    // An empty Note means the server recorded nothing unusual about this request.
    EXPECT_TRUE(record.Note.isEmpty()) << record.Note.toStdString();
}

TEST_F(TestVaultAdminPortTest, GlobalSettingsSetThenGetInTheArchiveOrder)
{
    TestVaultGlobalSettings settings;
    settings.WindowsAuthenticationEnabled = 1;
    settings.BindOwnershipToQVAccess = 1;
    settings.ToolboxFolders = {"/tb/a", "/tb/b"};
    settings.CatalogFolder = "/catalog";
    EXPECT_EQ(call(1036, [&](TestVaultWriter& w) { settings.WriteArchive(w); }), 0);
    EXPECT_EQ(server.State().GlobalSettings(), settings);

    EXPECT_EQ(call(1035), 0);
    TestVaultReader in(*client);
    TestVaultGlobalSettings back;
    // The list is cleared first so that no entries present before reading can stay beside the ones
    // ReadArchive fills in.
    back.ToolboxFolders.clear();
    back.ReadArchive(in);
    EXPECT_EQ(back, settings);

    // The header's mode value is recorded as the client sent it.
    client->Close();
    // Two connections exist: set at index 0, get at index 1.
    ASSERT_TRUE(server.WaitForConnections(Port::Admin, 2));
    EXPECT_EQ(server.Connections(Port::Admin).at(1).Header.Mode, 1);
}

TEST(TestVaultDemo, DemoVaultLetsTheStartUpThrough)
{
    TestVaultServer server;
    // The demo seed fills the state before Start, so the first request already sees it.
    TestVaultSeed::Demo(server.State());
    ASSERT_TRUE(server.Start());
    auto request = [&](qint32 code) {
        auto client = std::make_unique<RawClient>(server.AdminPort());
        // The demo vault's admin user logs in with admin as password.
        client->Send(AdminRequest("admin", "admin", code));
        return client;
    };
    {
        auto client = request(1027);
        EXPECT_EQ(TestVaultReader(*client).Int(), 0) << "login";
    }
    {
        // The start-up ends unless the description names the server's computer.
        auto client = request(1001);
        TestVaultReader in(*client);
        EXPECT_EQ(in.Int(), 0);
        // The first four strings of the reply are skipped; only the fifth is checked.
        for (int i = 0; i < 4; ++i)
            in.ArchiveString();
        EXPECT_FALSE(in.ArchiveString().isEmpty());
    }
    {
        auto client = request(1063);
        TestVaultReader in(*client);
        EXPECT_EQ(in.Int(), 0);
        EXPECT_EQ(in.Int(), 0) << "no pending report";
    }
    {
        auto client = request(1002);
        TestVaultReader in(*client);
        EXPECT_EQ(in.Int(), 0);
        EXPECT_EQ(in.ArchiveStringArray().size(), 3);
    }
    {
        // The project pages need a list with a toolbox project of kind 4.
        auto client = request(1034);
        TestVaultReader in(*client);
        EXPECT_EQ(in.Int(), 0);
        EXPECT_EQ(in.Int(), 6);
    }
    EXPECT_FALSE(server.State().Groups().isEmpty());
    EXPECT_EQ(server.State().Projects(),
              QStringList({"Gearbox", "Housing", "Pump", "Standard Parts", "Library Components",
                           "Standard Library References-1"}));
    EXPECT_FALSE(server.State().Statuses().isEmpty());
}

TEST_F(TestVaultAdminPortTest, ConcurrentClientsEachGetTheirOwnAnswer)
{
    constexpr int kClients = 16;
    std::vector<std::thread> threads;
    // Results start at -1, so a client that got no answer shows up as a mismatch against 0.
    std::vector<qint32> results(kClients, -1);
    for (int i = 0; i < kClients; ++i) {
        // Each thread writes only its own results slot, so the shared vector needs no lock.
        threads.emplace_back([&, i] {
            TestVaultWriter params;
            params.ArchiveString(QStringLiteral("user%1").arg(i));
            RawClient raw(server.AdminPort());
            raw.Send(AdminRequest("root", "pw", 1010, params.Bytes()));
            try {
                // A closed connection is caught and leaves -1, so the test fails on the comparison
                // rather than ending the thread with an exception.
                results[i] = TestVaultReader(raw).Int();
            } catch (const TestVaultClosed&) {
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(results, std::vector<qint32>(kClients, 0));
    // Sixteen added users plus root gives 17.
    EXPECT_EQ(server.State().Users().size(), kClients + 1);
}
