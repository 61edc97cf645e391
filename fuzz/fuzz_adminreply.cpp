// Arbitrary bytes as the admin port's answer to each request that reads
// outputs, through the whole client path: socket, archive, result word and
// the outputs. A small server on loopback answers every connection with the
// input and then waits for the client's abortive close.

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
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

bool receiveExactly(int fd, char* buffer, qint64 count)
{
    while (count > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return false;
        const ssize_t got = ::recv(fd, buffer, size_t(count), 0);
        if (got <= 0)
            return false;
        buffer += got;
        count -= got;
    }
    return true;
}

class ReplyServer
{
public:
    ReplyServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] { run(); }).detach();
    }

    quint16 Port() const { return m_port; }
    void SetReply(const QByteArray& reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reply = reply;
    }

private:
    void run()
    {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        char head[4];
        if (!receiveExactly(fd, head, 4))
            return;
        const qint32 length = qFromLittleEndian<qint32>(head);
        if (length < 0 || length > 4096)
            return;
        QByteArray block(length, Qt::Uninitialized);
        if (!receiveExactly(fd, block.data(), length))
            return;
        QByteArray reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            reply = m_reply;
        }
        ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        // Parameters and anything else, until the client closes.
        char sink[4096];
        while (receiveExactly(fd, sink, 1)) {
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::mutex m_mutex;
    QByteArray m_reply;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ReplyServer server;
    static kestAdminConnection connection;
    static const bool ready = connection.Init("127.0.0.1", server.Port(), "u", "p", 3) == 1;
    if (!ready)
        return 0;
    server.SetReply(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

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
    return 0;
}
