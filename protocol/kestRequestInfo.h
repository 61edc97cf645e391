#pragma once
// The base of every request class. A request that sends its code first
// begins its body with the int "Request"; the others send the code only in
// the request header.

#include "protocol/XMLObj.h"

class kestRequestInfo : public XMLObj
{
public:
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;
    // Whether the fields allow the request to be sent; a refused request
    // never reaches the wire.
    virtual int IsValid() const = 0;
    virtual int GetRequestCode() const = 0;
};
