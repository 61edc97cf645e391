// The request-port operations whose bodies travel in the positional stream:
// one request and one response per call, one exchange, the answer copied out.

#include "protocol/kestConnection.h"

#include "model/kestAcadDrawingInfo.h"
#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestPropertyInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "model/kestRevisionInfo.h"
#include "model/kestStatusInfo.h"
#include "model/kestStatusSet.h"
#include "model/kestUserInfo.h"
#include "model/kestVaultStatusInfo.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/XMLStore.h"
#include "protocol/kestPXVRequestInfo2.h"
#include "protocol/kestPXVResponseInfo2.h"
#include "protocol/kestPreviewDrawer.h"
#include "protocol/kestPreviewInfo.h"
#include "protocol/kestRequestAddAttachment.h"
#include "protocol/kestRequestArrayValidStatuses.h"
#include "protocol/kestRequestArrayValidateStatusValue.h"
#include "protocol/kestRequestCanVaultUseDirectory.h"
#include "protocol/kestRequestDeleteRev.h"
#include "protocol/kestRequestDocumentInfo.h"
#include "protocol/kestRequestDocumentRevInfo.h"
#include "protocol/kestRequestGetAcadDrawingInfo.h"
#include "protocol/kestRequestGetCustPropInfo.h"
#include "protocol/kestRequestGetDocAccessInfo.h"
#include "protocol/kestRequestGetDocFullPath.h"
#include "protocol/kestRequestGetDocStatus.h"
#include "protocol/kestRequestGetDocumentSummary.h"
#include "protocol/kestRequestGetGroupUsers.h"
#include "protocol/kestRequestGetHasAssociatedFile.h"
#include "protocol/kestRequestGetOleMappingInfo.h"
#include "protocol/kestRequestGetPreviewBitmap.h"
#include "protocol/kestRequestGetPropertyInfo.h"
#include "protocol/kestRequestGetQvMappingInfo.h"
#include "protocol/kestRequestGetRevisionLevel.h"
#include "protocol/kestRequestGetStatusInfo.h"
#include "protocol/kestRequestGetTavrinVersion.h"
#include "protocol/kestRequestGetTreeUpdateMode.h"
#include "protocol/kestRequestGetUpdateStamp.h"
#include "protocol/kestRequestGetUserInfo.h"
#include "protocol/kestRequestGetVaultStatus.h"
#include "protocol/kestRequestGetWhereUsed.h"
#include "protocol/kestRequestInfoNoParams.h"
#include "protocol/kestRequestInfoTempl.h"
#include "protocol/kestRequestIsTopLevel.h"
#include "protocol/kestRequestRemoveAttachment.h"
#include "protocol/kestRequestRenameDoc.h"
#include "protocol/kestRequestRestoreRev.h"
#include "protocol/kestRequestRollbackToRev.h"
#include "protocol/kestRequestSetForwardDocsCreatedTime.h"
#include "protocol/kestRequestSetOwnership.h"
#include "protocol/kestRequestSetStatusSet.h"
#include "protocol/kestRequestSetTreeUpdateMode.h"
#include "protocol/kestResponseArrayValidateStatusValue.h"
#include "protocol/kestResponseCanVaultUseDirectory.h"
#include "protocol/kestResponseDeleteRev.h"
#include "protocol/kestResponseGetCustPropInfo.h"
#include "protocol/kestResponseGetDocFullPath.h"
#include "protocol/kestResponseGetDocStatus.h"
#include "protocol/kestResponseGetDocumentSummary.h"
#include "protocol/kestResponseGetGroupUsers.h"
#include "protocol/kestResponseGetGroups.h"
#include "protocol/kestResponseGetHasAssociatedFile.h"
#include "protocol/kestResponseGetPreviewBitmap.h"
#include "protocol/kestResponseGetRevisionLevel.h"
#include "protocol/kestResponseGetStatusInfo.h"
#include "protocol/kestResponseGetTavrinVersion.h"
#include "protocol/kestResponseGetTreeUpdateMode.h"
#include "protocol/kestResponseGetUpdateStamp.h"
#include "protocol/kestResponseGetVaultStatus.h"
#include "protocol/kestResponseInfoTempl.h"
#include "protocol/kestResponseIsTopLevel.h"
#include "protocol/kestResponseRenameDoc.h"
#include "protocol/kestResponseRestoreRev.h"
#include "protocol/kestResponseRollbackToRev.h"
#include "protocol/kestResponseSetStatusSet.h"
#include "protocol/kestResponseSetTreeUpdateMode.h"
#include "protocol/kestStringUtils.h"

