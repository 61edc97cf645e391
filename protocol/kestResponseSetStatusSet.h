#pragma once
// The answer to a status set: the error alone.

#include "protocol/kestResponseInfo.h"

class kestResponseSetStatusSet : public kestResponseInfo
{
};
