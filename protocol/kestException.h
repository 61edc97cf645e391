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
    static QString text(const QString& value) { return value; }
    static QString text(const char* value) { return QString::fromUtf8(value); }
    template <typename Number> static QString text(Number value) { return QString::number(value); }
    // One pass over the format, so a "%1" inside an argument stays as it is.
    static QString fill(const QString& format) { return format; }
    template <typename... All> static QString fill(const QString& format, const All&... all)
    {
        return format.arg(text(all)...);
    }

    int m_code;
    QString m_message;
};
