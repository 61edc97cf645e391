#pragma once
// Asks for the custom property definitions; the same bare body serves
// several codes on both ports.

#include "protocol/kestRequestInfoNoParams.h"

class kestRequestGetCustPropInfo : public kestRequestInfoNoParams
{
public:
    explicit kestRequestGetCustPropInfo(int requestCode) : kestRequestInfoNoParams(requestCode) {}
};
