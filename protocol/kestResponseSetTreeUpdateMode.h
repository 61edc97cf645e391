#pragma once
// The answer to setting the tree update mode: the error alone.

#include "protocol/kestResponseInfo.h"

class kestResponseSetTreeUpdateMode : public kestResponseInfo
{
};
