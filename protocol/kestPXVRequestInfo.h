#pragma once
// Asks for the viewer-format data of a revision. It stands outside the
// request family: no code in the body, no validity check of its own; the
// connection puts the code into the header and checks the name itself.

#include "protocol/XMLObj.h"

#include <QString>

class kestPXVRequestInfo : public XMLObj
{
public:
    // "Doc", "Rev".
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString m_Doc;
    QString m_Rev;
};
