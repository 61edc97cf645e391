// Every prefix of an answer, in turn: a server that closes after each length
// of its reply (or of the request it reads) makes the operation fail with its
// port's code, without a hang, and the next request on a new connection works.

#include "model/kestDocRevInfo2.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CMemFile.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "platform/Socket.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultServer.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using Port = TestVaultServer::Port;

// Declared ahead so CutCase::run can take the fixture by reference.
class CutReplies;

struct CutCase
{
    const char* name;
    // Runs the operation once on a new connection; 0 when it succeeded,
    // else its code.
    std::function<int(CutReplies&)> run;
    // Every cut run must return a code in this set; 0 is not in any set, so a cut run that still
    // succeeds fails the test.
    std::set<int> codes;
    // Cut what the server reads (the header block) instead of what it sends.
    bool cutRequestHeader = false;
};

// gtest parameter names allow only letters, digits and underscores, so spaces become underscores.
std::string caseName(const ::testing::TestParamInfo<CutCase>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Lets gtest show a failing parameter by its name instead of its raw bytes.
void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutReplies : public ::testing::TestWithParam<CutCase>
{
public:
    // Public so the free operation functions can call through the fixture.
    kestConnection request;
    kestAdminConnection admin;

protected:
    void SetUp() override
    {
        // A cut that hung would end here rather than stall the suite.
        m_timeout = Socket::ExchangeTimeout();
        // Sixty seconds keeps a hung cut from stalling the suite, while leaving ordinary exchanges
        // far from the limit; TearDown restores the saved value.
        Socket::SetExchangeTimeout(60000);
        // The server must be running before Init can be given its ports.
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        TestVaultState& state = m_server.State();
        state.AddUser("ann", "pw");
        state.SetAdminUsers(QString(), {"ann"});
        state.AddProject("P");
        state.Files().SetUpdater("updater bytes");
        ASSERT_TRUE(
            request.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
        ASSERT_EQ(admin.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
    }
    void TearDown() override { Socket::SetExchangeTimeout(m_timeout); }

    void cutEveryPrefix(Port port)
    {
        const CutCase& c = GetParam();
        // The uncut run must succeed first, since its recorded exchange supplies the length to
        // cut.
        ASSERT_EQ(c.run(*this), 0) << "uncut";
        ASSERT_TRUE(m_server.WaitForConnections(port, 1));
        const TestVaultRecord whole = m_server.Connections(port).last();
        // With cutRequestHeader, the length is the 4-byte prefix plus the block size that prefix
        // gives: a Received starting with 20 gives 24. Otherwise it is every byte the server sent.
        const qint64 length = c.cutRequestHeader ? 4 + qFromLittleEndian<qint32>(whole.Received.constData())
                                                 : whole.Sent.size();
        ASSERT_GT(length, 0);
        // n runs from 0 to length-1, so every proper prefix is tried; n equal to length would be
        // the whole reply.
        for (qint64 n = 0; n < length; ++n) {
            m_server.SetFault(port, c.cutRequestHeader ? TestVaultFault::closeAfterBytes(n)
                                                       : TestVaultFault::closeAfterSent(n));
            const int code = c.run(*this);
            EXPECT_TRUE(c.codes.count(code))
                << "cut after " << n << " of " << length << " bytes gave " << code;
        }
        m_server.ClearFaults();
        // Once the faults are cleared, a fresh run must succeed again, showing the cuts left
        // nothing broken.
        EXPECT_EQ(c.run(*this), 0) << "after the cuts";
    }

    TestVaultServer m_server;
    int m_timeout = 0;
};

int login(CutReplies& t)
{
    kestError error;
    // Maps the boolean result to 0 or the error's code.
    return t.request.Login(error) ? 0 : error.GetErrorCode();
}

int requestSettings(CutReplies& t)
{
    kestGlobalSettings settings;
    int code = -1;
    return t.request.GetGlobalSettings(&settings, code) ? 0 : code;
}

int projectList(CutReplies& t)
{
    kestProjects first;
    int code = -1;
    const bool ok = t.request.GetProjectList(&first, code);
    kestProjects::DeleteList(first);
    // A success returns the call's own code; a failure that left the code at 0 becomes -1, so it
    // cannot pass as success.
    return ok ? code : code == 0 ? -1 : code;
}

int vaultTree(CutReplies& t)
{
    kestTreeItem root;
    kestProjects first;
    kestGlobalSettings settings;
    CTime serverTime;
    CStringArray one;
    CStringArray two;
    int code = -1;
    const bool ok = t.request.GetVaultTree(0, serverTime, &root, &first, &settings, one, two, code);
    kestTreeItem::DeleteTree(&root, false);
    kestProjects::DeleteList(first);
    return ok ? code : code == 0 ? -1 : code;
}

int adminUsers(CutReplies& t)
{
    QStringList users;
    // The admin calls return their code directly.
    return t.admin.GetUsers(users);
}

int adminSettings(CutReplies& t)
{
    kestGlobalSettings settings;
    return t.admin.GetGlobalSettings(settings);
}

int download(CutReplies& t)
{
    CMemFile file;
    qint64 time1 = 0;
    qint64 time2 = 0;
    int code = -1;
    // A.prt in project P exists only because DataPortCuts checks it in during SetUp.
    return t.request.GetDocumentFile("A.prt", "A", "P", &file, nullptr, time1, time2, code) ? 0 : code;
}

int updater(CutReplies& t)
{
    CMemFile file;
    int code = -1;
    return t.request.DownloadUpdater(&file, nullptr, code) ? 0 : code;
}

} // namespace

using RequestPortCuts = CutReplies;
TEST_P(RequestPortCuts, EveryPrefixFailsWithTheCommunicationCode)
{
    cutEveryPrefix(Port::Request);
}
// A cut on the request port gives 40 for each reply shape.
INSTANTIATE_TEST_SUITE_P(Replies, RequestPortCuts,
                         ::testing::Values(CutCase{"header reply", login, {40}},
                                           CutCase{"body reply", requestSettings, {40}},
                                           CutCase{"list reply", projectList, {40}},
                                           CutCase{"net container", vaultTree, {40}}),
                         caseName);

using AdminPortCuts = CutReplies;
TEST_P(AdminPortCuts, EveryPrefixFailsWithAFileOrArchiveCode)
{
    cutEveryPrefix(Port::Admin);
}
// Admin cuts may give either 44 or 45; adminUsers appears twice, once cutting the request header
// the server reads and once cutting its reply.
INSTANTIATE_TEST_SUITE_P(Replies, AdminPortCuts,
                         ::testing::Values(CutCase{"header block", adminUsers, {44, 45}, true},
                                           CutCase{"record reply", adminSettings, {44, 45}},
                                           CutCase{"string list reply", adminUsers, {44, 45}}),
                         caseName);

class DataPortCuts : public CutReplies
{
protected:
    void SetUp() override
    {
        CutReplies::SetUp();
        // The vault keeps the upload only for a client that logged in.
        kestError login;
        // Checking in needs a logged-in client.
        ASSERT_TRUE(request.Login(login)) << login.GetErrorCode();
        CMemFile source;
        // 12 is the length of "a small part"; the Seek lets the check-in read from the start.
        source.Write("a small part", 12);
        source.Seek(0, CFile::begin);
        kestDocRevInfo2 record;
        int code = -1;
        ASSERT_TRUE(request.CheckInDocument("A.prt", "A", "P", "note", 1000, 900, &record, 0, QString(),
                                            false, &source, nullptr, code))
            << code;
        // Drops the set-up connections, so the records cutEveryPrefix waits for come only from the
        // case's own runs.
        m_server.ClearConnections();
    }
};
TEST_P(DataPortCuts, EveryPrefixFailsWithTheCommunicationCode)
{
    cutEveryPrefix(Port::Data);
}
INSTANTIATE_TEST_SUITE_P(Replies, DataPortCuts,
                         ::testing::Values(CutCase{"download", download, {40}},
                                           CutCase{"updater", updater, {40}}),
                         caseName);
