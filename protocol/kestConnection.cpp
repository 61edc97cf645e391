/*
 * Implements the request port's side of the connection. Setters keep the stored login and project
 * in step with the shared header, and both endpoints are resolved. Connect builds the framed
 * header first, retries the connect, and hands the socket out only when the server's reply to the
 * header carries code 0. Transact then writes the body on that socket and reads the reply. Every
 * public step takes the recursive lock, so Transact can call Connect while already holding it, and
 * a thread-local record notes how far the thread's last Transact got.
 */
#include "protocol/kestConnection.h"

#include "platform/CException.h"
#include "platform/DebugOutput.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestRequestGetGlobalSettings.h"
#include "protocol/kestRequestInfo.h"
#include "protocol/kestResponseGetGlobalSettings.h"
#include "protocol/kestFailureCodes.h"
#include "protocol/kestResponseInfo.h"
#include "protocol/kestTimer.h"

#include <QtEndian>

#include <new>

namespace {
// It is kept per thread and shared by every connection that thread uses. LastRequestReach
// therefore reports the calling thread's own last Transact, even after another thread has used the
// same connection.
thread_local kestConnection::RequestReach t_reach;
} // namespace

kestConnection::RequestReach kestConnection::LastRequestReach()
{
    return t_reach;
}

void kestConnection::forgetRequestReach()
{
    t_reach = RequestReach();
}

int kestConnection::RunGuarded(const std::function<void()>& step)
{
    // Any framework failure on the way is a failed exchange.
    return RunForFailureCode(step, {1, 40, 40, 40, 40, 40});
}

kestConnection::kestConnection() = default;

kestConnection::kestConnection(const QString& host, int requestPort, int dataPort, const QString& user,
                               const QString& password, const QString& secondProject, int clientType)
    : m_secondProject(secondProject)
{
    Init(host, requestPort, dataPort, user, password, clientType, 0);
}

kestConnection::~kestConnection() = default;

bool kestConnection::Init(const QString& host, int requestPort, int dataPort, const QString& user,
                          const QString& password, int clientType, int restricted)
{
    // The stored values and their copies in the header change under one lock, so a request built
    // by another thread never sees a mix of old and new.
    auto lock = LockRequests();
    m_host = host;
    m_requestPort = requestPort;
    m_dataPort = dataPort;
    m_user = user;
    m_password = password;
    // Any value other than 0 turns the restricted mode on.
    m_restricted = restricted != 0;
    m_header.m_user = user;
    m_header.m_password = password;
    m_header.m_clientType = clientType;
    // On false the new values are still stored; only the resolving failed.
    return resolveBoth();
}

bool kestConnection::SetLogin(const QString& user, const QString& password, const QString& host)
{
    auto lock = LockRequests();
    m_user = user;
    m_password = password;
    m_host = host;
    m_header.m_user = user;
    m_header.m_password = password;
    return resolveBoth();
}

void kestConnection::SetProject(const QString& project)
{
    auto lock = LockRequests();
    m_project = project;
    m_header.m_project = project;
}

bool kestConnection::resolveBoth()
{
    // Because of the short circuit, the data endpoint is tried only when the request endpoint
    // resolved. Any exception while resolving becomes false instead of leaving Init or SetLogin.
    try {
        return ResolveRequestEndpoint() && ResolveDataEndpoint();
    } catch (...) {
        return false;
    }
}

bool kestConnection::ResolveRequestEndpoint()
{
    auto lock = LockRequests();
    return m_requestEndpoint.Resolve(m_host, m_requestPort, kestEndpoint::kUnresolved);
}

bool kestConnection::ResolveDataEndpoint()
{
    auto lock = LockRequests();
    return m_dataEndpoint.Resolve(m_host, m_dataPort, kestEndpoint::kUnresolved);
}

bool kestConnection::IsRestrictedRequest(int requestCode)
{
    // These codes may go out before a login in restricted mode: 10 is TestConnection's, 15 Login's
    // and 29 GetGlobalSettings'. Every other code waits for the login.
    switch (requestCode) {
    case 10:
    case 15:
    case 29:
    case 36:
    case 118:
        return false;
    default:
        return true;
    }
}

QByteArray kestConnection::headerBytes(int requestCode)
{
    // The request code is written into the shared header itself, so the header must be built under
    // the lock. Example: a 90-byte block goes out as 94 bytes, starting 5A 00 00 00.
    m_header.m_request = requestCode;
    XMLStore out(XMLStore::modeWrite);
    m_header.Write(out);
    const QByteArray block = out.GetBytes();
    QByteArray framed(4, Qt::Uninitialized);
    qToLittleEndian(qint32(block.size()), framed.data());
    return framed + block;
}

