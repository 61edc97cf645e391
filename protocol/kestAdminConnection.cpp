#include "protocol/kestAdminConnection.h"

#include "model/kestGlobalSettings.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "platform/CStringArray.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/kestRawSocketFile.h"

#include <QtEndian>

namespace {

constexpr int kMemFileGrowth = 1024;

// Writes the parameters through a storing archive on the file; a failure on
// the way drops what is still buffered instead of sending half of it.
void storeParameters(CFile& file, const kestAdminConnection::WriteParameters& write)
{
    CArchive out(&file, CArchive::store);
    try {
        write(out);
    } catch (...) {
        out.Abort();
        throw;
    }
    out.Close();
}

// String lists travel as the framework string array's own Serialize.
void StoreCStringArray(CArchive& out, const QStringList& strings)
{
    CStringArray array(strings);
    array.Serialize(out);
}

void SerializeCStringArray(CArchive& in, QStringList& strings)
{
    CStringArray array;
    array.Serialize(in);
    strings = array.m_strings;
}

QByteArray memFileBytes(const CMemFile& file)
{
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

// Runs a step of a request and turns what it throws into the admin port's
// result codes: a thrown int is the code itself, then 44, 45 and 46 for the
// framework's file, archive and memory failures.
template <typename Step> int failureOf(Step step)
{
    int result = 0;
    try {
        step();
    } catch (int code) {
        result = code;
    } catch (CFileException* e) {
        kestAdminConnection::OnFileException(e, result);
    } catch (CArchiveException* e) {
        kestAdminConnection::OnArchiveException(e, result);
    } catch (CMemoryException* e) {
        kestAdminConnection::OnMemoryException(e, result);
    }
    return result;
}

} // namespace

kestAdminConnection::kestAdminConnection() = default;

kestAdminConnection::~kestAdminConnection() = default;

int kestAdminConnection::Init(const QString& host, int port, const QString& user, const QString& password,
                              int clientType)
{
    auto lock = LockRequests();
    m_host = host;
    m_port = port;
    m_userName = user;
    m_password = password;
    m_header.m_user = user;
    m_header.m_password = password;
    m_header.m_project = QString();
    m_header.m_clientType = clientType;
    return ResolveEndpoint();
}

int kestAdminConnection::SetLogin(const QString& user, const QString& password, const QString& host)
{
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
        return m_endpoint.Resolve(m_host, m_port, 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

SOCKET kestAdminConnection::SendAdminHeader(int requestCode, int mode, int parameterLength)
{
    auto lock = LockRequests();
    // The mode of this request alone; the connection's own mode stays.
    const qint32 modeSent = mode == kOwnMode ? m_mode : mode;

    const SOCKET socket = m_endpoint.Connect(kConnectTimeoutMs);
    if (socket == INVALID_SOCKET)
        throw 41;
    SetHardCloseOption(socket);
    try {
        m_header.m_request = requestCode;
        m_header.m_bodyLength = parameterLength;
        CMemFile block(kMemFileGrowth);
        {
            CArchive ar(&block, CArchive::store);
            m_header.Serialize(ar);
            ar << modeSent;
            ar.Close();
        }
        kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
        quint8 length[4];
        qToLittleEndian(qint32(block.GetLength()), length);
        file.Write(length, 4);
        file.Write(block.GetBuffer(), quint32(block.GetLength()));
    } catch (...) {
        HardCloseSocket(socket);
        throw;
    }
    return socket;
}

int kestAdminConnection::CloseRequestSocket(SOCKET socket)
{
    HardCloseSocket(socket);
    return 1;
}

int kestAdminConnection::OnFileException(CFileException* e, int& result)
{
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
                                  const WriteParameters& writeParameters, const ReadOutputs& readOutputs)
{
    auto lock = LockRequests();
    int result = 0;
    SOCKET socket = INVALID_SOCKET;
    const int failure = failureOf([&] {
        socket = SendAdminHeader(requestCode, mode, blob ? int(blob->size()) : 0);
        kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
        if (blob) {
            if (!blob->isEmpty())
                file.Write(blob->constData(), quint32(blob->size()));
        } else if (writeParameters) {
            storeParameters(file, writeParameters);
        }
        CArchive in(&file, CArchive::load);
        qint32 answer = 0;
        in >> answer;
        result = answer;
        if (readOutputs)
            readOutputs(in, result);
    });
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
    return runFrame(requestCode, mode, nullptr, writeParameters, readOutputs);
}

int kestAdminConnection::RunBlobRequest(int requestCode, int mode, const WriteParameters& writeParameters,
                                        const ReadOutputs& readOutputs)
{
    QByteArray blob;
    const int failure = failureOf([&] {
        CMemFile file(kMemFileGrowth);
        if (writeParameters)
            storeParameters(file, writeParameters);
        blob = memFileBytes(file);
    });
    if (failure != 0)
        return failure;
    return runFrame(requestCode, mode, &blob, nullptr, readOutputs);
}

int kestAdminConnection::runModeRequest(int requestCode, int grantedMode, const WriteParameters& writeParameters)
{
    auto lock = LockRequests();
    const int result = RunRequest(requestCode, 0, writeParameters, nullptr);
    if (result == 0)
        m_mode = grantedMode;
    return result;
}

// Users, groups, administrators and the login check.

int kestAdminConnection::GetUsers(QStringList& users)
{
    return RunRequest(1002, kOwnMode, nullptr, [&](CArchive& in, int result) {
        if (result == 0)
            SerializeCStringArray(in, users);
    });
}

int kestAdminConnection::GetGroups(QStringList& groups)
{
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
            SerializeCStringArray(in, members);
            SerializeCStringArray(in, second);
        });
}

int kestAdminConnection::AddUser(const QString& name)
{
    return RunRequest(1010, kOwnMode, [&](CArchive& out) { out << name; }, nullptr);
}

int kestAdminConnection::RenameUser(const QString& oldName, const QString& newName)
{
    return RunRequest(1011, kOwnMode, [&](CArchive& out) { out << oldName << newName; }, nullptr);
}

int kestAdminConnection::DeleteUser(const QString& name)
{
    return RunRequest(1012, kOwnMode, [&](CArchive& out) { out << name; }, nullptr);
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
    return RunRequest(1016, kOwnMode, [&](CArchive& out) { out << group; }, nullptr);
}

int kestAdminConnection::Login()
{
    // The header carries the name and password the server checks; the
    // parameter archive stays empty.
    return RunRequest(1027, kOwnMode, [](CArchive&) {}, nullptr);
}

int kestAdminConnection::GetAdminUsers(const QString& text, QStringList& admins)
{
    return RunRequest(
        1028, kOwnMode, [&](CArchive& out) { out << (text.isEmpty() ? QStringLiteral(" ") : text); },
        [&](CArchive& in, int) { SerializeCStringArray(in, admins); });
}

int kestAdminConnection::AddGroup(const QString& group)
{
    return RunRequest(1033, kOwnMode, [&](CArchive& out) { out << group; }, nullptr);
}

int kestAdminConnection::RenameGroup(const QString& oldName, const QString& newName)
{
    return RunRequest(1039, kOwnMode, [&](CArchive& out) { out << oldName << newName; }, nullptr);
}

int kestAdminConnection::GetGlobalSettings(kestGlobalSettings& settings)
{
    return RunRequest(1035, kOwnMode, nullptr, [&](CArchive& in, int result) {
        if (result == 0)
            settings.Serialize(in);
    });
}

int kestAdminConnection::SetGlobalSettings(const kestGlobalSettings& settings)
{
    return RunRequest(
        1036, kOwnMode,
        [&](CArchive& out) {
            // Storing reads nothing from the record, but Serialize takes it as one.
            kestGlobalSettings copy(settings);
            copy.Serialize(out);
        },
        nullptr);
}

// The vault lock and the single-user mode.

int kestAdminConnection::LockVault()
{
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
    return RunRequest(1031, 0, nullptr, [&](CArchive& in, int result) {
        if (result == 0)
            in >> locked;
    });
}

QString kestAdminConnection::GetUserName() const
{
    auto lock = LockRequests();
    return m_userName;
}

void kestAdminConnection::SetUserName(const QString& name)
{
    auto lock = LockRequests();
    m_userName = name;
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
