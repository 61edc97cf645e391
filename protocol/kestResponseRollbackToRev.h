#pragma once
// The answer to a rollback: the error alone.

#include "protocol/kestResponseInfo.h"

class kestResponseRollbackToRev : public kestResponseInfo
{
};
