#pragma once
// Asks for the progress of a long server operation.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetVaultStatus : public kestRequestInfoNoParams
{
public:
    kestRequestGetVaultStatus() : kestRequestInfoNoParams(85) {}
};
