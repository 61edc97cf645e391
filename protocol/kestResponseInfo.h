#pragma once
// The base of every response class: the embedded error record, which nearly
// every response body begins with.

#include "protocol/XMLObj.h"
#include "protocol/kestError.h"

class kestResponseInfo : public XMLObj
{
public:
    kestResponseInfo() = default;
    explicit kestResponseInfo(const kestError& error) : m_error(error) {}

    int Write(XMLStore& store) const override;
    // A stream failure inside the error record becomes code 40; the message
    // keeps what it held.
    int Read(XMLStore& store) override;

    int GetErrorCode() const { return m_error.GetErrorCode(); }
    void SetError(int code, const QString& message)
    {
        m_error.SetErrorCode(code);
        m_error.SetErrorMessage(message);
    }
    void AssignError(const kestError& error) { m_error = error; }
    kestError GetError() const { return m_error; }
    kestError& Error() { return m_error; }

private:
    kestError m_error;
};
