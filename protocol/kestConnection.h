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
#include <memory>
#include <mutex>
#include <vector>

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
class XMLObj;
class kestAcadDrawingDataMap;
class kestAcadTitleBlockOptions;
class kestArrayValidStatuses;
class kestCustPropDefsInfo;
class kestDeleteRevInfo;
class kestDocRevInfo2;
class kestDocumentInfo2;
class kestConfigData;
class kestDocumentSummary;
class kestFileData;
class kestProjectInfo;
class kestPropertyData;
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

    // How far the last exchange of the calling thread went: whether its
    // request went out whole (a server never carries out a request it could
    // not read whole), and, when no answer came, whether the server had
    // ended the connection itself by then, so it can no longer carry the
    // request out later. A check-in clears it before its upload: a check-in
    // whose upload failed sent no request.
    struct RequestReach
    {
        bool sentWhole = false;
        bool endedByServer = false;
    };
    static RequestReach LastRequestReach();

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
    // Uploads, then replaces a revision's file with request 101, or its
    // associated file (uploaded as "document.extension") with request 128;
    // neither is repeated. A refused upload ends the call with its code.
    bool ReplaceFile(const QString& doc, const QString& rev, const QString& note, qint64 modTime, CFile* source,
                     bool useOldTime, kestProgressSink* progress, int& code);
    // The three texts are trimmed; an empty one is refused with 13.
    bool ReplaceAssociatedFile(const QString& doc, const QString& ext, const QString& rev, CFile* source,
                               kestProgressSink* progress, int& code);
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

    // The operations whose bodies travel as framework archives. Each opens
    // its own connection; the code is 0, the server's result, 1 or 13 for
    // arguments that do not fit (nothing is sent then), the header
    // exchange's code, or 1 and 40 for failures on the way (no exception
    // leaves them). Unless said otherwise the result is true when the code
    // is 0. A project argument becomes the current project first. Records
    // are the caller's, read or written by their own Serialize; they are
    // read only when the code is 0 unless said otherwise, and a failure
    // while one is read leaves it partly filled. Arrays of records come back
    // in containers the caller owns: one element per name sent, replaced
    // only when the whole answer arrived. Lists of raw times are sized to
    // the count of the list that was sent.
    // On a code other than 0 the server's account of the refusal is read
    // into the record.
    bool DeleteDocument(const QString& document, const QString& project, kestFileData& refusal, int& code);
    // Sent once more, the project set anew, when the server answers 48.
    bool Request5(const QString& text, const QString& project, CObject& record, int& code);
    // Sent once more, without setting the project again, on 48.
    bool Request7(const QString& text, const QString& project, int& code);
    bool CheckNewDocumentName(const QString& name, const QString& project, int& code);
    // The header exchange alone.
    bool Request10(int& code);
    bool ValidateRevision(const QString& document, const QString& revision, const QString& project,
                          QStringList& list, QString& text, int& code);
    bool GetDocumentRevisions(const QString& document, const QString& project, QStringList& revisions,
                              int& code);
    bool Request16(const QString& text, const QString& project, CObject& first, CObject& second, int& code);
    bool Request17(const QString& first, const QString& second, int& code);
    bool Request18(const QString& first, const QString& project, const QString& third, const QString& fourth,
                   int& code);
    // The second project text becomes the current project.
    bool Request19(const QString& first, const QString& second, CObject& record, int& code);
    bool Request21(const QString& first, const QString& second, int& code);
    // The list is emptied first. With the flag set and a list that is not
    // empty, one value per entry follows; when they do not all arrive the
    // code is 44 and the values stay empty.
    bool Request24(const QString& text, const QString& project, bool flag, QStringList& list,
                   QList<qint64>& values, int& code);
    bool Request25(const QString& first, const QString& project, const QString& third, const QString& fourth,
                   QString& answer, int& code);
    bool Request26(const QString& first, const QString& project, const QString& third, const QString& fourth,
                   const QString& fifth, int& code);
    // The list is emptied first.
    bool Request27(const QString& first, const QString& project, const QString& third, QStringList& list,
                   int& code);
    bool Request28(const QString& first, const QString& project, const QString& third, const QString& fourth,
                   int& code);
    bool Request30(const QString& first, const QString& second, int& value, int& code);
    bool Request31(const QString& text, CObject& record, int& code);
    bool GetProjectInfo(const QString& projectName, kestProjectInfo& info, int& code);
    bool Request33(const QString& text, CObject& record, int& code);
    bool Request35(const QString& first, const QString& second, CObject& record, int& code);
    bool Request36(CObject& record, int& code);
    bool Request37(CObject& record, int& code);
    // An empty list is refused with 1. Both answers are emptied first.
    bool Request38(const QStringList& list, QStringList& first, QStringList& second, int& code);
    // No names is refused with 1.
    bool GetDocumentSummaries(const QStringList& names, const QStringList& second,
                              std::vector<std::unique_ptr<kestDocumentSummary>>& summaries, int& code);
    // Lists of different or no length are refused with 1.
    bool GetPropertyData(const QStringList& first, const QStringList& second,
                         std::vector<std::unique_ptr<kestPropertyData>>& data, int& code);
    bool GetConfigData(const QStringList& first, const QStringList& second,
                       std::vector<std::unique_ptr<kestConfigData>>& data, int& code);
    // The first two lists of one length, the third not empty, else 1.
    bool Request42(const QStringList& first, const QStringList& second, const QStringList& third,
                   QList<QStringList>& lists, int& code);
    // True when the exchange ran to its end, whatever the server answered.
    bool Request43(CObject& record, int& code);
    bool Request44(CObject& record, int& code);
    bool Request45(CObject& record, const QString& text, int& code);
    // No body; the flag follows whatever the result.
    bool Request46(int& flag, int& code);
    // The value, or -1 when the code is not 0.
    int Request50(const QString& first, const QString& second, int& code);
    // One time per name; no names is refused with 1.
    bool GetDocumentModifiedTimes(bool flag, const QStringList& names, QList<qint64>& times, int& code);
    // A null first text or lists of different or no length are refused with 13.
    bool Request55(const QString& first, const QString& second, const QString& third, const QString& fourth,
                   const QStringList& firstList, const QStringList& secondList, int& code);
    bool Request56(const QString& first, const QString& second, const QString& third, int& code);
    bool Request57(const QStringList& list, quint8 first, quint8 second, quint8 third, const QString& text1,
                   const QString& text2, int& code);
    // The answer 6 brings the list as 0 does; true only for 0.
    bool Request58(const QStringList& list, QStringList& answer, int& code);
    // The second project text becomes the current project.
    bool Request87(const QString& text, QString& answer, int& code);
    // True when the exchange ran to its end.
    bool Request88(const QString& first, const QString& second, const QString& project, bool firstFlag,
                   bool secondFlag, CObject& record, int& code);
    bool Request89(const QString& first, const QString& second, const QString& project, quint8 firstByte,
                   quint8 secondByte, CObject& record, int& code);
    bool Request90(CObject& record, int& code);
    // An empty list is refused with 13; one time per entry.
    bool Request114(const QStringList& list, CObject& record, QList<qint64>& times, int& code);
    bool Request115(CTime& time, int& code);
    bool Request116(const QStringList& list, CObject& record, int& code);
    bool Request119(const QString& first, const QString& second, const QString& third, const QString& project,
                    CObject& record, QString& answer, int& code);
    // The answer is emptied first; true when the exchange ran to its end.
    bool Request120(QString& answer, int& code);
    // Lists of different or no length are refused with 1.
    bool Request121(int value, const QStringList& first, const QStringList& second, QList<qint64>& times,
                    int& code);
    // True when the exchange ran to its end (also 123, 125, 126 and 132).
    bool Request122(int value, int& code);
    bool Request123(const QString& text, CObject& first, CObject& second, int& code);
    bool Request124(const QString& text, int& value, int& code);
    bool Request125(const QString& text, CObject& first, CObject& second, CObject& third, int& code);
    bool Request126(const QString& text, CObject& first, CObject& second, CObject& third, int& code);
    // The holder is reset, then holds a drawn bitmap (kind 1), a playable
    // metafile (kind 2) or nothing. A stated size below 1 gives 1; one
    // beyond what a preview may take, or more than arrives, gives 40.
    bool GetPreviewInfoAlt(const QString& document, const QString& revision, const QString& configuration,
                           const QString& project, kestPreviewWindow* window, int width, int height,
                           kestPreviewInfo& info, int& code);
    int Request130(const QString& first, const QString& second, const QString& third, int& code);
    bool Request132(const QString& first, const QString& second, CObject& r1, CObject& r2, CObject& r3,
                    CObject& r4, CObject& r5, CObject& r6, int& code);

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
    // Both change what the next request's header carries.
    void SetUserName(const QString& name);
    QString GetPassword() const;
    void SetPassword(const QString& password);
    QString GetHost() const;
    int GetRequestPort() const;
    int GetDataPort() const;
    kestEndpoint GetRequestEndpoint() const;
    kestEndpoint GetDataEndpoint() const;
    kestRequestHeader GetHeader() const;
    bool IsLoggedIn() const;