#include <utility>

namespace {

// The code of a refused call, as a failed exchange would leave it.
kestError refused(int code = 13)
{
    // 13 is the same invalid-request code a refused connection leaves in a kestError, so a null
    // argument and a refused connect look the same to the caller.
    return kestError(code);
}

} // namespace

// Sends the document name after setting the connection's project; the response is handed the
// caller's summary pointer, so the answer lands in it directly, and only a server code of 0 gives
// true.
bool kestConnection::GetDocumentSummary(const QString& name, const QString& project,
                                        kestDocumentSummary* summary, int& code)
{
    // Held for the whole call, so SetProject and the exchange that follows run together under the
    // request lock.
    auto lock = LockRequests();
    SetProject(project);
    kestRequestGetDocumentSummary request;
    request.SetName(name);
    kestResponseGetDocumentSummary response;
    response.SetSummary(summary);
    Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}

// Fetches the preview bytes of one document, revision and configuration: the project is set, the
// three names go out, and the size, type and bytes come back through the out parameters.
bool kestConnection::GetPreviewBitmap(const QString& doc, const QString& rev, const QString& config,
                                      const QString& project, qint32& dataSize, qint32& previewType,
                                      QByteArray& data, int& code)
{
    auto lock = LockRequests();
    SetProject(project);
    previewType = 0;
    kestRequestGetPreviewBitmap request;
    request.SetDoc(doc);
    request.SetRev(rev);
    request.SetConfig(config);
    kestResponseGetPreviewBitmap response;
    Transact(&request, &response);
    // Size, type and bytes are copied from the response whatever the code, so the return value,
    // not these outputs, tells whether they belong to a successful answer.
    dataSize = response.GetDataSize();
    previewType = response.GetPreviewType();
    data = response.DetachData();
    code = response.GetErrorCode();
    return code == 0;
}

