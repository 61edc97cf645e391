// How far a vault server that is still starting has come (request 118). The
// login and the start-up ask it again and again while they wait, so it is
// sent before any login and the caller's values change only when the whole
// answer arrived.

#include "protocol/kestConnection.h"

#include "protocol/kestArchiveExchange.h"

bool kestConnection::GetServerStartupStatus(int& ready, int& low, int& high, int& position, int& phase, int& code)
{
    qint32 values[5] = {};
    // The request has no body: the storing archive is opened and closed
    // without a value, so nothing but the header goes out.
    const bool answered = kestArchiveExchange(118)
                              .ReadsOnSuccess([&](CArchive& ar) {
                                  for (qint32& value : values)
                                      ar >> value;
                              })
                              .Succeeds(*this, code);
    if (!answered)
        return false;
    ready = values[0];
    low = values[1];
    high = values[2];
    position = values[3];
    phase = values[4];
    return true;
}
