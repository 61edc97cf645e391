// Arbitrary bytes as the admin port's answer to each request that reads
// outputs, through the whole client path: socket, archive, result word and
// the outputs.

#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCatalogStatus.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestFileData.h"
#include "model/kestGlobalSettings.h"
#include "model/kestNotificationInfo.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "model/kestRevisionInfo.h"
#include "model/kestServerInfo.h"
#include "model/kestStatusInfo.h"
#include "model/kestUserInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "platform/CMemFile.h"
#include "protocol/kestAdminConnection.h"

#include <QByteArray>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

// Every request gets one end of a socket pair whose other end already holds
// the input and has ended its side: the whole client path (socket, archive,
// result word, outputs) runs in this thread, with no server and no TCP.
class PairedAdminConnection : public kestAdminConnection
{
public:
    QByteArray reply;

    SOCKET SendAdminHeader(int, int, int) override
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw 41;
        // Large enough for any input and for the parameters the client sends.
        const int size = 1 << 20;
        ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        // An input beyond the buffers is cut where they are full.
        ::send(ends[1], reply.constData(), size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(ends[1], SHUT_WR);
        m_peers.push_back(ends[1]);
        return ends[0];
    }

    // The far ends, once the requests of one input have run.
    void ClosePeers()
    {
        for (int fd : m_peers)
            ::close(fd);
        m_peers.clear();
    }

private:
    std::vector<int> m_peers;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PairedAdminConnection connection;
    connection.Init("127.0.0.1", 1, "u", "p", 3);
    connection.reply = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));

    QStringList first, second;
    connection.GetUsers(first);
    connection.GetGroups(first);
    connection.GetGroupMembers("g", first, second);
    connection.GetAdminUsers(QString(), first);
    qint32 flag = 0;
    connection.IsVaultLocked(flag);
    connection.IsSingleUserMode(flag);
    connection.IsServerOptionOn(flag);
    kestGlobalSettings settings;
    connection.GetGlobalSettings(settings);

    kestProjectInfo projectInfo;
    connection.GetProjectInfo("p", projectInfo);
    connection.GetProjectReadAccess("p", first);
    kestFileData blockers;
    connection.DeleteProject("p", blockers);
    kestProjects root;
    connection.GetProjects(root);
    kestProjects::DeleteList(root);
    kestServerInfo serverInfo;
    connection.GetServerInfo(serverInfo);
    kestRevisionInfo revisionInfo;
    connection.GetRevisionInfo(revisionInfo);
    connection.GetPropertyNames(first);
    kestVaultStartupInfo startup;
    connection.GetVaultStartupInfo(startup);
    CMemFile serverFile;
    connection.GetServerFile("server", &serverFile);
    QString text;
    connection.GetSingleUserName(text);
    kestCatalogStatus catalog;
    connection.GetCatalogStatus(catalog);
    int error = 0;
    connection.Request1000(text, error);
    // Positional answer blocks.
    connection.SetUserInfo(kestUserInfo());
    kestUserInfo user;
    connection.GetUserInfo("u", user);
    kestCustPropDefsInfo defs;
    connection.GetCustPropInfo(defs);
    kestStatusInfo workflow;
    connection.GetStatusInfo(workflow);
    kestNotificationInfo notifications;
    connection.GetNotificationInfo(notifications);
    connection.TestMSMQConnection();
    kestUnusedNonRevManagedDocsInfo unused;
    connection.GetUnusedNonRevManagedDocsInfo(unused);
    kestDeleteRevInfo revisions;
    revisions.m_Project = "p";
    connection.GetRevData(revisions);
    connection.RestoreRev(revisions);
    connection.ClosePeers();
    return 0;
}
