#pragma once
// An exception with a code and a formatted text. Thrown by pointer; whoever
// catches it deletes it.

#include <QString>

class kestException
{
public:
    // The text is the format filled with the arguments; the arguments are
    // texts or numbers, never formats themselves.
    template <typename... Args>
    explicit kestException(int code, const QString& format = QString(), const Args&... args)
        : m_code(code), m_message(fill(format, args...))
    {
    }
    virtual ~kestException() = default;

    int GetCode() const { return m_code; }
    QString GetMessage() const { return m_message; }

private:
    static QString fill(const QString& format) { return format; }
    template <typename First, typename... Rest>
    static QString fill(const QString& format, const First& first, const Rest&... rest)
    {
        return fill(format.arg(first), rest...);
    }

    int m_code;
    QString m_message;
};
