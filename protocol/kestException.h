#pragma once
// An exception with a code and a formatted text. Thrown by pointer; whoever
// catches it deletes it.

#include "protocol/kestStringUtils.h"

#include <QString>

class kestException
{
public:
    // The text is the printf-style format filled with the arguments; the
    // arguments are texts or numbers, never formats themselves.
    template <typename... Args>
    explicit kestException(int code, const QString& format = QString(), const Args&... args)
        : m_code(code), m_message(FormatString(format, args...))
    {
    }
    virtual ~kestException() = default;

    int GetCode() const { return m_code; }
    QString GetMessage() const { return m_message; }

private:
    int m_code;
    QString m_message;
};
