#pragma once
// Everything that travels in the positional value stream writes its values
// into a store and reads them back in the same order. Write does nothing and
// returns 0 unless the store is writing; Read likewise unless it is reading.

class XMLStore;

class XMLObj
{
public:
    virtual ~XMLObj() = default;
    virtual int Write(XMLStore& store) const = 0;
    virtual int Read(XMLStore& store) = 0;
};
