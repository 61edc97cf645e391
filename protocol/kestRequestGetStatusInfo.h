#pragma once
// Asks for the workflow; the same bare body serves both ports.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetStatusInfo : public kestRequestInfoNoParams
{
public:
    explicit kestRequestGetStatusInfo(int requestCode) : kestRequestInfoNoParams(requestCode) {}
};
