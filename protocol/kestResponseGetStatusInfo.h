#pragma once
// The workflow record behind its presence word ("info"). The connection lends
// the caller's record, so a read fills it in place; a presence of 0 leaves it
// untouched.

#include "model/kestStatusInfo.h"
#include "protocol/kestResponseInfoTempl.h"

class kestResponseGetStatusInfo : public kestResponseInfoTempl<kestStatusInfo>
{
public:
    // False for a null record.
    bool SetPayload(kestStatusInfo* info, bool owns) { return InstallPayload(info, owns); }
};
