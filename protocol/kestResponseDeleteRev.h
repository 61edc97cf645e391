#pragma once
// The answer to a deletion of revisions: the error alone.

#include "protocol/kestResponseInfo.h"

class kestResponseDeleteRev : public kestResponseInfo
{
};
