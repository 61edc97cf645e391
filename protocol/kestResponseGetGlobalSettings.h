#pragma once
// The answer to the request for the global settings: the error, then the
// settings behind their presence word ("info" on the wire, the same bytes as
// any payload). The connection lends the caller's record, so a read fills it
// in place; a presence of 0 leaves it untouched.

#include "model/kestGlobalSettings.h"
#include "protocol/kestResponseInfoTempl.h"

class kestResponseGetGlobalSettings : public kestResponseInfoTempl<kestGlobalSettings>
{
public:
    // False for a null record.
    bool SetPayload(kestGlobalSettings* settings, bool owns) { return InstallPayload(settings, owns); }
};
