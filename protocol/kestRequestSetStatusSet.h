#pragma once
// Sends documents with the statuses they are to take, behind the presence
// word "Info"; without a set the body is the code and a presence of 0.

#include "model/kestStatusSet.h"
#include "protocol/kestRequestInfoTempl.h"

class kestRequestSetStatusSet : public kestRequestInfoTempl<kestStatusSet>
{
public:
    kestRequestSetStatusSet() : kestRequestInfoTempl<kestStatusSet>(67) {}

    // False, and nothing changed, for a null set.
    bool SetPayload(kestStatusSet* set, bool owns) { return InstallPayload(set, owns); }
};
