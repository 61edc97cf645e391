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
#include "protocol/kestError.h"
#include "protocol/kestRequestHeader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

class CArchive;
class CArchiveException;
class CFile;
class CFileException;
class CMemoryException;
class CObject;
class kestAcadDrawingDataMap;
class kestAcadTitleBlockOptions;
class kestCatalogStatus;
class kestCopyProjectInfo;
class kestCustPropDefsInfo;
class kestDeleteRevInfo;
class kestNotificationInfo;
class kestQvOleMappingInfo;
class kestRequestInfo;
class kestResponseInfo;
class kestUserInfo;
class kestFileData;
class kestGlobalSettings;
class kestProjectInfo;
class kestProjects;
class kestRevisionInfo;
class kestServerInfo;
class kestStatusInfo;
class kestUnusedNonRevManagedDocsInfo;
class kestVaultRepairInfo;
class kestVaultStartupInfo;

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
    // Takes the other connection's server, login and mode, so that another
    // thread can make the same requests as it on sockets of its own.
    void CopyLoginFrom(const kestAdminConnection& other);

    // Connects and sends the header block; returns the connected socket. A
    // failed connect throws the int 41; send failures throw the framework's
    // file exception. Virtual so a harness can hand every request a socket
    // of its own making, with the answer already waiting in it.
    virtual SOCKET SendAdminHeader(int requestCode, int mode, int parameterLength);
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
    int IsSingleUserMode(qint32& on);
    int GetSingleUserName(QString& name);

    // Projects: their settings, their access lists and the project list.
    int GetProjectInfo(const QString& project, kestProjectInfo& info);
    int GetProjectReadAccess(const QString& project, QStringList& names);
    int GetProjectWriteAccess(const QString& project, QStringList& names);
    int SetProjectInfo(const QString& project, const kestProjectInfo& info);
    int SetProjectReadAccess(const QString& project, const QStringList& names);
    int SetProjectWriteAccess(const QString& project, const QStringList& names);
    int CreateProject(const QString& project, const kestProjectInfo& info);
    // After any refusal the server lists the documents that keep the project.
    int DeleteProject(const QString& project, kestFileData& blockers);
    // The first record goes into root; the others are made here and belong
    // to the caller, who frees them with kestProjects::DeleteList.
    int GetProjects(kestProjects& root);

    // The server, the vault's start-up and repair, and the search catalog.
    int GetServerInfo(kestServerInfo& info);
    int GetRevisionInfo(kestRevisionInfo& info);
    int GetPropertyNames(QStringList& names);
    int GetVaultStartupInfo(kestVaultStartupInfo& info);
    int SetVaultStartupInfo(const kestVaultStartupInfo& info);
    // Writes the server file of the kind ("server", "email") into file; 13
    // without a file, 45 when the server closes before the container, the
    // container's own code when its body does not arrive or inflate.
    int GetServerFile(const QString& kind, CFile* file);
    int ClearServerFile(const QString& kind);
    int IsServerOptionOn(qint32& on);
    int SetServerOptionOn();
    int SetServerOptionOff();
    int HasPendingEmail(qint32& pending);
    int GetCatalogStatus(kestCatalogStatus& status);
    int RebuildSearchCatalog();
    int ResetSearchCatalog();
    int RepairVault(const kestVaultRepairInfo& info);

    // Requests that only their wire form defines. Request1000 answers with a
    // text and no result word: it returns 1 when the text was read and also
    // when the connect failed (error then 41), 0 after a framework failure
    // (error 44, 45 or 46); on success error keeps what the caller gave it.
    int Request1000(QString& text, int& error);
    int Request1006(CObject& object);
    int Request1013(const QString& first, const QString& second);
    int Request1023();
    int Request1032();
    int Request1038(CObject& object);
    int Request1065(CObject& object);
    int Request1066(CObject& object);
    int Request1071(const QString& first, const QString& second, qint32 value1, qint32 value2);
    int Request1072(const QString& first, const QString& second, qint32 value);
    int Request1076();
    int Request1500();

    // The exchange of a request whose body travels in the positional value
    // stream: header block, the request's block, the response's block. 0 or
    // the server's code; 1 without a request or response, 13 when the request
    // refuses itself, 40 when a block fails, 41, 44, 45, 46 as above. A
    // failure of our own becomes the response's error, with no text, unless
    // the response already holds one.
    int Transact(kestRequestInfo* request, kestResponseInfo* response);

    // Records read and sent in the positional value stream. A record to fill
    // is the caller's and is read in place, as far as the answer went.
    int SetRevisionInfo(const kestRevisionInfo& info);
    int GetCustPropInfo(kestCustPropDefsInfo& info);
    int SetCustPropInfo(kestCustPropDefsInfo& info);
    int SetStatusInfo(kestStatusInfo& info);
    int GetStatusInfo(kestStatusInfo& info);
    int GetNotificationInfo(kestNotificationInfo& info);
    int SetNotificationInfo(const kestNotificationInfo& info);
    // The server's test of its message queue; 750 carries a text to show.
    kestError TestMSMQConnection();
    kestError GetAcadDrawingInfo(kestAcadDrawingDataMap& map, kestAcadTitleBlockOptions& options);
    kestError SetAcadDrawingInfo(kestAcadDrawingDataMap& map, kestAcadTitleBlockOptions& options);
    // The record is cleared before anything is sent.
    kestError GetUserInfo(const QString& user, kestUserInfo& info);
    kestError SetUserInfo(const kestUserInfo& info);
    kestError SetOleMappingInfo(const kestQvOleMappingInfo& mapping);
    kestError GetOleMappingInfo(kestQvOleMappingInfo& mapping);
    kestError SetQvMappingInfo(const kestQvOleMappingInfo& mapping);
    kestError GetQvMappingInfo(kestQvOleMappingInfo& mapping);
    kestError CopyProject(const kestCopyProjectInfo& info);
    int GetCustPropInfoAlt(kestCustPropDefsInfo& info);
    int SetCustPropInfoAlt(kestCustPropDefsInfo& info);
    // The code alone, with no text.
    kestError GetUnusedNonRevManagedDocsInfo(kestUnusedNonRevManagedDocsInfo& info);

    // Revisions that may be archived or restored, and their deletion and
    // restoring. The lists the server answers replace the record's own,
    // whatever the result.
    kestError GetRevData(kestDeleteRevInfo& info);
    kestError DeleteRev(kestDeleteRevInfo& info);
    kestError RestoreRev(kestDeleteRevInfo& info);

    // The logged-in administrator's name and password; each setter changes
    // the field and the header's copy together.
    QString GetUserName() const;
    void SetUserName(const QString& name);
    QString GetPassword() const;
    void SetPassword(const QString& password);
    QString GetHost() const;
    int GetPort() const;
    int GetMode() const;
    // Counts the lock and single-user changes this connection was granted,
    // so the holder of a lock it took can tell it is still the one held.
    quint64 GetModeChanges() const;
    // The lock or single-user mode was granted or released to a copy of this
    // connection (a worker's, on sockets of its own): this connection takes
    // the mode as if the server had answered it, unless its mode has changed
    // since it counted changes. True when taken; the count then goes up by one.
    bool TakeModeGrantedElsewhere(int mode, quint64 changes);
    // A copy of this connection is about to send a mode request (the
    // release of a lock this connection holds): unless the mode has changed
    // since it counted changes, this connection takes the mode at once, as
    // the vault will hold it once the request is done, and the count goes up
    // by one. Until EndModeChangeElsewhere its own mode requests wait, so
    // none reaches the vault between the copy's request and its answer, to
    // be undone by it unseen. True when taken: the caller then sends the
    // request, and ends the change whatever its outcome.
    bool BeginModeChangeElsewhere(int mode, quint64 changes);
    // The copy's request is done: when the vault did not take it, the mode
    // this connection had before comes back.
    void EndModeChangeElsewhere(bool taken);
    // How many mode requests of this connection wait for a copy's request.
    int ModeRequestsWaiting() const { return m_modeRequestsWaiting.load(); }
    kestEndpoint GetEndpoint() const;
    kestRequestHeader GetHeader() const;

    std::unique_lock<std::recursive_mutex> LockRequests() const
    {
        return std::unique_lock<std::recursive_mutex>(m_lock);
    }

private:
    // readMode is the socket file's: buffered unless the outputs go on to
    // read the socket itself.
    int runFrame(int requestCode, int mode, const QByteArray* blob, const WriteParameters& writeParameters,
                 const ReadOutputs& readOutputs, int readMode);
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
    quint64 m_modeChanges = 0;
    // A copy's mode request begun and not yet ended, the mode before it and
    // the count of changes its beginning left.
    bool m_modeChangeElsewhere = false;
    int m_modeBeforeElsewhere = 1;
    quint64 m_modeChangesElsewhere = 0;
    std::atomic<int> m_modeRequestsWaiting{0};
};