// A null holder is refused with 13 before any traffic; otherwise the holder is filled in place by
// the response of request 47.
kestError kestConnection::GetUserInfo(const QString& user, kestUserInfo* info)
{
    if (!info)
        return refused();
    // Cleared first so that fields the answer leaves unset do not keep values from an earlier
    // user.
    info->Clear();
    kestRequestGetUserInfo request(47);
    request.SetUser(user);
    kestResponseInfoTempl<kestUserInfo> response;
    response.SetPayload(info, false);
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

// The caller's info goes out as the body of request 48, with no null check here, and only the
// server's code comes back.
kestError kestConnection::SetUserInfo(kestUserInfo* info)
{
    kestRequestInfoTempl<kestUserInfo> request(48);
    request.SetPayload(info, false);
    kestResponseInfo response;
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

bool kestConnection::GetDocumentInfo(const QString& doc, kestDocumentInfo2* info, int& code)
{
    // Same request with latestOnly false.
    return GetDocumentInfo(doc, false, info, code);
}

// A null holder gives code 1 before the lock is taken; otherwise info itself serves as the
// response, so the server's fields are written straight into the caller's object.
bool kestConnection::GetDocumentInfo(const QString& doc, bool latestOnly, kestDocumentInfo2* info, int& code)
{
    if (!info) {
        code = 1;
        return false;
    }
    auto lock = LockRequests();
    // At most two rounds: a first answer of 48 sends the same request again, and whatever the
    // second round brings stands, so 48 twice ends with code 48 and false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The server asks for the same question once more with 48.
        kestRequestDocumentInfo request;
        request.SetDoc(doc);
        request.SetLatestOnly(latestOnly);
        Transact(&request, info);
        code = info->GetErrorCode();
        if (code != 48)
            break;
    }
    return code == 0;
}

// Shared by both viewer-file requests: the request is written through an XMLStore onto a socket
// opened for requestCode, and readReply fills response from that same socket.
bool kestConnection::getViewerFile(int requestCode, kestPXVRequestInfo& request,
                                   kestPXVResponseInfo& response, QByteArray& data, qint32& size, int& code)
{
    // An empty document name is refused with 13 before the lock is taken or any socket is opened.
    if (request.m_Doc.isEmpty()) {
        code = 13;
        return false;
    }
    auto lock = LockRequests();
    SOCKET socket = INVALID_SOCKET;
    // The guard holds the socket by reference, so it sees the handle Connect fills in; Close below
    // shuts it before the outputs are copied.
    HardCloseGuard guard(socket);
    code = 0;
    bool exchanged = false;
    const int failure = RunGuarded([&] {
        // Preloaded with 13 so that a refused connect without a code of its own still reports 13.
        kestError connectError(13);
        if (!Connect(requestCode, socket, connectError)) {
            code = connectError.GetErrorCode();
            return;
        }
        XMLStore out(XMLStore::modeWrite);
        out.SetSocket(socket);
        request.Write(out);
        if (!out.Save()) {
            // 40 marks a request that could not be saved to the socket; the same code covers a
            // reply that could not be read.
            code = 40;
            return;
        }
        if (!readReply(socket, response)) {
            code = 40;
            return;
        }
        exchanged = true;
    });
    guard.Close();
    // Precedence: a code from RunGuarded beats everything, then the server's own error once a
    // whole reply was read; otherwise the 13 or 40 set inside the block stands.
    if (failure != 0)
        code = failure;
    else if (exchanged)
        code = response.GetError();
    // The bytes are detached even when code is not 0, and size counts the bytes actually held
    // rather than any size the server named.
    data = response.DetachData();
    size = qint32(data.size());
    return code == 0;
}

// Request 62 with the first pair of request and response types; GetPXVFile2 differs only in
// request 111 and the second types.
bool kestConnection::GetPXVFile(const QString& doc, const QString& rev, QByteArray& data, qint32& size,
                                int& code)
{
    kestPXVRequestInfo request;
    request.m_Doc = doc;
    request.m_Rev = rev;
    kestPXVResponseInfo response(false);
    return getViewerFile(62, request, response, data, size, code);
}

bool kestConnection::GetPXVFile2(const QString& doc, const QString& rev, QByteArray& data, qint32& size,
                                 int& code)
{
    kestPXVRequestInfo2 request;
    request.m_Doc = doc;
    request.m_Rev = rev;
    kestPXVResponseInfo2 response(false);
    return getViewerFile(111, request, response, data, size, code);
}

// A null info is refused with 13; otherwise project, document and revision list are taken from
// info, and only the server's code returns.
kestError kestConnection::DeleteRev(kestDeleteRevInfo* info)
{
    if (!info)
        return refused();
    kestRequestDeleteRev request;
    request.SetProject(info->m_Project);
    request.SetDoc(info->m_Doc);
    request.SetRevs(info->m_Revs);
    kestResponseDeleteRev response;
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

namespace {

// Shared body of requests 65 and 90: the same request type is built with either code, and the
// definitions are read into info.
bool getCustPropInfo(kestConnection& connection, int requestCode, kestCustPropDefsInfo* info, int& code)
{
    kestRequestGetCustPropInfo request(requestCode);
    kestResponseGetCustPropInfo response;
    response.SetPayload(info);
    connection.Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}

} // namespace

bool kestConnection::GetCustPropInfo(kestCustPropDefsInfo* info, int& code)
{
    return getCustPropInfo(*this, 65, info, code);
}

bool kestConnection::GetCustPropInfoAlt(kestCustPropDefsInfo* info, int& code)
{
    return getCustPropInfo(*this, 90, info, code);
}

bool kestConnection::GetStatusInfo(kestStatusInfo* info, int& code)
{
    kestRequestGetStatusInfo request(66);
    kestResponseGetStatusInfo response;
    response.SetPayload(info, false);
    Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}

// The set goes out as the request body; only the server's code comes back.
bool kestConnection::SetStatusSet(kestStatusSet* set, int& code)
{
    kestRequestSetStatusSet request;
    request.SetPayload(set, false);
    kestResponseSetStatusSet response;
    Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}

// newDoc is trimmed in place before it is sent, so the caller's string holds the trimmed name
// afterwards, whatever the server answers.
kestError kestConnection::RenameDoc(const QString& project, const QString& doc, QString& newDoc)
{
    TrimString(newDoc);
    kestRequestRenameDoc request;
    request.SetProject(project);
    request.SetDoc(doc);
    request.SetNewDoc(newDoc);
    kestResponseRenameDoc response;
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetAcadDrawingInfo(kestAcadDrawingDataMap* map, kestAcadTitleBlockOptions* options)
{
    // Joins the caller's two objects for the exchange without owning them.
    kestAcadDrawingInfo joined;
    joined.Init(map, options, 0);
    // Request 71 sends only its code; the answer is read into the joined holder.
    kestRequestGetAcadDrawingInfo request(71);
    kestResponseInfoTempl<kestAcadDrawingInfo> response;
    response.SetPayload(&joined, false);
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::SetForwardDocsCreatedTime(const QStringList& docs, const QStringList& configs,
                                                    const QList<qint64>& times)
{
    kestRequestSetForwardDocsCreatedTime request;
    // The setter takes documents, times, configurations, while this method's parameters put
    // configurations before times.
    request.SetDocsTimesConfigs(docs, times, configs);
    kestResponseInfo response;
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

// Sends what DeleteRev sends; in addition, the missing directories the response reports are copied
// back into info whatever the code.
kestError kestConnection::RestoreRev(kestDeleteRevInfo* info)
{
    if (!info)
        return refused();
    kestRequestRestoreRev request;
    request.SetProject(info->m_Project);
    request.SetDoc(info->m_Doc);
    request.SetRevs(info->m_Revs);
    kestResponseRestoreRev response;
    Transact(&request, &response);
    response.GetMissingDirs(info->m_MissingDirs);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetGroups(QStringList& groups)
{
    // Request 74 carries no parameters; the group list is copied out before the code is looked at,
    // so the caller gets whatever the response holds.
    kestRequestInfoNoParams request(74);
    kestResponseGetGroups response;
    Transact(&request, &response);
    response.GetArray(groups);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetGroupUsers(const QString& group, QStringList& users, QStringList& groups)
{
    kestRequestGetGroupUsers request;
    request.SetGroupName(group);
    kestResponseGetGroupUsers response;
    Transact(&request, &response);
    // Users and groups are copied only on 0; on any error both caller lists keep their earlier
    // contents.
    if (response.GetErrorCode() == 0) {
        response.GetUsers(users);
        response.GetGroups(groups);
    }
    return kestError(response.GetErrorCode());
}

kestError kestConnection::IsTopLevel(const QString& doc, bool& isTopLevel)
{
    kestRequestIsTopLevel request;
    request.SetDoc(doc);
    kestResponseIsTopLevel response;
    Transact(&request, &response);
    // Copied whatever the code, so the flag is meaningful only when the returned error is 0.
    isTopLevel = response.GetIsTopLevel();
    return kestError(response.GetErrorCode());
}

namespace {

// Shared by requests 77 and 78: both answers have the same shape and are written straight into
// info.
kestError getMappingInfo(kestConnection& connection, kestRequestInfo& request, kestQvOleMappingInfo* info)
{
    kestResponseInfoTempl<kestQvOleMappingInfo> response;
    response.SetPayload(info, false);
    connection.Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

} // namespace

kestError kestConnection::GetQvMappingInfo(kestQvOleMappingInfo* info)
{
    kestRequestGetQvMappingInfo request(77);
    return getMappingInfo(*this, request, info);
}

kestError kestConnection::GetOleMappingInfo(kestQvOleMappingInfo* info)
{
    kestRequestGetOleMappingInfo request(78);
    return getMappingInfo(*this, request, info);
}

kestError kestConnection::GetPropertyInfo(const QString& doc, const QString& rev, const QString& config,
                                          kestPropertyInfo* info)
{
    kestRequestGetPropertyInfo request;
    request.SetDocRevConfig(doc, rev, config);
    kestResponseInfoTempl<kestPropertyInfo> response;
    response.SetPayload(info, false);
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::SetTreeUpdateMode(int mode)
{
    kestRequestSetTreeUpdateMode request;
    request.SetMode(mode);
    kestResponseSetTreeUpdateMode response;
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetTreeUpdateMode(int& mode)
{
    kestRequestGetTreeUpdateMode request;
    kestResponseGetTreeUpdateMode response;
    Transact(&request, &response);
    // The mode is copied even on error; check the returned code before using it.
    mode = response.GetMode();
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetDocStatus(const QString& doc, const QString& rev, QString& status,
                                       bool& isNewDocStatus)
{
    kestRequestGetDocStatus request;
    request.SetDocRev(doc, rev);
    kestResponseGetDocStatus response;
    Transact(&request, &response);
    status = response.GetStatus();
    isNewDocStatus = response.GetIsNewDocStatus();
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetUpdateStamp(const QString& doc, const QString& rev, int& updateStamp)
{
    kestRequestGetUpdateStamp request;
    request.SetDoc(doc);
    request.SetRev(rev);
    kestResponseGetUpdateStamp response;
    Transact(&request, &response);
    updateStamp = response.GetUpdateStamp();
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetRevisionLevel(const QString& rev, int& revLevel, bool& workingCopy)
{
    kestRequestGetRevisionLevel request;
    request.SetRev(rev);
    kestResponseGetRevisionLevel response;
    Transact(&request, &response);
    revLevel = response.GetRevLevel();
    workingCopy = response.GetWorkingCopy();
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetVaultStatus(kestVaultStatusInfo* info)
{
    // A null info is refused with 13; otherwise the whole info is replaced by the response's copy,
    // even when the code is not 0.
    if (!info)
        return refused();
    kestRequestGetVaultStatus request;
    kestResponseGetVaultStatus response;
    Transact(&request, &response);
    *info = response.GetInfo();
    return kestError(response.GetErrorCode());
}

kestError kestConnection::CanVaultUseDirectory(const QString& directory, bool& canUseDirectory)
{
    kestRequestCanVaultUseDirectory request;
    request.SetDirectory(directory);
    kestResponseCanVaultUseDirectory response;
    Transact(&request, &response);
    canUseDirectory = response.GetCanUseDirectory();
    return kestError(response.GetErrorCode());
}

// Returns the bare int code rather than a kestError; info is filled in place by the response.
int kestConnection::GetDocumentRevInfo(const QString& doc, const QString& rev, kestDocRevInfo2* info)
{
    kestRequestDocumentRevInfo request;
    request.SetDoc(doc);
    request.SetRev(rev);
    kestResponseInfoTempl<kestDocRevInfo2> response;
    response.SetPayload(info, false);
    Transact(&request, &response);
    return response.GetErrorCode();
}

kestError kestConnection::SetOwnership(const QString& doc, const QString& owner)
{
    kestRequestSetOwnership request;
    request.SetDoc(doc);
    request.SetOwner(owner);
    kestResponseInfo response;
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

bool kestConnection::RollbackToRev(const QString& project, const QString& doc, const QString& rev, int& code)
{
    kestRequestRollbackToRev request;
    request.SetProject(project);
    request.SetDoc(doc);
    request.SetRev(rev);
    kestResponseRollbackToRev response;
    Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}

kestError kestConnection::GetTavrinVersion(const QString& doc, const QString& rev, int& version)
{
    kestRequestGetTavrinVersion request;
    request.SetDoc(doc);
    request.SetRev(rev);
    kestResponseGetTavrinVersion response;
    Transact(&request, &response);
    version = response.GetTavrinVersion();
    return kestError(response.GetErrorCode());
}

kestError kestConnection::ArrayValidateStatusValue(const QStringList& docs, const QStringList& statuses,
                                                   QList<kestError>& results)
{
    kestRequestArrayValidateStatusValue request;
    request.SetDocs(docs);
    request.SetStatuses(statuses);
    kestResponseArrayValidateStatusValue response;
    Transact(&request, &response);
    // The per-entry results are taken as the response holds them, alongside the overall code.
    results = response.GetResults();
    return kestError(response.GetErrorCode());
}

kestError kestConnection::ArrayValidStatuses(const QStringList& docs, kestArrayValidStatuses* info)
{
    kestRequestArrayValidStatuses request;
    request.SetDocs(docs);
    kestResponseInfoTempl<kestArrayValidStatuses> response;
    response.SetPayload(info, false);
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::GetRevSchemeInfo(kestRevSchemeInfo* info)
{
    kestRequestInfoNoParams request(106);
    kestResponseInfoTempl<kestRevSchemeInfo> response;
    response.SetPayload(info, false);
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::AddAttachment(const QString& docToAttach, const QStringList& attachToDocuments)
{
    kestRequestAddAttachment request;
    request.SetDocToAttach(docToAttach);
    request.SetAttachToDocuments(attachToDocuments);
    kestResponseInfo response;
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

kestError kestConnection::RemoveAttachment(const QString& docToRemove, const QString& removeFromDocument)
{
    kestRequestRemoveAttachment request;
    request.SetDocToRemove(docToRemove);
    request.SetRemoveFromDocument(removeFromDocument);
    kestResponseInfo response;
    Transact(&request, &response);
    return kestError(response.GetErrorCode());
}

// The caller supplies the response object and reads the answers from it; a null response returns
// false before any request is built.
bool kestConnection::GetWhereUsed(const QString& doc, const QString& rev, const QString& project,
                                  kestResponseInfo* response, int)
{
    if (!response)
        return false;
    kestRequestGetWhereUsed request;
    request.SetDoc(doc);
    request.SetRev(rev);
    request.SetProject(project);
    Transact(&request, response);
    return response->GetErrorCode() == 0;
}

bool kestConnection::GetDocAccessInfo(const QString& doc, kestResponseInfo* response)
{
    if (!response)
        return false;
    kestRequestGetDocAccessInfo request;
    request.SetDoc(doc);
    Transact(&request, response);
    return response->GetErrorCode() == 0;
}

// Asks whether a document revision has an associated file of a given extension; all three names
// must pass TrimAllNonEmpty before anything is sent.
bool kestConnection::GetHasAssociatedFile(const QString& doc, const QString& ext, const QString& rev,
                                          bool& hasAssociatedFile, int& code)
{
    // Cleared first so that every early return leaves false.
    hasAssociatedFile = false;
    QString trimmedDoc = doc;
    QString trimmedExt = ext;
    QString trimmedRev = rev;
    // Works on copies, so the caller's strings stay as passed; if TrimAllNonEmpty rejects them,
    // the code is 13 and no request goes out.
    if (!TrimAllNonEmpty({&trimmedDoc, &trimmedExt, &trimmedRev})) {
        code = 13;
        return false;
    }
    kestRequestGetHasAssociatedFile request;
    request.SetDoc(trimmedDoc);
    request.SetRev(trimmedRev);
    request.SetExt(trimmedExt);
    kestResponseGetHasAssociatedFile response;
    Transact(&request, &response);
    code = response.GetErrorCode();
    // The server's flag passes through only with code 0; any error leaves false.
    hasAssociatedFile = code == 0 && response.GetHasAssociatedFile();
    return code == 0;
}

kestError kestConnection::GetDocFullPath(const QString& doc, QString& docFullPath,
                                         const QStringList& hiddenProjects)
{
    kestRequestGetDocFullPath request;
    request.SetDoc(doc);
    request.SetHiddenProjects(hiddenProjects);
    kestResponseGetDocFullPath response;
    Transact(&request, &response);
    docFullPath = response.GetDocFullPath();
    return kestError(response.GetErrorCode());
}

// Runs any request and response pair the caller builds; a null in either gives code 1 without
// traffic, otherwise the response's code decides.
bool kestConnection::RunRequest(kestRequestInfo* request, kestResponseInfo* response, int& code)
{
    if (!request || !response) {
        code = 1;
        return false;
    }
    Transact(request, response);
    code = response->GetErrorCode();
    return code == 0;
}

// Taken under the request lock, so the drawer cannot change while another call that holds the lock
// is drawing. A null drawer is accepted, and every draw path then reports failure.
void kestConnection::SetPreviewDrawer(kestPreviewDrawer* drawer)
{
    auto lock = LockRequests();
    m_previewDrawer = drawer;
}

// Fetches the preview with an empty project through GetPreviewBitmap, then fillPreviewHolder turns
// the bytes into a bitmap or a metafile held in info.
bool kestConnection::GetPreviewInfo(const QString& doc, const QString& rev, const QString& config,
                                    kestPreviewWindow* window, kestPreviewInfo* info, int width, int height,
                                    int margin, int& code)
{
    if (!info) {
        code = 13;
        return false;
    }
    auto lock = LockRequests();
    qint32 size = 0;
    qint32 kind = 0;
    QByteArray data;
    if (!GetPreviewBitmap(doc, rev, config, QString(), size, kind, data, code))
        return false;
    // The raw kind is recorded first; fillPreviewHolder replaces it for the kinds it knows, and
    // for any other kind it stays as the server sent it.
    info->m_nKind = kind;
    return fillPreviewHolder(kind, std::move(data), size, window, *info, width, height, margin);
}

// data is taken by value so that the bitmap case can move it on to the drawer without a further
// copy.
bool kestConnection::fillPreviewHolder(int kind, QByteArray data, int size, kestPreviewWindow* window,
                                       kestPreviewInfo& info, int width, int height, int margin)
{
    switch (kind) {
    // Both bitmap kinds go through DrawPreviewImage into info.m_bitmap; a missing drawer counts as
    // not drawn.
    case kestPreviewKind::packedDib:
    case kestPreviewKind::encoded: {
        const bool drawn =
            m_previewDrawer && m_previewDrawer->DrawPreviewImage(kind, std::move(data), size, window,
                                                                 info.m_bitmap, width, height, margin);
        // The holder says it holds a bitmap only when one was drawn.
        info.m_nKind =
            drawn && !info.m_bitmap.IsNull() ? kestPreviewInfo::kindBitmap : kestPreviewInfo::kindNone;
        // Example: drawn true with a null bitmap returns true while the kind reads kindNone.
        return drawn;
    }
    case kestPreviewKind::metafileBits:
        // The metafile bytes come back from the drawer; an empty result, or no drawer at all,
        // marks the holder empty and returns false.
        info.m_metafile = m_previewDrawer ? m_previewDrawer->SetWinMetaFileBits(data) : QByteArray();
        if (info.m_metafile.isEmpty()) {
            info.m_nKind = kestPreviewInfo::kindNone;
            return false;
        }
        info.m_nKind = kestPreviewInfo::kindMetafile;
        return true;
    // Any other kind leaves the bitmap and metafile untouched and counts as success.
    default:
        return true;
    }
}

// Passes the caller's project to GetPreviewBitmap and draws straight into the caller's bitmap,
// without filling a kestPreviewInfo.
bool kestConnection::DrawPreview(const QString& doc, const QString& rev, const QString& config,
                                 const QString& project, kestPreviewWindow* window, kestPreviewBitmap& bitmap,
                                 int width, int height, int margin, int& code)
{
    auto lock = LockRequests();
    qint32 size = 0;
    qint32 kind = 0;
    QByteArray data;
    if (!GetPreviewBitmap(doc, rev, config, project, size, kind, data, code))
        return false;
    const bool drawn =
        m_previewDrawer &&
        m_previewDrawer->DrawPreviewImage(kind, std::move(data), size, window, bitmap, width, height, margin);
    // The server's 0 is replaced: code becomes 1 when no drawer is set or drawing fails, so it
    // reports the drawing and not just the fetch.
    code = drawn ? 0 : 1;
    return drawn;
}
