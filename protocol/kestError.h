#pragma once
// The error record at the head of nearly every response: a code (0 is
// success) and the server's text. Validation code also throws it by value.

#include "protocol/XMLObj.h"

#include <QString>

class kestError : public XMLObj
{
public:
    explicit kestError(int code = 0, const QString& message = QString()) : m_code(code), m_message(message) {}
    kestError(const kestError& other) = default;
    kestError& operator=(const kestError& other)
    {
        m_message = other.m_message;
        m_code = other.m_code;
        return *this;
    }

    int GetErrorCode() const { return m_code; }
    int GetCode() const { return m_code; }
    bool IsOK() const { return m_code == 0; }
    bool IsNoError() const { return m_code == 0; }
    QString GetErrorMessage() const { return m_message; }
    bool SetErrorCode(int code)
    {
        m_code = code;
        return true;
    }
    bool SetErrorMessage(const QString& message)
    {
        m_message = message;
        return true;
    }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    int m_code;
    QString m_message;
};
