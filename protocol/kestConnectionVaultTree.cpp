// The request-port operations that bring the vault's tree or project list.
// Their bodies travel as framework archives over the raw socket; the large
// answers come compressed in a net container.

#include "protocol/kestConnection.h"
#include "protocol/kestArchiveExchange.h"
#include "protocol/kestReplyCodes.h"

#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CArchive.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/kestNetContainer.h"
#include "protocol/kestRawSocketFile.h"
#include "protocol/kestVaultTreeContent.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>

namespace {


// Opens the request and sends what write puts into a storing archive.
// False with the code when the connection failed.
bool sendArchive(kestConnection& connection, int requestCode, SOCKET& socket, int& code,
                 const std::function<void(CArchive&)>& write)
{
    // A request the restricted mode refuses opens no socket and reports 13,
    // never the 0 of an untouched reply.
    kestError error(kestReplyCodes::kInvalidRequest);
    if (!connection.Connect(requestCode, socket, error)) {
        code = error.GetErrorCode();
        return false;
    }
    kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    return true;
}

// The bare int32 result that precedes a container; a short read is a broken
// exchange, never a result.
qint32 receiveResult(SOCKET socket)
{
    char bytes[4];
    if (SafeRecv(socket, bytes, 4, 0) != 4)
        throw kestReplyCodes::kCommunication;
    return qFromLittleEndian<qint32>(bytes);
}

// The earliest time the server knows, as local midnight of 1 January 1970;
// where that lies before the epoch, the epoch itself.
qint64 earliestLocalTime()
{
    const QDateTime start(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    return std::max<qint64>(0, start.toSecsSinceEpoch());
}

// Request 51: the time and both lists out, the bare result in, and on 0 the
// container whose archive read decodes. A refusal fetches the settings anew
// into settings. True only when the whole answer was read.
bool vaultTreeExchange(kestConnection& connection, qint64 since, CStringArray& first, CStringArray& second,
                       kestGlobalSettings* settings, const std::function<int(CArchive&)>& read, int& code)
{
    SOCKET socket = INVALID_SOCKET;
    HardCloseGuard guard(socket);
    bool complete = false;
    bool refused = false;
    int result = 0;
    const int failure = kestConnection::RunGuarded([&] {
        if (!sendArchive(connection, 51, socket, result, [&](CArchive& ar) {
                ar << CTime(since);
                first.Serialize(ar);
                second.Serialize(ar);
            }))
            return;
        result = receiveResult(socket);
        if (result != 0) {
            refused = true;
            return;
        }
        kestNetContainer container(socket, kestNetContainer::modeLoad);
        result = container.Receive();
        if (result == 0)
            result = read(container.GetArchive());
        complete = result == 0;
    });
    guard.Close();
    code = failure != 0 ? failure : result;
    if (refused) {
        int settingsCode = 0;
        connection.GetGlobalSettings(settings, settingsCode);
    }
    return complete && failure == 0;
}

} // namespace

bool kestConnection::GetVaultTree(qint64 since, CTime& serverTime, kestTreeItem* root,
                                  kestProjects* firstProject, kestGlobalSettings* settings,
                                  CStringArray& first, CStringArray& second, int& code)
{
    auto lock = LockRequests();
    m_secondProject.clear();
    if (!root || !firstProject || !settings) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    return vaultTreeExchange(
        *this, since, first, second, settings,
        [&](CArchive& ar) {
            return kestVaultTreeContent::Read(ar, *root, &serverTime, firstProject, settings);
        },
        code);
}

bool kestConnection::GetWholeVaultTree(kestTreeItem* root, CStringArray& list, int& code)
{
    auto lock = LockRequests();
    if (!root) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    CStringArray empty;
    kestGlobalSettings discarded;
    return vaultTreeExchange(
        *this, earliestLocalTime(), list, empty, &discarded,
        [&](CArchive& ar) { return kestVaultTreeContent::Read(ar, *root); }, code);
}

bool kestConnection::GetProjectList(kestProjects* firstProject, int& code)
{
    return kestArchiveExchange(54)
        .RefuseUnless(firstProject != nullptr, kestReplyCodes::kInvalidRequest)
        .WithFrame(kestArchiveExchange::loadOnly)
        .ReadsOnSuccess([&](CArchive& ar) {
            kestProjects::ReceiveList(ar, *firstProject);
        })
        .Succeeds(*this, code);
}

bool kestConnection::Request59(const QString& firstText, const QString& secondText, CObject* first,
                               CObject* second, CObject* third, kestTreeItem* root, bool firstFlag,
                               bool secondFlag, int& code)
{
    auto lock = LockRequests();
    if (!first || !second || !third || !root) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    SOCKET socket = INVALID_SOCKET;
    HardCloseGuard guard(socket);
    bool complete = false;
    int result = 0;
    const int failure = RunGuarded([&] {
        if (!sendArchive(*this, 59, socket, result, [&](CArchive& ar) {
                first->Serialize(ar);
                second->Serialize(ar);
                ar << firstText << secondText << qint32(firstFlag ? 1 : 0) << qint32(secondFlag ? 1 : 0);
                third->Serialize(ar);
            }))
            return;
        kestNetContainer container(socket, kestNetContainer::modeLoad);
        result = container.Receive();
        if (result == 0) {
            qint32 answer = 0;
            result = kestVaultTreeContent::ReadResultAndTree(container.GetArchive(), answer, *root);
            if (result == 0)
                result = answer;
        }
        complete = result == 0;
    });
    guard.Close();
    code = failure != 0 ? failure : result;
    return complete && failure == 0;
}
