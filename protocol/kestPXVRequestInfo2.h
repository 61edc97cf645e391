#pragma once
// The second viewer-format request: the same body as the first, sent under
// its own code.

#include "protocol/kestPXVRequestInfo.h"

class kestPXVRequestInfo2 : public kestPXVRequestInfo
{
};
