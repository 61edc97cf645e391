/*
 * Turns each exception's cause into message text and throws the exceptions as heap objects, which
 * the catcher then releases.
 */
#include "platform/CException.h"

QString CFileException::GetErrorMessage() const
{
    // The message holds only numbers: cause 9 with OS error -1 reads "File error 9 (system error
    // -1)."
    return QStringLiteral("File error %1 (system error %2).").arg(m_cause).arg(m_lOsError);
}

QString CArchiveException::GetErrorMessage() const
{
    switch (m_cause) {
    case endOfFile:
        return QStringLiteral("Unexpected end of archive.");
    case badIndex:
        return QStringLiteral("Invalid object index in archive.");
    case badClass:
        return QStringLiteral("Unknown class in archive.");
    case badSchema:
        return QStringLiteral("Unsupported class version in archive.");
    case readOnly:
        return QStringLiteral("Archive is open for loading only.");
    case writeOnly:
        return QStringLiteral("Archive is open for storing only.");
    // The none and genericException causes, and any number outside the enum, fall back to printing
    // the bare number.
    default:
        return QStringLiteral("Archive error %1.").arg(m_cause);
    }
}

void AfxThrowMemoryException()
{
    throw new CMemoryException();
}

void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException();
}

void AfxThrowFileException(int cause, long osError)
{
    throw new CFileException(cause, osError);
}

void AfxThrowArchiveException(int cause)
{
    throw new CArchiveException(cause);
}
