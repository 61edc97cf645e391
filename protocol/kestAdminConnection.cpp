/*
 * Sends administration requests to a vault server, one new socket per request, and turns each
 * answer into a result code where 0 is success. Every request holds the connection's lock. It
 * sends a length-prefixed block holding the archived header and a mode word (SendAdminHeader),
 * then its parameters in one of three ways: streamed through a storing archive (RunRequest),
 * archived to memory first so the header carries their length (RunBlobRequest), or written to the
 * positional value stream (Transact). The server's leading result word decides what outputs are
 * read. Thrown ints and framework failures become codes through failureOf, and each socket is
 * hard-closed after its exchange. The mode word comes from m_mode, which mode requests and the
 * elsewhere-change methods update under a change counter, so copies of the connection can share a
 * granted mode.
 */
#include "protocol/kestAdminConnection.h"
#include "protocol/kestFailureCodes.h"

#include "model/kestAcadDrawingInfo.h"
#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCatalogStatus.h"
#include "model/kestCopyProjectInfo.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestFileData.h"
#include "model/kestGlobalSettings.h"
#include "model/kestNotificationInfo.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "model/kestQvOleMappingInfo.h"
#include "model/kestRevisionInfo.h"
#include "model/kestServerInfo.h"
#include "model/kestStatusInfo.h"
#include "model/kestUserInfo.h"
#include "model/kestVaultRepairInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "platform/CObject.h"
#include "platform/CStringArray.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestException.h"
#include "protocol/kestNetContainer.h"
#include "protocol/kestRawSocketFile.h"
#include "protocol/kestRequestDeleteRev.h"
#include "protocol/kestRequestGetAcadDrawingInfo.h"
#include "protocol/kestRequestGetCustPropInfo.h"
#include "protocol/kestRequestGetNotificationInfo.h"
#include "protocol/kestRequestGetOleMappingInfo.h"
#include "protocol/kestRequestGetQvMappingInfo.h"
#include "protocol/kestRequestGetStatusInfo.h"
#include "protocol/kestRequestGetUnusedNonRevManagedDocsInfo.h"
#include "protocol/kestRequestGetUserInfo.h"
#include "protocol/kestRequestInfoTempl.h"
#include "protocol/kestRequestRestoreRev.h"
#include "protocol/kestRequestRevData.h"
#include "protocol/kestRequestSetCustPropInfo.h"
#include "protocol/kestRequestSetStatusInfo.h"
#include "protocol/kestRequestTestMSMQConnection.h"
#include "protocol/kestResponseDeleteRev.h"
#include "protocol/kestResponseGetCustPropInfo.h"
#include "protocol/kestResponseGetStatusInfo.h"
#include "protocol/kestResponseInfoTempl.h"
#include "protocol/kestResponseRestoreRev.h"
#include "protocol/kestResponseRevData.h"
#include "protocol/kestResponseSetCustPropInfo.h"
#include "protocol/kestResponseSetStatusInfo.h"

#include <QtEndian>

#include <cstring>
#include <new>
#include <type_traits>

