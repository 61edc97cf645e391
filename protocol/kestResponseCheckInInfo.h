#pragma once
// The answer to a check-in or a file replacement: the error alone.

#include "protocol/kestResponseInfo.h"

class kestResponseCheckInInfo : public kestResponseInfo
{
};
