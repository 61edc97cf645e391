#pragma once
// The answer to a rename: the error alone.

#include "protocol/kestResponseInfo.h"

class kestResponseRenameDoc : public kestResponseInfo
{
};
