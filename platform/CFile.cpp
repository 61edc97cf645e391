/*
 * A base file that cannot seek: Seek, GetPosition and GetLength all throw badSeek unless a
 * subclass overrides them.
 */
#include "platform/CFile.h"

#include "platform/CException.h"

qint64 CFile::Seek(qint64, int)
{
    AfxThrowFileException(CFileException::badSeek);
}

qint64 CFile::GetPosition() const
{
    AfxThrowFileException(CFileException::badSeek);
}

qint64 CFile::GetLength() const
{
    AfxThrowFileException(CFileException::badSeek);
}