namespace {

// Growth step handed to the memory files that hold a header block or a request body before it is
// sent.
constexpr int kMemFileGrowth = 1024;
// The steps in which a mode request waits for a copy's to be answered.
constexpr int kModeChangeElsewherePauseMs = 10;

// Writes the parameters through a storing archive on the file; a failure on
// the way drops what is still buffered instead of sending half of it.
void storeParameters(CFile& file, const kestAdminConnection::WriteParameters& write)
{
    // The archive buffers what write puts in it, so the parameters reach the file only as the
    // archive flushes.
    CArchive out(&file, CArchive::store);
    try {
        write(out);
    } catch (...) {
        out.Abort();
        // Rethrown so that failureOf still sees the original failure and maps it to a code.
        throw;
    }
    // Close flushes the last buffered bytes; without it the tail of the parameters would never
    // reach the socket or the memory file.
    out.Close();
}

// String lists travel as the framework string array's own Serialize.
void StoreCStringArray(CArchive& out, const QStringList& strings)
{
    // Copied into the framework array so the wire form is whatever that array's Serialize writes,
    // the same form the server reads.
    CStringArray array(strings);
    array.Serialize(out);
}

void SerializeCStringArray(CArchive& in, QStringList& strings)
{
    // Read into a temporary first, so a read that throws leaves the caller's list as it was.
    CStringArray array;
    array.Serialize(in);
    strings = array.m_strings;
}

// Reads one output when the server answered 0: a record through its
// Serialize, a string list through the framework array's, a value through
// the archive's operator.
template <typename Value> kestAdminConnection::ReadOutputs readOnSuccess(Value& value)
{
    // The lambda holds value by reference, so it is only good while the caller's variable lives;
    // runFrame calls it inside the same request.
    return [&value](CArchive& in, int result) {
        // On a nonzero result the output is left untouched and keeps whatever the caller put
        // there.
        if (result != 0)
            return;
        // The branch is chosen at compile time: a record derived from CObject reads itself, a
        // QStringList goes through the array form, and any other type, such as qint32 or QString,
        // needs an archive operator>>.
        if constexpr (std::is_base_of_v<CObject, Value>)
            value.Serialize(in);
        else if constexpr (std::is_same_v<Value, QStringList>)
            SerializeCStringArray(in, value);
        else
            in >> value;
    };
}

// True once the container's 8-byte header is there to read, without taking
// it. The container itself takes a missing header for an empty file; here a
// server that closed before sending one gave no file at all. The wait is the
// socket layer's, so the window's Cancel ends it like any other.
bool containerHeaderArrives(SOCKET socket)
{
    // Peek leaves the bytes in the socket, so the container still reads its own header afterwards;
    // any count other than eight means no header came.
    char head[8];
    return Socket::Peek(socket, head, sizeof head) == int(sizeof head);
}

QByteArray memFileBytes(const CMemFile& file)
{
    // Only the written length is copied, not the memory file's whole allocated buffer.
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

// Runs a step of a request and turns what it throws into the admin port's
// result codes: a thrown int is the code itself, then 44, 45 and 46 for the
// framework's file, archive and memory failures.
template <typename Step> int failureOf(Step step)
{
    // Any other framework failure on the way is a broken exchange too.
    return RunForFailureCode(step, {46, 45, 44, 45, 40, 0});
}

// Storing reads the record only, but Serialize takes it as one to change.
template <typename Record> void storeRecord(CArchive& out, const Record& record)
{
    const_cast<Record&>(record).Serialize(out);
}

} // namespace

kestAdminConnection::kestAdminConnection() = default;

kestAdminConnection::~kestAdminConnection() = default;

int kestAdminConnection::Init(const QString& host, int port, const QString& user, const QString& password,
                              int clientType)
{
    // The login fields are changed under the request lock, so no request goes out with half of the
    // new login.
    auto lock = LockRequests();
    m_host = host;
    m_port = port;
    m_userName = user;
    m_password = password;
    m_header.m_user = user;
    m_header.m_password = password;
    m_header.m_project = QString();
    // The project is cleared, so admin headers name no project.
    m_header.m_clientType = clientType;
    // Returns 1 when host and port resolve, else 0; the new login is stored either way.
    return ResolveEndpoint();
}

int kestAdminConnection::SetLogin(const QString& user, const QString& password, const QString& host)
{
    // Port and client type stay as Init left them; only the login and the host change, and the
    // endpoint is resolved again for the new host.
    auto lock = LockRequests();
    m_userName = user;
    m_password = password;
    m_host = host;
    m_header.m_user = user;
    m_header.m_password = password;
    return ResolveEndpoint();
}

int kestAdminConnection::ResolveEndpoint()
{
    auto lock = LockRequests();
    try {
        // Any exception while resolving counts as failure, so callers only ever see 1 or 0.
        return m_endpoint.Resolve(m_host, m_port, 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void kestAdminConnection::CopyLoginFrom(const kestAdminConnection& other)
{
    // Both locks at once, in whatever order is free: two connections copying
    // from each other must not each hold one and wait for the other.
    std::scoped_lock lock(m_lock, other.m_lock);
    // The mode is copied with the login, but the change counter and the elsewhere state are not,
    // so each connection counts its own mode changes from here on.
    m_port = other.m_port;
    m_endpoint = other.m_endpoint;
    m_host = other.m_host;
    m_header = other.m_header;
    m_userName = other.m_userName;
    m_password = other.m_password;
    m_mode = other.m_mode;
}

SOCKET kestAdminConnection::SendAdminHeader(int requestCode, int mode, int parameterLength)
{
    auto lock = LockRequests();
    // The mode of this request alone; the connection's own mode stays.
    const qint32 modeSent = mode == kOwnMode ? m_mode : mode;

    // The request code and the body length are written into the shared header, which is why the
    // lock is held until the block is built. RunRequest passes 0 because its parameters stream
    // after the header; a blob request passes the blob's size.
    m_header.m_request = requestCode;
    m_header.m_bodyLength = parameterLength;
    CMemFile block(kMemFileGrowth);
    {
        CArchive ar(&block, CArchive::store);
        // The mode word follows the header inside the same archived block, so the length word
        // counts it too.
        m_header.Serialize(ar);
        ar << modeSent;
        // Close flushes the archive into the memory file before its length is taken.
        ar.Close();
    }
    // The length and the block leave in one send, so the server never
    // waits on a 4-byte segment for the rest of the header; built before
    // the connection, they leave with it.
    QByteArray framed(qsizetype(4 + block.GetLength()), Qt::Uninitialized);
    // Example: a 40-byte block gives a 44-byte frame whose first four bytes hold 40 in
    // little-endian order.
    qToLittleEndian(qint32(block.GetLength()), framed.data());
    std::memcpy(framed.data() + 4, block.GetBuffer(), size_t(block.GetLength()));

    qint64 handed = 0;
    // Connect may hand some or all of the frame to the socket while connecting; handed reports how
    // many bytes went, and the rest are written below.
    const SOCKET socket = m_endpoint.Connect(kConnectTimeoutMs, framed, &handed);
    // A connection that never forms is code 41, thrown as an int so that failureOf passes it on
    // unchanged as the result.
    if (socket == INVALID_SOCKET)
        throw 41;
    SetHardCloseOption(socket);
    Socket::StartExchange(socket);
    // The caller only learns the socket when this returns, so a failure while sending the rest
    // must close it here or it would stay open.
    try {
        if (handed < framed.size()) {
            kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
            file.Write(framed.constData() + handed, quint32(framed.size() - handed));
        }
    } catch (...) {
        HardCloseSocket(socket);
        throw;
    }
    return socket;
}

int kestAdminConnection::CloseRequestSocket(SOCKET socket)
{
    // Always returns 1. The hard close ends the connection without reading what the server may
    // still send.
    HardCloseSocket(socket);
    return 1;
}

int kestAdminConnection::OnFileException(CFileException* e, int& result)
{
    // Each handler records its code (44 for file, 45 for archive, 46 for memory failures), deletes
    // the exception because the catcher owns it, and returns 0.
    result = 44;
    e->Delete();
    return 0;
}

int kestAdminConnection::OnArchiveException(CArchiveException* e, int& result)
{
    result = 45;
    e->Delete();
    return 0;
}

int kestAdminConnection::OnMemoryException(CMemoryException* e, int& result)
{
    result = 46;
    e->Delete();
    return 0;
}

int kestAdminConnection::runFrame(int requestCode, int mode, const QByteArray* blob,
                                  const WriteParameters& writeParameters, const ReadOutputs& readOutputs,
                                  int readMode)
{
    // The lock spans the whole exchange, so requests from several threads on one connection never
    // interleave their headers, bodies and answers.
    auto lock = LockRequests();
    int result = 0;
    SOCKET socket = INVALID_SOCKET;
    // Anything thrown inside, from a failed connect to a short read, becomes the failure code
    // instead of escaping. The socket is captured by reference so the close below still sees it.
    const int failure = failureOf([&] {
        socket = SendAdminHeader(requestCode, mode, blob ? int(blob->size()) : 0);
        kestRawSocketFile file(socket, readMode);
        // A blob goes out as it is, and the parameter writer is then not used at all; an empty
        // blob sends no body.
        if (blob) {
            if (!blob->isEmpty())
                file.Write(blob->constData(), quint32(blob->size()));
        } else if (writeParameters) {
            storeParameters(file, writeParameters);
        }
        // The reply is read through a loading archive on the same socket, and its first qint32 is
        // the server's result.
        CArchive in(&file, CArchive::load);
        qint32 answer = 0;
        in >> answer;
        result = answer;
        // readOutputs gets every result, not only 0, so each reader decides what a failure reply
        // holds; DeleteProject reads its record only on a failure.
        if (readOutputs)
            readOutputs(in, result);
    });
    // A transport or parse failure replaces any result word that was already read.
    if (failure != 0)
        result = failure;
    // Bytes the server sent beyond what was read go with the reset.
    if (socket != INVALID_SOCKET)
        CloseRequestSocket(socket);
    return result;
}

int kestAdminConnection::RunRequest(int requestCode, int mode, const WriteParameters& writeParameters,
                                    const ReadOutputs& readOutputs)
{
    return runFrame(requestCode, mode, nullptr, writeParameters, readOutputs, kestRawSocketFile::buffered);
}

int kestAdminConnection::RunBlobRequest(int requestCode, int mode, const WriteParameters& writeParameters,
                                        const ReadOutputs& readOutputs)
{
    // The parameters are archived to memory first so their length is known before the header goes
    // out; a failure there returns its code before any connection is made.
    QByteArray blob;
    const int failure = failureOf([&] {
        CMemFile file(kMemFileGrowth);
        if (writeParameters)
            storeParameters(file, writeParameters);
        blob = memFileBytes(file);
    });
    if (failure != 0)
        return failure;
    // No parameter writer is passed on, because the blob already holds the parameters.
    return runFrame(requestCode, mode, &blob, nullptr, readOutputs, kestRawSocketFile::buffered);
}

int kestAdminConnection::runModeRequest(int requestCode, int grantedMode,
                                        const WriteParameters& writeParameters)
{
    // A copy's mode request sent and not yet answered goes first: one of
    // this connection's reaching the vault between them would be undone by
    // it, or undo it, with this connection none the wiser. The wait is the
    // copy's exchange at most, and gives way to Cancel as any wait.
    for (;;) {
        {
            auto lock = LockRequests();
            if (!m_modeChangeElsewhere) {
                // Sent with mode 0, not the connection's own. The lock taken above is held across
                // the exchange, so no other request on this connection runs between the answer and
                // the mode update.
                const int result = RunRequest(requestCode, 0, writeParameters, nullptr);
                // Only a 0 result grants the mode. The counter bump tells callers of
                // TakeModeGrantedElsewhere and BeginModeChangeElsewhere who still hold the older
                // count that they are stale.
                if (result == 0) {
                    m_mode = grantedMode;
                    ++m_modeChanges;
                }
                return result;
            }
            // Counted as waiting; the lock is then released at the end of the block so the copy's
            // exchange can finish.
            ++m_modeRequestsWaiting;
        }
        // Pause returns false when the wait is cancelled; the request is then dropped without
        // being sent.
        const bool waited = Socket::Pause(kModeChangeElsewherePauseMs);
        --m_modeRequestsWaiting;
        if (!waited)
            return 41; // the request never left
    }
}

// Users, groups, administrators and the login check.

int kestAdminConnection::GetUsers(QStringList& users)
{
    return RunRequest(1002, kOwnMode, nullptr, readOnSuccess(users));
}

int kestAdminConnection::GetGroups(QStringList& groups)
{
    // Unlike readOnSuccess, the list is cleared first, so any nonzero result leaves it empty.
    return RunRequest(1003, kOwnMode, nullptr, [&](CArchive& in, int result) {
        groups.clear();
        if (result == 0)
            SerializeCStringArray(in, groups);
    });
}

int kestAdminConnection::GetGroupMembers(const QString& group, QStringList& members, QStringList& second)
{
    return RunRequest(
        1004, kOwnMode, [&](CArchive& out) { out << group; },
        [&](CArchive& in, int result) {
            if (result != 0)
                return;
            // The two lists are read in order; if the second read throws, members is already
            // filled and second keeps what it held.
            SerializeCStringArray(in, members);
            SerializeCStringArray(in, second);
        });
}

int kestAdminConnection::AddUser(const QString& name)
{
    return RunRequest(
        1010, kOwnMode, [&](CArchive& out) { out << name; }, nullptr);
}

int kestAdminConnection::RenameUser(const QString& oldName, const QString& newName)
{
    return RunRequest(
        1011, kOwnMode, [&](CArchive& out) { out << oldName << newName; }, nullptr);
}

int kestAdminConnection::DeleteUser(const QString& name)
{
    return RunRequest(
        1012, kOwnMode, [&](CArchive& out) { out << name; }, nullptr);
}

int kestAdminConnection::SetAdminUsers(const QString& text, const QStringList& admins)
{
    return RunRequest(
        1014, kOwnMode,
        [&](CArchive& out) {
            out << text;
            StoreCStringArray(out, admins);
        },
        nullptr);
}

int kestAdminConnection::SetGroupMembers(const QString& group, const QStringList& members,
                                         const QStringList& second)
{
    return RunRequest(
        1015, kOwnMode,
        [&](CArchive& out) {
            out << group;
            StoreCStringArray(out, members);
            StoreCStringArray(out, second);
        },
        nullptr);
}

int kestAdminConnection::DeleteGroup(const QString& group)
{
    return RunRequest(
        1016, kOwnMode, [&](CArchive& out) { out << group; }, nullptr);
}

int kestAdminConnection::Login()
{
    // The header carries the name and password the server checks; the
    // parameter archive stays empty.
    return RunRequest(
        1027, kOwnMode, [](CArchive&) {}, nullptr);
}

int kestAdminConnection::GetAdminUsers(const QString& text, QStringList& admins)
{
    // An empty text goes out as a single space; any other text goes as given.
    return RunRequest(
        1028, kOwnMode, [&](CArchive& out) { out << (text.isEmpty() ? QStringLiteral(" ") : text); },
        [&](CArchive& in, int) { SerializeCStringArray(in, admins); });
}

int kestAdminConnection::AddGroup(const QString& group)
{
    return RunRequest(
        1033, kOwnMode, [&](CArchive& out) { out << group; }, nullptr);
}

int kestAdminConnection::RenameGroup(const QString& oldName, const QString& newName)
{
    return RunRequest(
        1039, kOwnMode, [&](CArchive& out) { out << oldName << newName; }, nullptr);
}

int kestAdminConnection::GetGlobalSettings(kestGlobalSettings& settings)
{
    return RunRequest(1035, kOwnMode, nullptr, readOnSuccess(settings));
}

int kestAdminConnection::SetGlobalSettings(const kestGlobalSettings& settings)
{
    return RunRequest(
        1036, kOwnMode, [&](CArchive& out) { storeRecord(out, settings); }, nullptr);
}

// The vault lock and the single-user mode.

int kestAdminConnection::LockVault()
{
    // Both lock requests grant mode 0 and both unlock requests grant mode 1. The granted mode
    // becomes the mode word of later requests that pass kOwnMode.
    return runModeRequest(1021, 0, nullptr);
}

int kestAdminConnection::UnlockVault()
{
    return runModeRequest(1022, 1, nullptr);
}

int kestAdminConnection::SetSingleUserMode(const QString& user)
{
    return runModeRequest(1067, 0, [&](CArchive& out) { out << user; });
}

int kestAdminConnection::ClearSingleUserMode()
{
    return runModeRequest(1068, 1, nullptr);
}

int kestAdminConnection::IsVaultLocked(qint32& locked)
{
    // Sent with mode 0 rather than the connection's own mode, as the other queries here that pass
    // 0 are.
    return RunRequest(1031, 0, nullptr, readOnSuccess(locked));
}

int kestAdminConnection::IsSingleUserMode(qint32& on)
{
    return RunRequest(1069, 0, nullptr, readOnSuccess(on));
}

int kestAdminConnection::GetSingleUserName(QString& name)
{
    return RunRequest(1070, 0, nullptr, readOnSuccess(name));
}

// Projects.

int kestAdminConnection::GetProjectInfo(const QString& project, kestProjectInfo& info)
{
    return RunRequest(
        1007, kOwnMode, [&](CArchive& out) { out << project; }, readOnSuccess(info));
}

int kestAdminConnection::GetProjectReadAccess(const QString& project, QStringList& names)
{
    return RunRequest(
        1008, kOwnMode, [&](CArchive& out) { out << project; }, readOnSuccess(names));
}

int kestAdminConnection::GetProjectWriteAccess(const QString& project, QStringList& names)
{
    return RunRequest(
        1009, kOwnMode, [&](CArchive& out) { out << project; }, readOnSuccess(names));
}

int kestAdminConnection::SetProjectInfo(const QString& project, const kestProjectInfo& info)
{
    // A blob request: the project and the record are archived first so that the header carries
    // their byte count.
    return RunBlobRequest(
        1018, kOwnMode,
        [&](CArchive& out) {
            out << project;
            storeRecord(out, info);
        },
        nullptr);
}

int kestAdminConnection::SetProjectReadAccess(const QString& project, const QStringList& names)
{
    return RunBlobRequest(
        1019, kOwnMode,
        [&](CArchive& out) {
            out << project;
            StoreCStringArray(out, names);
        },
        nullptr);
}

int kestAdminConnection::SetProjectWriteAccess(const QString& project, const QStringList& names)
{
    return RunBlobRequest(
        1020, kOwnMode,
        [&](CArchive& out) {
            out << project;
            StoreCStringArray(out, names);
        },
        nullptr);
}

int kestAdminConnection::CreateProject(const QString& project, const kestProjectInfo& info)
{
    return RunRequest(
        1024, kOwnMode,
        [&](CArchive& out) {
            out << project;
            storeRecord(out, info);
        },
        nullptr);
}

int kestAdminConnection::DeleteProject(const QString& project, kestFileData& blockers)
{
    // The record is read only on a nonzero result, because a failure reply is what carries a
    // kestFileData record; a success carries nothing after the result word.
    return RunRequest(
        1025, kOwnMode, [&](CArchive& out) { out << project; },
        [&](CArchive& in, int result) {
            if (result != 0)
                blockers.Serialize(in);
        });
}

int kestAdminConnection::GetProjects(kestProjects& root)
{
    return RunRequest(1034, kOwnMode, nullptr, [&](CArchive& in, int result) {
        if (result != 0)
            return;
        // The list is read through kestProjects::ReceiveList into root rather than through root's
        // own Serialize.
        kestProjects::ReceiveList(in, root);
    });
}

// The server, the vault and the search catalog.

int kestAdminConnection::GetServerInfo(kestServerInfo& info)
{
    return RunRequest(1001, kOwnMode, nullptr, readOnSuccess(info));
}

int kestAdminConnection::GetRevisionInfo(kestRevisionInfo& info)
{
    return RunRequest(1005, kOwnMode, nullptr, readOnSuccess(info));
}

int kestAdminConnection::GetPropertyNames(QStringList& names)
{
    return RunRequest(
        1037, kOwnMode, [](CArchive& out) { out << qint32(0); }, readOnSuccess(names));
}

int kestAdminConnection::GetVaultStartupInfo(kestVaultStartupInfo& info)
{
    return RunRequest(1040, kOwnMode, nullptr, readOnSuccess(info));
}

int kestAdminConnection::SetVaultStartupInfo(const kestVaultStartupInfo& info)
{
    return RunRequest(
        1041, kOwnMode, [&](CArchive& out) { storeRecord(out, info); }, nullptr);
}

int kestAdminConnection::GetServerFile(const QString& kind, CFile* file)
{
    // A missing target file is code 13, and no request is sent.
    if (!file)
        return 13;
    int containerCode = 0;
    // Exact reads: the container is read from the socket itself right after
    // the result word, so the archive must take nothing beyond that word.
    const int result = runFrame(
        1042, kOwnMode, nullptr, [&](CArchive& out) { out << kind; },
        [&](CArchive& in, int result) {
            if (result != 0)
                return;
            // The loading archive took the result word alone, so the
            // container starts at the socket's next byte.
            const auto* socketFile = static_cast<const kestRawSocketFile*>(in.GetFile());
            if (!containerHeaderArrives(socketFile->GetSocket()))
                AfxThrowArchiveException(CArchiveException::endOfFile);
            kestNetContainer container(socketFile->GetSocket(), kestNetContainer::modeLoad);
            // The container's code is kept apart from the result: a failure here leaves runFrame's
            // result at 0, so the code is returned below.
            containerCode = container.Receive();
            if (containerCode != 0)
                return;
            const CMemFile& image = container.GetImage();
            // An empty image writes nothing to the file.
            if (image.GetLength() > 0)
                file->Write(image.GetBuffer(), quint32(image.GetLength()));
        },
        kestRawSocketFile::singleReceive);
    // Example: a server result of 0 returns the container's code, so a container failure is still
    // reported; a nonzero server result is returned whatever the container did.
    return result == 0 ? containerCode : result;
}

int kestAdminConnection::ClearServerFile(const QString& kind)
{
    return RunRequest(
        1043, kOwnMode, [&](CArchive& out) { out << kind; }, nullptr);
}

int kestAdminConnection::IsServerOptionOn(qint32& on)
{
    return RunRequest(1055, 0, nullptr, readOnSuccess(on));
}

int kestAdminConnection::SetServerOptionOn()
{
    return RunRequest(1056, kOwnMode, nullptr, nullptr);
}

int kestAdminConnection::SetServerOptionOff()
{
    return RunRequest(1057, kOwnMode, nullptr, nullptr);
}

int kestAdminConnection::HasPendingEmail(qint32& pending)
{
    return RunRequest(1063, 0, nullptr, readOnSuccess(pending));
}

int kestAdminConnection::GetCatalogStatus(kestCatalogStatus& status)
{
    return RunRequest(1073, kOwnMode, nullptr, readOnSuccess(status));
}

int kestAdminConnection::RebuildSearchCatalog()
{
    return RunRequest(1074, kOwnMode, nullptr, nullptr);
}

int kestAdminConnection::ResetSearchCatalog()
{
    return RunRequest(1075, kOwnMode, nullptr, nullptr);
}

int kestAdminConnection::RepairVault(const kestVaultRepairInfo& info)
{
    return RunRequest(
        1502, kOwnMode, [&](CArchive& out) { storeRecord(out, info); }, nullptr);
}

// Requests that only their wire form defines.

int kestAdminConnection::Request1000(QString& text, int& error)
{
    // Takes the request lock itself because it uses SendAdminHeader directly instead of going
    // through runFrame.
    auto lock = LockRequests();
    SOCKET socket = INVALID_SOCKET;
    // The server answers with the text at once, without a result word.
    const int failure = failureOf([&] {
        socket = SendAdminHeader(1000, kOwnMode, 0);
        kestRawSocketFile file(socket, kestRawSocketFile::buffered);
        CArchive in(&file, CArchive::load);
        in >> text;
    });
    if (socket != INVALID_SOCKET)
        CloseRequestSocket(socket);
    // Returns 1 on success and leaves error untouched. On a failure, error gets the code and the
    // return is 1 only for 41, the code of a connection that never formed; any other failure
    // returns 0.
    if (failure == 0)
        return 1;
    error = failure;
    return failure == 41 ? 1 : 0;
}

int kestAdminConnection::Request1006(CObject& object)
{
    return RunRequest(1006, kOwnMode, nullptr, readOnSuccess(object));
}

int kestAdminConnection::Request1013(const QString& first, const QString& second)
{
    return RunRequest(
        1013, kOwnMode, [&](CArchive& out) { out << first << second; }, nullptr);
}

int kestAdminConnection::Request1023()
{
    return RunRequest(1023, kOwnMode, nullptr, nullptr);
}

int kestAdminConnection::Request1032()
{
    return RunRequest(1032, kOwnMode, nullptr, nullptr);
}

int kestAdminConnection::Request1038(CObject& object)
{
    return RunRequest(
        1038, kOwnMode, [&](CArchive& out) { object.Serialize(out); }, nullptr);
}

int kestAdminConnection::Request1065(CObject& object)
{
    return RunRequest(
        1065, kOwnMode, [](CArchive& out) { out << qint32(0); }, readOnSuccess(object));
}

int kestAdminConnection::Request1066(CObject& object)
{
    return RunRequest(
        1066, kOwnMode, [&](CArchive& out) { object.Serialize(out); }, nullptr);
}

int kestAdminConnection::Request1071(const QString& first, const QString& second, qint32 value1,
                                     qint32 value2)
{
    return RunRequest(
        1071, kOwnMode, [&](CArchive& out) { out << first << second << value1 << value2; }, nullptr);
}

int kestAdminConnection::Request1072(const QString& first, const QString& second, qint32 value)
{
    return RunRequest(
        1072, kOwnMode, [&](CArchive& out) { out << first << second << value; }, nullptr);
}

int kestAdminConnection::Request1076()
{
    return RunRequest(1076, 0, nullptr, nullptr);
}

int kestAdminConnection::Request1500()
{
    return RunRequest(1500, kOwnMode, nullptr, nullptr);
}

// Requests whose bodies travel in the positional value stream.

int kestAdminConnection::Transact(kestRequestInfo* request, kestResponseInfo* response)
{
    // Without a response nothing is sent and nothing is recorded, and the return is 1.
    if (!response)
        return 1;
    int result = 0;
    // A missing request is 1, and one that fails its own IsValid is 13. Neither opens a
    // connection, but both codes are stored in the response below.
    if (!request)
        result = 1;
    else if (!request->IsValid())
        result = 13;
    else {
        auto lock = LockRequests();
        SOCKET socket = INVALID_SOCKET;
        result = failureOf([&] {
            // The header's body length is 0, because the store frames its own block with a length
            // word.
            socket = SendAdminHeader(request->GetRequestCode(), kOwnMode, 0);
            XMLStore out(XMLStore::modeWrite);
            // Both stores work on the same socket and neither opens or closes it, so the close
            // below is the only one.
            out.SetSocket(socket);
            request->Write(out);
            // Save sends the whole block; a false return counts as a broken exchange, code 40.
            if (!out.Save())
                throw 40;
            XMLStore in(XMLStore::modeRead);
            in.SetSocket(socket);
            // An empty loaded block is treated the same as a failed load.
            if (!in.Load() || in.Buffer().GetLength() == 0)
                throw 40;
            response->Read(in);
            // A reply shorter than what it must hold is not an answer: read
            // as empty texts, it would pass for success.
            if (in.ReadPastEnd())
                throw 40;
        });
        if (socket != INVALID_SOCKET)
            CloseRequestSocket(socket);
        // After a clean exchange the result is still the server's error as the response read it.
        if (result == 0)
            result = response->GetErrorCode();
    }
    // The server's error, or the 40 of a response that failed its own read,
    // stays as it is.
    if (result != 0 && response->GetErrorCode() == 0)
        response->SetError(result, QString());
    // Example: an invalid request returns 13 and leaves 13 in a response that had no error; a
    // response that already holds an error keeps its own code and message.
    return result;
}

namespace {

// Sends one payload record the caller keeps; the answer is the error alone.
template <typename Record>
kestError sendRecord(kestAdminConnection& connection, int requestCode, const Record& record)
{
    // Built for one request code and one record. The answer has no payload, so a plain
    // kestResponseInfo reads it.
    kestRequestInfoTempl<Record> request(requestCode);
    // The request only writes the record.
    request.SetPayload(const_cast<Record*>(&record), false);
    kestResponseInfo response;
    connection.Transact(&request, &response);
    // Transact's return value is not needed, because Transact stores any failure in the response
    // when the response has none of its own.
    return response.GetError();
}

// Reads one record the caller keeps into the answer's payload.
template <typename Record>
kestError fetchRecord(kestAdminConnection& connection, kestRequestInfo& request, Record& record)
{
    kestResponseInfoTempl<Record> response;
    // The response reads straight into the caller's record rather than into a copy.
    response.SetPayload(&record, false);
    connection.Transact(&request, &response);
    return response.GetError();
}

// Returns Transact's code; the definitions are read into info through the response's payload.
int getCustPropInfo(kestAdminConnection& connection, int requestCode, kestCustPropDefsInfo& info)
{
    kestRequestGetCustPropInfo request(requestCode);
    kestResponseGetCustPropInfo response;
    response.SetPayload(&info);
    return connection.Transact(&request, &response);
}

int setCustPropInfo(kestAdminConnection& connection, int requestCode, kestCustPropDefsInfo& info)
{
    kestRequestSetCustPropInfo request(requestCode);
    request.SetPayload(&info);
    kestResponseSetCustPropInfo response;
    return connection.Transact(&request, &response);
}

} // namespace

int kestAdminConnection::SetRevisionInfo(const kestRevisionInfo& info)
{
    // Only the code of the returned error is kept.
    return sendRecord(*this, 1017, info).GetErrorCode();
}

int kestAdminConnection::GetCustPropInfo(kestCustPropDefsInfo& info)
{
    return getCustPropInfo(*this, 1044, info);
}

int kestAdminConnection::SetCustPropInfo(kestCustPropDefsInfo& info)
{
    return setCustPropInfo(*this, 1045, info);
}

int kestAdminConnection::SetStatusInfo(kestStatusInfo& info)
{
    kestRequestSetStatusInfo request;
    request.SetPayload(&info);
    kestResponseSetStatusInfo response;
    return Transact(&request, &response);
}

int kestAdminConnection::GetStatusInfo(kestStatusInfo& info)
{
    kestRequestGetStatusInfo request(1047);
    kestResponseGetStatusInfo response;
    response.SetPayload(&info, false);
    return Transact(&request, &response);
}

int kestAdminConnection::GetNotificationInfo(kestNotificationInfo& info)
{
    kestRequestGetNotificationInfo request;
    return fetchRecord(*this, request, info).GetErrorCode();
}

int kestAdminConnection::SetNotificationInfo(const kestNotificationInfo& info)
{
    return sendRecord(*this, 1049, info).GetErrorCode();
}

kestError kestAdminConnection::TestMSMQConnection()
{
    kestRequestTestMSMQConnection request;
    kestResponseInfo response;
    // The return value is not needed: a failure is already stored in the response, which is where
    // the error comes from.
    Transact(&request, &response);
    return response.GetError();
}

kestError kestAdminConnection::GetAcadDrawingInfo(kestAcadDrawingDataMap& map,
                                                  kestAcadTitleBlockOptions& options)
{
    kestAcadDrawingInfo info;
    info.Init(&map, &options, 0);
    kestRequestGetAcadDrawingInfo request(1051);
    return fetchRecord(*this, request, info);
}

kestError kestAdminConnection::SetAcadDrawingInfo(kestAcadDrawingDataMap& map,
                                                  kestAcadTitleBlockOptions& options)
{
    kestAcadDrawingInfo info;
    info.Init(&map, &options, 0);
    return sendRecord(*this, 1052, info);
}

kestError kestAdminConnection::GetUserInfo(const QString& user, kestUserInfo& info)
{
    // Cleared before the request is sent, whatever the outcome turns out to be.
    info.Clear();
    kestRequestGetUserInfo request(1053);
    request.SetUser(user);
    return fetchRecord(*this, request, info);
}

kestError kestAdminConnection::SetUserInfo(const kestUserInfo& info)
{
    return sendRecord(*this, 1054, info);
}

kestError kestAdminConnection::SetOleMappingInfo(const kestQvOleMappingInfo& mapping)
{
    return sendRecord(*this, 1058, mapping);
}

kestError kestAdminConnection::GetOleMappingInfo(kestQvOleMappingInfo& mapping)
{
    kestRequestGetOleMappingInfo request(1059);
    return fetchRecord(*this, request, mapping);
}

kestError kestAdminConnection::SetQvMappingInfo(const kestQvOleMappingInfo& mapping)
{
    return sendRecord(*this, 1060, mapping);
}

kestError kestAdminConnection::GetQvMappingInfo(kestQvOleMappingInfo& mapping)
{
    kestRequestGetQvMappingInfo request(1061);
    return fetchRecord(*this, request, mapping);
}

kestError kestAdminConnection::CopyProject(const kestCopyProjectInfo& info)
{
    return sendRecord(*this, 1064, info);
}

int kestAdminConnection::GetCustPropInfoAlt(kestCustPropDefsInfo& info)
{
    return getCustPropInfo(*this, 1065, info);
}

int kestAdminConnection::SetCustPropInfoAlt(kestCustPropDefsInfo& info)
{
    return setCustPropInfo(*this, 1066, info);
}

kestError kestAdminConnection::GetUnusedNonRevManagedDocsInfo(kestUnusedNonRevManagedDocsInfo& info)
{
    kestRequestGetUnusedNonRevManagedDocsInfo request;
    // Only the code is kept, and the response's message is dropped.
    return kestError(fetchRecord(*this, request, info).GetErrorCode());
}

kestError kestAdminConnection::GetRevData(kestDeleteRevInfo& info)
{
    // The archive and restore data travel both ways: they are sent with the request and then
    // replaced from the response, whatever Transact returned.
    kestRequestRevData request;
    request.SetProject(info.m_Project);
    request.SetDoc(info.m_Doc);
    request.SetArchiveData(info.m_ArchiveData);
    request.SetRestoreData(info.m_RestoreData);
    kestResponseRevData response;
    Transact(&request, &response);
    response.GetArchiveData(info.m_ArchiveData);
    response.GetRestoreData(info.m_RestoreData);
    return response.GetError();
}

kestError kestAdminConnection::DeleteRev(kestDeleteRevInfo& info)
{
    kestRequestDeleteRev request;
    request.SetProject(info.m_Project);
    request.SetDoc(info.m_Doc);
    request.SetRevs(info.m_Revs);
    request.SetArchiveData(info.m_ArchiveData);
    kestResponseDeleteRev response;
    Transact(&request, &response);
    return response.GetError();
}

kestError kestAdminConnection::RestoreRev(kestDeleteRevInfo& info)
{
    kestRequestRestoreRev request;
    request.SetProject(info.m_Project);
    request.SetDoc(info.m_Doc);
    request.SetRevs(info.m_Revs);
    request.SetRestoreData(info.m_RestoreData);
    // The server fills the list; ours never travels.
    request.SetMissingDirs(QStringList());
    kestResponseRestoreRev response;
    Transact(&request, &response);
    response.GetMissingDirs(info.m_MissingDirs);
    return response.GetError();
}

QString kestAdminConnection::GetUserName() const
{
    // The getters copy under the lock, so they never see a value that a setter or a request on
    // another thread has half written.
    auto lock = LockRequests();
    return m_userName;
}

void kestAdminConnection::SetUserName(const QString& name)
{
    auto lock = LockRequests();
    m_userName = name;
    // The header is updated as well, so the next request goes out under the new name.
    m_header.m_user = name;
}

QString kestAdminConnection::GetPassword() const
{
    auto lock = LockRequests();
    return m_password;
}

void kestAdminConnection::SetPassword(const QString& password)
{
    auto lock = LockRequests();
    m_password = password;
    // The header is updated as well, so the next request carries the new password.
    m_header.m_password = password;
}

QString kestAdminConnection::GetHost() const
{
    auto lock = LockRequests();
    return m_host;
}

int kestAdminConnection::GetPort() const
{
    auto lock = LockRequests();
    return m_port;
}

int kestAdminConnection::GetMode() const
{
    auto lock = LockRequests();
    return m_mode;
}

// Callers pass this count back to TakeModeGrantedElsewhere or BeginModeChangeElsewhere to show
// which mode state they saw.
quint64 kestAdminConnection::GetModeChanges() const
{
    auto lock = LockRequests();
    return m_modeChanges;
}

bool kestAdminConnection::TakeModeGrantedElsewhere(int mode, quint64 changes)
{
    auto lock = LockRequests();
    // A stale count means the mode has changed since the caller looked, so the grant is refused
    // and nothing changes.
    if (m_modeChanges != changes)
        return false;
    // Example: with the counter at 5, a call with (1, 5) sets mode 1 and the counter to 6; a later
    // call that still passes 5 is refused.
    m_mode = mode;
    ++m_modeChanges;
    return true;
}

bool kestAdminConnection::BeginModeChangeElsewhere(int mode, quint64 changes)
{
    auto lock = LockRequests();
    // Refused when the count is stale or when another change elsewhere is still open, so only one
    // such change is pending at a time.
    if (m_modeChanges != changes || m_modeChangeElsewhere)
        return false;
    // The old mode is kept for EndModeChangeElsewhere to put back, and the counter value after the
    // bump marks this change.
    m_modeBeforeElsewhere = m_mode;
    m_mode = mode;
    m_modeChangesElsewhere = ++m_modeChanges;
    // While this flag is set, runModeRequest waits instead of sending its own mode request.
    m_modeChangeElsewhere = true;
    return true;
}

void kestAdminConnection::EndModeChangeElsewhere(bool taken)
{
    auto lock = LockRequests();
    // Example: with the counter at 5, Begin(0, 5) makes it 6. End(false) with the counter still at
    // 6 restores the old mode and makes it 7, but if a grant moved the counter to 7 first, the
    // granted mode stays.
    m_modeChangeElsewhere = false;
    // A mode taken since (another copy's grant) is newer than the one before.
    if (!taken && m_modeChanges == m_modeChangesElsewhere) {
        m_mode = m_modeBeforeElsewhere;
        ++m_modeChanges;
    }
}

kestEndpoint kestAdminConnection::GetEndpoint() const
{
    auto lock = LockRequests();
    return m_endpoint;
}

kestRequestHeader kestAdminConnection::GetHeader() const
{
    auto lock = LockRequests();
    return m_header;
}
