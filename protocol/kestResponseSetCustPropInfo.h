#pragma once
// The answer to storing the custom property definitions: the error alone.

#include "protocol/kestResponseInfo.h"

class kestResponseSetCustPropInfo : public kestResponseInfo
{
};