bool kestConnection::exchangeHeader(SOCKET socket, const QByteArray& header, qint64 handed, kestError& reply)
{
    // handed counts the bytes the connect already sent. With a 94-byte header and 60 handed, only
    // 34 bytes are sent here, starting at offset 60; when all 94 were handed, nothing is sent.
    if (handed < header.size() &&
        !Socket::SendAll(socket, header.constData() + handed, header.size() - handed)) {
        // A header that did not go out whole is a failed exchange, whatever
        // might still arrive.
        reply.SetErrorCode(40);
        return false;
    }
    kestResponseInfo response;
    if (!readReply(socket, response)) {
        reply.SetErrorCode(40);
        return false;
    }
    // True means only that a whole reply arrived. The server's code in it is passed on, and
    // Connect decides on it.
    reply.SetErrorCode(response.GetErrorCode());
    return true;
}

bool kestConnection::readReply(SOCKET socket, XMLObj& reply)
{
    XMLStore in(XMLStore::modeRead);
    in.SetSocket(socket);
    // A store that fails to load, or loads zero bytes, counts as no reply.
    if (!in.Load() || in.Buffer().GetLength() == 0)
        return false;
    reply.Read(in);
    // ReadPastEnd catches a reply shorter than what the object's Read asked for.
    return !in.ReadPastEnd();
}

bool kestConnection::Connect(int requestCode, SOCKET& socket, kestError& error)
{
    auto lock = LockRequests();
    // The socket is invalid on every false return, so a caller never receives a half-used one.
    socket = INVALID_SOCKET;
    // This refusal leaves the error untouched, which is why Transact sets 13 beforehand.
    if (m_restricted && !m_loggedIn && IsRestrictedRequest(requestCode))
        return false;

    QByteArray header;
    try {
        header = headerBytes(requestCode);
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
        error.SetErrorCode(40);
        return false;
    }
    SOCKET s = INVALID_SOCKET;
    qint64 handed = 0;
    // There are up to 11 attempts with 10 pauses of 100 ms between them. A pause that returns
    // false stops the retrying at once.
    for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
        s = m_requestEndpoint.Connect(kConnectTimeoutMs, header, &handed);
        if (s != INVALID_SOCKET)
            break;
        // The pause paints the waiting window and ends with its Cancel.
        if (attempt < kConnectAttempts && !Socket::Pause(kConnectRetryMs))
            break;
    }
    if (s == INVALID_SOCKET) {
        error.SetErrorCode(40);
        return false;
    }
    HardCloseGuard guard(s);
    SetHardCloseOption(s);
    // The header, the body and the reply share one deadline.
    Socket::StartExchange(s);

    kestError reply;
    try {
        // A false result needs no handling here, because it has already put 40 into the reply.
        exchangeHeader(s, header, handed, reply);
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
        reply.SetErrorCode(40);
    }
    error.SetErrorCode(reply.GetErrorCode());
    if (reply.GetErrorCode() != 0)
        return false;
    // Only a header reply with code 0 takes the socket out of the guard and gives it to the
    // caller.
    socket = guard.Release();
    return true;
}

int kestConnection::OnMemoryException(CMemoryException* e, int& result)
{
    // Each handler deletes the exception it was given, reports the code through result and gives
    // 0.
    result = 1;
    e->Delete();
    return 0;
}

int kestConnection::OnArchiveException(CArchiveException* e, int& result)
{
    result = 40;
    e->Delete();
    return 0;
}

int kestConnection::OnFileException(CFileException* e, int& result)
{
    result = 40;
    e->Delete();
    return 0;
}

bool kestConnection::Transact(kestRequestInfo* request, kestResponseInfo* response)
{
    // A null argument gives false before the lock is taken, and no code is set anywhere.
    if (!request || !response)
        return false;
    auto lock = LockRequests();
    // Cleared first, so a request that is invalid, refused or never saved reports that nothing
    // went out whole.
    forgetRequestReach();
    SOCKET socket = INVALID_SOCKET;
    HardCloseGuard guard(socket);
    int result = 0;
    bool answered = false;
    const int failure = RunGuarded([&] {
        if (!request->IsValid()) {
            result = 13;
            return;
        }
        kestError connectError;
        // A request the restricted mode refuses is refused before sending.
        connectError.SetErrorCode(13);
        if (!Connect(request->GetRequestCode(), socket, connectError)) {
            result = connectError.GetErrorCode();
            return;
        }
        XMLStore out(XMLStore::modeWrite);
        out.SetSocket(socket);
        request->Write(out);
        if (!out.Save()) {
            result = 40;
            return;
        }
        // Set only after Save succeeded, meaning the whole body left.
        t_reach.sentWhole = true;
        answered = readReply(socket, *response);
        // When no whole reply can be read, the result is 40 whatever part of the response was
        // filled.
        result = answered ? response->GetErrorCode() : 40;
    });
    // A thrown failure replaces any code set inside the step.
    if (failure != 0)
        result = failure;
    // Asked before our own close, which ends the connection whoever ended it first.
    if (t_reach.sentWhole && (!answered || failure != 0))
        t_reach.endedByServer = Socket::PeerEnded(socket);
    guard.Close();
    // The result overwrites the response's own code and clears its message. For example, a cut-off
    // reply leaves the response holding 40.
    response->SetError(result, QString());
    return result == 0;
}

