#pragma once
// The answer to the second viewer-format request: the same body as the first.

#include "protocol/kestPXVResponseInfo.h"

class kestPXVResponseInfo2 : public kestPXVResponseInfo
{
public:
    explicit kestPXVResponseInfo2(bool owns = false) : kestPXVResponseInfo(owns) {}
};
