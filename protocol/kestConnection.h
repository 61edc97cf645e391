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

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class CArchiveException;
class CFile;
class kestProgressSink;
class CObject;
class CStringArray;
class CTime;
class kestProjects;
class kestTreeItem;
class CFileException;
class CMemoryException;
class kestPXVRequestInfo;
class kestPreviewBitmap;
class kestPreviewDrawer;
class kestPreviewInfo;
class kestPreviewWindow;
class kestPXVResponseInfo;
class kestAcadDrawingDataMap;
class kestAcadTitleBlockOptions;
class kestArrayValidStatuses;
class kestCustPropDefsInfo;
class kestDeleteRevInfo;
class kestDocRevInfo2;
class kestDocumentInfo2;
class kestDocumentSummary;
class kestGlobalSettings;
class kestPropertyInfo;
class kestQvOleMappingInfo;
class kestRequestInfo;
class kestResponseInfo;
class kestRevSchemeInfo;
class kestStatusInfo;
class kestStatusSet;
class kestUserInfo;
class kestVaultStatusInfo;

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
    bool Init(const QString& host, int requestPort, int dataPort, const QString& user,
              const QString& password, int clientType, int restricted);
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
    bool GetServerStartupStatus(int& ready, int& low, int& high, int& position, int& phase, int& code);

    // The positional operations. Each builds its request and response, runs
    // one exchange and copies the answer out; no server message reaches the
    // caller. Unless said otherwise, the copies are made whatever the code,
    // so a caller tests the result first. A missing record that would have to
    // be filled or read refuses the call with 13 before anything is sent; a
    // missing response object gives 1.
    // The project becomes the current project first.
    bool GetDocumentSummary(const QString& name, const QString& project, kestDocumentSummary* summary,
                            int& code);
    // The project becomes the current project first. The bytes are the
    // caller's, also after a failure; the type is 0 before the exchange.
    bool GetPreviewBitmap(const QString& doc, const QString& rev, const QString& config,
                          const QString& project, qint32& dataSize, qint32& previewType, QByteArray& data,
                          int& code);
    // The record is cleared before the exchange.
    kestError GetUserInfo(const QString& user, kestUserInfo* info);
    kestError SetUserInfo(kestUserInfo* info);
    // Sent once more when the server answers 48; the second answer is final.
    bool GetDocumentInfo(const QString& doc, kestDocumentInfo2* info, int& code);
    bool GetDocumentInfo(const QString& doc, bool latestOnly, kestDocumentInfo2* info, int& code);
    // An empty document name is refused with 13. The bytes are the caller's.
    bool GetPXVFile(const QString& doc, const QString& rev, QByteArray& data, qint32& size, int& code);
    bool GetPXVFile2(const QString& doc, const QString& rev, QByteArray& data, qint32& size, int& code);
    // Project, Doc and Revs go out; the archive data is sent empty.
    kestError DeleteRev(kestDeleteRevInfo* info);
    bool GetCustPropInfo(kestCustPropDefsInfo* info, int& code);
    bool GetCustPropInfoAlt(kestCustPropDefsInfo* info, int& code);
    bool GetStatusInfo(kestStatusInfo* info, int& code);
    bool SetStatusSet(kestStatusSet* set, int& code);
    // The new name is trimmed in place before it is sent.
    kestError RenameDoc(const QString& project, const QString& doc, QString& newDoc);
    kestError GetAcadDrawingInfo(kestAcadDrawingDataMap* map, kestAcadTitleBlockOptions* options);
    // One time per document.
    kestError SetForwardDocsCreatedTime(const QStringList& docs, const QStringList& configs,
                                        const QList<qint64>& times);
    // Project, Doc and Revs go out; the record's MissingDirs are replaced.
    kestError RestoreRev(kestDeleteRevInfo* info);
    // The list is replaced by the answer, emptied when the exchange failed.
    kestError GetGroups(QStringList& groups);
    // Both lists are replaced only when the code is 0.
    kestError GetGroupUsers(const QString& group, QStringList& users, QStringList& groups);
    kestError IsTopLevel(const QString& doc, bool& isTopLevel);
    kestError GetQvMappingInfo(kestQvOleMappingInfo* info);
    kestError GetOleMappingInfo(kestQvOleMappingInfo* info);
    kestError GetPropertyInfo(const QString& doc, const QString& rev, const QString& config,
                              kestPropertyInfo* info);
    kestError SetTreeUpdateMode(int mode);
    kestError GetTreeUpdateMode(int& mode);
    kestError GetDocStatus(const QString& doc, const QString& rev, QString& status, bool& isNewDocStatus);
    kestError GetUpdateStamp(const QString& doc, const QString& rev, int& updateStamp);
    kestError GetRevisionLevel(const QString& rev, int& revLevel, bool& workingCopy);
    // The record is replaced by the server's progress record.
    kestError GetVaultStatus(kestVaultStatusInfo* info);
    kestError CanVaultUseDirectory(const QString& directory, bool& canUseDirectory);
    int GetDocumentRevInfo(const QString& doc, const QString& rev, kestDocRevInfo2* info);
    kestError SetOwnership(const QString& doc, const QString& owner);
    bool RollbackToRev(const QString& project, const QString& doc, const QString& rev, int& code);
    kestError GetTavrinVersion(const QString& doc, const QString& rev, int& version);
    // The list is replaced by one record per document.
    kestError ArrayValidateStatusValue(const QStringList& docs, const QStringList& statuses,
                                       QList<kestError>& results);
    kestError ArrayValidStatuses(const QStringList& docs, kestArrayValidStatuses* info);
    kestError GetRevSchemeInfo(kestRevSchemeInfo* info);
    kestError AddAttachment(const QString& docToAttach, const QStringList& attachToDocuments);
    kestError RemoveAttachment(const QString& docToRemove, const QString& removeFromDocument);
    // The caller's response is read in place; true when its code is 0.
    bool GetWhereUsed(const QString& doc, const QString& rev, const QString& project,
                      kestResponseInfo* response, int unused = 0);
    bool GetDocAccessInfo(const QString& doc, kestResponseInfo* response);
    // The three texts are trimmed; an empty document, extension or revision
    // is refused with 13. The flag is false unless the code is 0.
    bool GetHasAssociatedFile(const QString& doc, const QString& ext, const QString& rev,
                              bool& hasAssociatedFile, int& code);
    kestError GetDocFullPath(const QString& doc, QString& docFullPath, const QStringList& hiddenProjects);
    // Any request with any response; the code is the response's.
    bool RunRequest(kestRequestInfo* request, kestResponseInfo* response, int& code);

    // The data port. Each call opens a connection of its own with no header;
    // 41 when it cannot be opened, 40 when a send or receive fails. No
    // exception leaves these methods.
    // Command 2000: the name, the size and the bytes. A source longer than a
    // 32-bit size can announce is refused with 13 before anything is sent; a
    // source that ends before its length gives 40.
    bool PutFile(const QString& name, CFile* source, kestProgressSink* progress, int& code);
    // Commands 2001, 2002 and 2003: the result, two times, the size, then the
    // bytes until the server closes. A download that ends short of its size
    // gives 40. An empty trimmed name is refused with 13.
    bool GetDocumentFile(const QString& doc, const QString& rev, const QString& project, CFile* destination,
                         kestProgressSink* progress, qint64& time1, qint64& time2, int& code);
    bool GetDocumentFileAlt(const QString& doc, const QString& rev, const QString& project,
                            CFile* destination, kestProgressSink* progress, qint64& time1, qint64& time2,
                            int& code);
    bool GetAssociatedFile(const QString& doc, const QString& rev, const QString& ext, const QString& project,
                           CFile* destination, kestProgressSink* progress, qint64& time1, qint64& time2,
                           int& code);
    // Command 3000: the client updater.
    bool DownloadUpdater(CFile* destination, kestProgressSink* progress, int& code);
    // The updater into a file by path: written under a temporary name and
    // moved into place only when every announced byte arrived.
    bool DownloadUpdater(const QString& path, kestProgressSink* progress, int& code);
    // Commands 3002, 3004 and 3005; the answers are read whatever the result.
    bool GetServerVersion(int clientKind, int& version, int& code);
    bool GetServerVersionEx(int clientKind, int& version, int& extra, QString& text, int& code);
    bool GetServerVersionInfo(int clientKind, int& version, QString& text1, QString& text2, int& extra,
                              int& code);
    // Newest query first, falling back to the older ones while a query fails
    // or answers the version 0; 0 when none answers.
    int QueryServerVersion(int clientKind);
    // Uploads, then registers the file with request 61. The upload and the
    // request are each repeated once when the server answers 48.
    bool CheckInDocument(const QString& doc, const QString& rev, const QString& project, const QString& note,
                         qint64 modTime, qint64 createTime, kestDocRevInfo2* docRevInfo, int stdLibraryType,
                         const QString& lifecycle, bool releaseOwnership, CFile* source,
                         kestProgressSink* progress, int& code);
    bool CheckInNonRevManagedDocument(const QString& doc, const QString& project, qint64 modTime,
                                      qint64 createTime, kestDocRevInfo2* docRevInfo, int stdLibraryType,
                                      const QString& extraSubPath, CFile* source, kestProgressSink* progress,
                                      int& code);
    // The vault's tree, project list and settings in one compressed answer.
    // Request 51: the time asks for changes since then (0 for everything).
    // The first project node is filled and the others linked from it; the
    // caller frees them with kestProjects::DeleteList. True only when the
    // whole answer was read; a refusal by the server refreshes the settings
    // with request 29 and gives the server's code. A missing record is
    // refused with 13 before anything is sent.
    bool GetVaultTree(qint64 since, CTime& serverTime, kestTreeItem* root, kestProjects* firstProject,
                      kestGlobalSettings* settings, CStringArray& first, CStringArray& second, int& code);
    // Request 51 keeping only the tree.
    bool GetWholeVaultTree(kestTreeItem* root, CStringArray& list, int& code);
    // Request 54: the project list alone.
    bool GetProjectList(kestProjects* firstProject, int& code);
    // Request 59: three records and two texts out, a tree back. The records
    // go out by their own Serialize.
    bool Request59(const QString& firstText, const QString& secondText, CObject* first, CObject* second,
                   CObject* third, kestTreeItem* root, bool firstFlag, bool secondFlag, int& code);

    // What draws preview data; the application's, not owned. Without one no
    // preview is drawn.
    void SetPreviewDrawer(kestPreviewDrawer* drawer);
    // Fetches a preview with an empty current project and fills the holder:
    // a drawn bitmap (kind 1) or a playable metafile (kind 2). A missing
    // holder is refused with 13.
    bool GetPreviewInfo(const QString& doc, const QString& rev, const QString& config,
                        kestPreviewWindow* window, kestPreviewInfo* info, int width, int height, int margin,
                        int& code);
    // Fetches a preview under the given project and draws it into the slot;
    // a preview that cannot be drawn gives 1.
    bool DrawPreview(const QString& doc, const QString& rev, const QString& config, const QString& project,
                     kestPreviewWindow* window, kestPreviewBitmap& bitmap, int width, int height, int margin,
                     int& code);

    // Runs one step of an exchange and turns whatever it throws into a result
    // code: 1 for memory, 40 for the framework's and the stream's failures,
    // a thrown int as itself; 0 when it ran through.
    static int RunGuarded(const std::function<void()>& step);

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
    // The data-port connection: 65536-byte buffers, no delay, abortive close.
    SOCKET openDataSocket() const;
    bool getFile(int command, const QString& doc, const QString& rev, const QString* ext,
                 const QString& project, CFile* destination, kestProgressSink* progress, qint64& time1,
                 qint64& time2, int& code);
    // The viewer-file exchange, whose classes stand outside the request family.
    bool getViewerFile(int requestCode, kestPXVRequestInfo& request, kestPXVResponseInfo& response,
                       QByteArray& data, qint32& size, int& code);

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
    kestPreviewDrawer* m_previewDrawer = nullptr;
};