kestError kestConnection::TestConnection()
{
    OutputDebugString(QStringLiteral("Enter kestConnection::TestConnection()\r\n"));
    auto lock = LockRequests();
    // An endpoint that was never resolved is no server that answered: its
    // connect fails at once, noting a name that was not found as such.
    QByteArray header;
    // A header that cannot be built gives 1 or 40 before any connect is tried.
    const int unframed = RunGuarded([&] { header = headerBytes(10); });
    if (unframed != 0)
        return kestError(unframed);
    kestTimer timer;
    timer.Start();
    qint64 handed = 0;
    // There is a single attempt with a 3000 ms limit and no retry.
    SOCKET socket = m_requestEndpoint.Connect(kTestConnectionTimeoutMs, header, &handed);
    timer.Stop();
    OutputDebugString(QString::asprintf("Connected: [%d] Time elapsed: %.2f\r\n",
                                        socket != INVALID_SOCKET ? 1 : 0, double(timer.GetElapsedSeconds())));
    if (socket == INVALID_SOCKET)
        return kestError(41);

    HardCloseGuard guard(socket);
    SetHardCloseOption(socket);
    Socket::StartExchange(socket);
    // The server's answer does not decide the test, but an answer must come:
    // a port that takes the connection and then says nothing whole is no
    // vault server that accepted us.
    bool answered = false;
    const int result = RunGuarded([&] {
        kestError reply;
        answered = exchangeHeader(socket, header, handed, reply);
    });
    // A thrown failure gives its own code and a reply that never arrives whole gives 40. A whole
    // reply gives 0 even when it carries a code such as 13.
    return kestError(result != 0 ? result : answered ? 0 : 40);
}

bool kestConnection::Login(kestError& error)
{
    auto lock = LockRequests();
    bool connected = false;
    const int result = RunGuarded([&] {
        SOCKET socket = INVALID_SOCKET;
        // Code 15 passes the restricted check, so a login can happen before m_loggedIn is set. The
        // socket is closed at once, because the header exchange is all a login needs.
        connected = Connect(15, socket, error);
        if (connected)
            HardCloseSocket(socket);
    });
    if (result == 0) {
        // m_loggedIn only matters in restricted mode, so it is set only there.
        if (connected && m_restricted)
            m_loggedIn = true;
        return connected;
    }
    error.SetErrorCode(result);
    return false;
}

bool kestConnection::GetGlobalSettings(kestGlobalSettings* settings, int& code)
{
    kestRequestGetGlobalSettings request(29);
    kestResponseGetGlobalSettings response;
    if (settings)
        response.SetPayload(settings, false);
    // The boolean is not used. Transact has already copied its result into the response, whose
    // code is what counts here, a null settings pointer included.
    Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}

QString kestConnection::GetProject() const
{
    // Each getter copies its value under the lock, so it never reads a value halfway through an
    // update by Init or SetLogin.
    auto lock = LockRequests();
    return m_project;
}

QString kestConnection::GetSecondProject() const
{
    auto lock = LockRequests();
    return m_secondProject;
}

QString kestConnection::GetUser() const
{
    auto lock = LockRequests();
    return m_user;
}

QString kestConnection::GetPassword() const
{
    auto lock = LockRequests();
    return m_password;
}

void kestConnection::SetUserName(const QString& name)
{
    auto lock = LockRequests();
    m_user = name;
    m_header.m_user = name;
}

void kestConnection::SetPassword(const QString& password)
{
    auto lock = LockRequests();
    m_password = password;
    m_header.m_password = password;
}

QString kestConnection::GetHost() const
{
    auto lock = LockRequests();
    return m_host;
}

int kestConnection::GetRequestPort() const
{
    auto lock = LockRequests();
    return m_requestPort;
}

int kestConnection::GetDataPort() const
{
    auto lock = LockRequests();
    return m_dataPort;
}

kestEndpoint kestConnection::GetRequestEndpoint() const
{
    auto lock = LockRequests();
    return m_requestEndpoint;
}

kestEndpoint kestConnection::GetDataEndpoint() const
{
    auto lock = LockRequests();
    return m_dataEndpoint;
}

kestRequestHeader kestConnection::GetHeader() const
{
    auto lock = LockRequests();
    return m_header;
}

bool kestConnection::IsLoggedIn() const
{
    auto lock = LockRequests();
    return m_loggedIn;
}