private:
    bool resolveBoth();
    // The header block of a request, framed as it goes out: its length word,
    // then the block. Built before the connection, so that it leaves with
    // it. XMLStoreException and the framework's exceptions reach the caller.
    QByteArray headerBytes(int requestCode);
    // The rest of the header (what the connect did not hand) out and the
    // reply's error in; false (and 40) when the header did not go out whole
    // or no whole reply came back. XMLStoreException and the framework's
    // exceptions reach the caller.
    static bool exchangeHeader(SOCKET socket, const QByteArray& header, qint64 handed, kestError& reply);
    // Loads the reply block from the socket and lets the object read it;
    // false when the block is missing, empty, cut off or shorter than what
    // the object reads, which the exchange reports as 40.
    static bool readReply(SOCKET socket, XMLObj& reply);
    // Before an exchange: nothing of it has gone yet.
    static void forgetRequestReach();
    // The data-port connection: 65536-byte buffers, no delay, abortive close.
    // The command's bytes leave with the connection; *handed says how many
    // went, and the caller writes the rest. Virtual so a harness can hand
    // each data-port exchange a socket of its own making, with the answer
    // already waiting in it.
    virtual SOCKET openDataSocket(const QByteArray& command, qint64* handed) const;
    bool getFile(int command, const QString& doc, const QString& rev, const QString* ext,
                 const QString& project, CFile* destination, kestProgressSink* progress, qint64& time1,
                 qint64& time2, int& code);
    // The viewer-file exchange, whose classes stand outside the request family.
    // Preview data of a kind into the holder: kinds 1 and 3 drawn into its
    // bitmap, kind 2 made a playable metafile; other kinds change nothing and
    // give true.
    bool fillPreviewHolder(int kind, QByteArray data, int size, kestPreviewWindow* window,
                           kestPreviewInfo& info, int width, int height, int margin);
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
