#pragma once
// Raised by the value stream on a wrong mode or a short read. Thrown by
// pointer; whoever catches it deletes it.

#include "protocol/kestError.h"

#include <QString>

class XMLStoreException
{
public:
    explicit XMLStoreException(const QString& message) : m_message(message) {}
    virtual ~XMLStoreException() = default;

    static void Delete(XMLStoreException* e) { delete e; }
    QString GetMessage() const { return m_message; }
    // Every stream failure is a communication failure to the caller.
    kestError GetError() const { return kestError(40, m_message); }

private:
    QString m_message;
};
