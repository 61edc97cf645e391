// The web help's reachability check: a web server on this computer stands
// for the maker's site, so no test goes out to the internet.

#include "app/urlAccessor_c.h"

#include <QByteArray>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>

namespace {

// A web server on loopback, on a thread of its own: the check's caller waits
// without dispatching anything. It answers every request with the given
// bytes (none: it takes the request and stays silent) and keeps what came.
class LocalWebServer
{
public:
    explicit LocalWebServer(QByteArray answer)
    {
        std::promise<quint16> port;
        auto known = port.get_future();
        m_thread.reset(QThread::create([this, answer, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            QObject::connect(&server, &QTcpServer::newConnection, [&] {
                while (QTcpSocket* client = server.nextPendingConnection()) {
                    QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, answer] {
                        std::lock_guard lock(m_mutex);
                        m_received += client->readAll();
                        if (!answer.isEmpty() && m_received.contains("\r\n\r\n"))
                            client->write(answer);
                    });
                }
            });
            port.set_value(server.serverPort());
            // Ended by the thread's quit, which ends every loop of the thread.
            QEventLoop loop;
            loop.exec();
        }));
        m_thread->start();
        m_port = known.get();
    }
    ~LocalWebServer()
    {
        m_thread->quit();
        m_thread->wait();
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/help/").arg(m_port); }
    QByteArray Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QByteArray m_received;
};

} // namespace

TEST(WebHelpReach, AnyAnswerOfTheServerCountsAndTheRequestNamesItsAgent)
{
    for (const char* status : {"200 OK", "404 Not Found"}) {
        LocalWebServer server(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\n\r\n");
        EXPECT_TRUE(urlAccessor_c().IsReachable(server.Address())) << status;
        EXPECT_TRUE(server.Received().startsWith("GET /help/ HTTP/1.1\r\n")) << status;
        EXPECT_TRUE(server.Received().contains("User-Agent: Ambrel PDM Help Viewer\r\n")) << status;
    }
}

TEST(WebHelpReach, NoServerABadAddressOrASilentServerIsUnreachable)
{
    // Nothing listens on the server's port once it is gone.
    QString gone;
    {
        LocalWebServer server("HTTP/1.1 200 OK\r\n\r\n");
        gone = server.Address();
    }
    EXPECT_FALSE(urlAccessor_c().IsReachable(gone));
    for (const char* bad : {"", "not an address", "ftp://127.0.0.1/help/", "http:///nohost", "file:///etc/passwd"})
        EXPECT_FALSE(urlAccessor_c().IsReachable(QString::fromLatin1(bad))) << bad;

    // A server that never answers gives false once the caller's bound has
    // passed, and the worker has ended by then.
    LocalWebServer silent({});
    EXPECT_FALSE(urlAccessor_c().IsReachable(silent.Address(), 300));
    EXPECT_EQ(urlAccessor_c::CanonicalAddress(urlAccessor_c::WebHelpAddress()), urlAccessor_c::WebHelpAddress());
}
