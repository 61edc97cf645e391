#pragma once
// The answer to storing the workflow: the error alone.

#include "protocol/kestResponseInfo.h"

class kestResponseSetStatusInfo : public kestResponseInfo
{
};
