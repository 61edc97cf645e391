#pragma once
// The channel to the vault server's request port, and the holder of the data
// port's endpoint. Every operation opens a TCP connection of its own, first
// exchanges the request header with the server, then sends its body and reads
// the reply, and ends with an abortive close; no socket outlives a call.
//
// Each operation writes the shared header, so operations on one connection
// are kept apart by a lock: a second thread waits until the first one's
// exchange is over. The lock is recursive because an operation that runs its
// own frame (project, header exchange, body) holds it across the calls it
// makes here.

#include "platform/Socket.h"
#include "protocol/kestEndpoint.h"
#include "protocol/kestError.h"
#include "protocol/kestRequestHeader.h"

#include <QString>

#include <mutex>

class CArchiveException;
class CFileException;
class CMemoryException;
class kestGlobalSettings;
class kestRequestInfo;
class kestResponseInfo;

class kestConnection
{
public:
    // Connect attempts on the request port, 100 ms apart.
    static constexpr int kConnectAttempts = 11;
    static constexpr int kConnectRetryMs = 100;
    // How long one attempt may wait for the server to accept.
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kTestConnectionTimeoutMs = 3000;

    kestConnection();
    // Stores everything and initialises with the restricted mode off.
    kestConnection(const QString& host, int requestPort, int dataPort, const QString& user,
                   const QString& password, const QString& secondProject, int clientType);
    virtual ~kestConnection();

    kestConnection(const kestConnection&) = delete;
    kestConnection& operator=(const kestConnection&) = delete;

    // True when both endpoints were resolved.
    bool Init(const QString& host, int requestPort, int dataPort, const QString& user, const QString& password,
              int clientType, int restricted);
    bool SetLogin(const QString& user, const QString& password, const QString& host);
    // The project that travels in the header of every later request.
    void SetProject(const QString& project);

    // The header exchange. On true the socket is connected and ready for the
    // body; on false no socket is open and the error holds the result code.
    // Only the stream's exception is caught here; the framework's pass on
    // (with the socket closed).
    virtual bool Connect(int requestCode, SOCKET& socket, kestError& error);

    // One positional exchange; true when the result is 0. The response's error
    // holds the result code afterwards, with an empty message.
    bool Transact(kestRequestInfo* request, kestResponseInfo* response);

    // 0 when the request port accepted a connection within 3 seconds, 41 when
    // it did not or no endpoint is known; 40 or 1 when the exchange failed.
    kestError TestConnection();
    bool Login(kestError& error);

    static bool IsRestrictedRequest(int requestCode);

    // Request 29: fills the caller's record; true when the code is 0.
    bool GetGlobalSettings(kestGlobalSettings* settings, int& code);

    static int OnMemoryException(CMemoryException* e, int& result);
    static int OnArchiveException(CArchiveException* e, int& result);
    static int OnFileException(CFileException* e, int& result);

    bool ResolveRequestEndpoint();
    bool ResolveDataEndpoint();

    // Held by an operation across its whole exchange.
    std::unique_lock<std::recursive_mutex> LockRequests() const
    {
        return std::unique_lock<std::recursive_mutex>(m_lock);
    }

    QString GetProject() const;
    QString GetSecondProject() const;
    QString GetUser() const;
    QString GetPassword() const;
    QString GetHost() const;
    int GetRequestPort() const;
    int GetDataPort() const;
    kestEndpoint GetRequestEndpoint() const;
    kestEndpoint GetDataEndpoint() const;
    kestRequestHeader GetHeader() const;
    bool IsLoggedIn() const;

private:
    bool resolveBoth();
    // The header block out and the reply's error in; XMLStoreException and
    // the framework's exceptions reach the caller.
    void exchangeHeader(SOCKET socket, int requestCode, kestError& reply);

    mutable std::recursive_mutex m_lock;
    QString m_project;
    QString m_secondProject;
    QString m_user;
    QString m_password;
    QString m_host;
    kestRequestHeader m_header;
    int m_requestPort = 0;
    int m_dataPort = 0;
    kestEndpoint m_requestEndpoint;
    kestEndpoint m_dataEndpoint;
    bool m_loggedIn = false;
    bool m_restricted = false;
};
