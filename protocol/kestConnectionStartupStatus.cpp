// How far a vault server that is still starting has come (request 118). The
// login and the start-up ask it again and again while they wait, so it is
// sent before any login and the caller's values change only when the whole
// answer arrived.

#include "protocol/kestConnection.h"

#include "platform/CArchive.h"
#include "protocol/HardCloseSocket.h"
#include "protocol/kestRawSocketFile.h"

bool kestConnection::GetServerStartupStatus(int& ready, int& low, int& high, int& position, int& phase, int& code)
{
    auto lock = LockRequests();
    SOCKET socket = INVALID_SOCKET;
    HardCloseGuard guard(socket);
    int result = 0;
    qint32 values[5] = {};
    bool complete = false;
    const int failure = RunGuarded([&] {
        kestError error;
        if (!Connect(118, socket, error)) {
            result = error.GetErrorCode();
            return;
        }
        kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
        // The request has no body: the storing archive is opened and closed
        // without a value, so nothing but the header goes out.
        CArchive out(&file, CArchive::store);
        out.Close();
        CArchive in(&file, CArchive::load);
        qint32 reply = 0;
        in >> reply;
        result = reply;
        if (result == 0) {
            for (qint32& value : values)
                in >> value;
            complete = true;
        }
        in.Close();
    });
    guard.Close();
    code = failure != 0 ? failure : result;
    if (code != 0 || !complete)
        return false;
    ready = values[0];
    low = values[1];
    high = values[2];
    position = values[3];
    phase = values[4];
    return true;
}
