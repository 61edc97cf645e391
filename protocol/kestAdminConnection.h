#pragma once
// The channel to the vault server's admin port. Every request opens a TCP
// connection of its own, sends a header block behind a 4-byte length, then
// its parameters, reads a 32-bit result and, on success, its outputs, and
// ends with an abortive close.
//
// The mode value travels in every header block: 1 normally, 0 while this
// connection holds the vault lock or the single-user mode, and 0 for a few
// requests of their own. It changes only when the server granted or released
// the lock or the single-user mode.
//
// Each request writes the shared header, so requests on one connection are
// kept apart by a lock (recursive, so an operation may hold it across the
// calls it makes here).

#include "platform/Socket.h"
#include "protocol/kestEndpoint.h"
#include "protocol/kestRequestHeader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class CArchive;
class CArchiveException;
class CFileException;
class CMemoryException;
class kestGlobalSettings;

class kestAdminConnection
{
public:
    // As a mode argument: the connection's own mode.
    static constexpr int kOwnMode = 10;
    static constexpr int kConnectTimeoutMs = 5000;

    kestAdminConnection();
    virtual ~kestAdminConnection();

    kestAdminConnection(const kestAdminConnection&) = delete;
    kestAdminConnection& operator=(const kestAdminConnection&) = delete;

    // 1 when the endpoint was resolved, else 0. The mode is not touched.
    int Init(const QString& host, int port, const QString& user, const QString& password, int clientType);
    int SetLogin(const QString& user, const QString& password, const QString& host);
    int ResolveEndpoint();

    // Connects and sends the header block; returns the connected socket. A
    // failed connect throws the int 41; send failures throw the framework's
    // file exception.
    SOCKET SendAdminHeader(int requestCode, int mode, int parameterLength);
    int CloseRequestSocket(SOCKET socket);

    static int OnFileException(CFileException* e, int& result);
    static int OnArchiveException(CArchiveException* e, int& result);
    static int OnMemoryException(CMemoryException* e, int& result);

    // Reads the outputs after the result word; it decides for itself whether
    // a non-zero result still brings outputs.
    using ReadOutputs = std::function<void(CArchive& in, int result)>;
    using WriteParameters = std::function<void(CArchive& out)>;

    // The archive frame every archive-form request shares: header block,
    // parameters in the streamed form (none when writeParameters is empty),
    // the result word, the outputs. Failures become 41, 44, 45 or 46; the
    // socket is always closed with the abortive close.
    int RunRequest(int requestCode, int mode, const WriteParameters& writeParameters,
                   const ReadOutputs& readOutputs);
    // The same frame with the parameters written first into a block whose
    // exact length travels as the header's BodyLength.
    int RunBlobRequest(int requestCode, int mode, const WriteParameters& writeParameters,
                       const ReadOutputs& readOutputs);

    // Users, groups, administrators and the login check.
    int GetUsers(QStringList& users);
    int GetGroups(QStringList& groups);
    int GetGroupMembers(const QString& group, QStringList& members, QStringList& second);
    int AddUser(const QString& name);
    int RenameUser(const QString& oldName, const QString& newName);
    int DeleteUser(const QString& name);
    int SetAdminUsers(const QString& text, const QStringList& admins);
    int SetGroupMembers(const QString& group, const QStringList& members, const QStringList& second);
    int DeleteGroup(const QString& group);
    int Login();
    int GetAdminUsers(const QString& text, QStringList& admins);
    int AddGroup(const QString& group);
    int RenameGroup(const QString& oldName, const QString& newName);

    // The vault's global settings in their archive form.
    int GetGlobalSettings(kestGlobalSettings& settings);
    int SetGlobalSettings(const kestGlobalSettings& settings);

    // The vault lock and the single-user mode, which set the connection's mode.
    int LockVault();
    int UnlockVault();
    int IsVaultLocked(qint32& locked);
    int SetSingleUserMode(const QString& user);
    int ClearSingleUserMode();

    // The logged-in administrator's name and password; each setter changes
    // the field and the header's copy together.
    QString GetUserName() const;
    void SetUserName(const QString& name);
    QString GetPassword() const;
    void SetPassword(const QString& password);
    QString GetHost() const;
    int GetPort() const;
    int GetMode() const;
    kestEndpoint GetEndpoint() const;
    kestRequestHeader GetHeader() const;

    std::unique_lock<std::recursive_mutex> LockRequests() const
    {
        return std::unique_lock<std::recursive_mutex>(m_lock);
    }

private:
    int runFrame(int requestCode, int mode, const QByteArray* blob, const WriteParameters& writeParameters,
                 const ReadOutputs& readOutputs);
    // Sends the request with mode 0 and sets the connection's mode to
    // grantedMode when the server answered 0; any failure leaves the mode as
    // it was, since the server granted nothing.
    int runModeRequest(int requestCode, int grantedMode, const WriteParameters& writeParameters);

    mutable std::recursive_mutex m_lock;
    int m_port = 0;
    kestEndpoint m_endpoint;
    QString m_host;
    kestRequestHeader m_header;
    QString m_userName;
    QString m_password;
    int m_mode = 1;
};
