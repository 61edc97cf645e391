/*
 * Defines an abstract base with a text message and four kinds of error: memory, file, archive and
 * invalid argument. File and archive exceptions carry a numeric cause, and file exceptions also
 * carry an operating-system error code; GetErrorMessage turns these into text. The four AfxThrow
 * functions allocate an exception with new, throw it and never return.
 */
#pragma once
// The framework's exception family. Like the framework, exceptions are thrown
// by pointer and released by whoever catches them, with Delete().

#include <QString>

class CException
{
public:
    virtual ~CException() = default;
    // This is only valid for an exception allocated with new, as the AfxThrow functions do; the
    // pointer dangles afterwards.
    void Delete() { delete this; }
    virtual QString GetErrorMessage() const = 0;
};

class CMemoryException : public CException
{
public:
    QString GetErrorMessage() const override { return QStringLiteral("Out of memory."); }
};

class CFileException : public CException
{
public:
    // These numbers are what m_cause holds and what the fallback message prints, so changing a
    // value changes both.
    enum Cause
    {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };
    CFileException(int cause, long osError) : m_cause(cause), m_lOsError(osError) {}
    QString GetErrorMessage() const override;

    int m_cause;
    long m_lOsError;
};

class CArchiveException : public CException
{
public:
    enum Cause
    {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };
    explicit CArchiveException(int cause) : m_cause(cause) {}
    QString GetErrorMessage() const override;

    int m_cause;
};

// An argument outside what the callee accepts, such as an index past the end.
class CInvalidArgException : public CException
{
public:
    QString GetErrorMessage() const override { return QStringLiteral("Invalid argument."); }
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
// osError defaults to -1 when the caller gives none.
[[noreturn]] void AfxThrowFileException(int cause, long osError = -1);
[[noreturn]] void AfxThrowArchiveException(int cause);
