/*
 * Adapts a QFile opened for reading to the CFile interface. Reads pass straight through, any write
 * throws access denied, and a seek from the current position or the end is turned into an absolute
 * target before QFile is asked.
 */
#include "platform/CDiskFile.h"

#include "platform/CException.h"
#include "platform/UserFile.h"

bool CDiskFile::OpenForReading(const QString& path)
{
    // Reopening on a new path first closes any file this object still has open.
    Close();
    // Only a regular file: a pipe or a device would block the upload or never end.
    return OpenUserFile(m_file, path);
}

quint32 CDiskFile::Read(void* buffer, quint32 count)
{
    if (!m_file.isOpen())
        AfxThrowFileException(CFileException::accessDenied);
    const qint64 read = m_file.read(static_cast<char*>(buffer), count);
    // QFile reports failure as -1; a short or zero count is the end of the file and is returned as
    // it is.
    if (read < 0)
        AfxThrowFileException(CFileException::hardIO);
    return quint32(read);
}

void CDiskFile::Write(const void*, quint32)
{
    AfxThrowFileException(CFileException::accessDenied);
}

qint64 CDiskFile::Seek(qint64 offset, int from)
{
    qint64 target = offset;
    if (from == current)
        target += m_file.pos();
    else if (from == end)
        target += m_file.size();
    // A negative target, such as -10 from begin, throws badSeek without asking QFile at all.
    if (target < 0 || !m_file.seek(target))
        AfxThrowFileException(CFileException::badSeek);
    return target;
}

qint64 CDiskFile::GetPosition() const
{
    return m_file.pos();
}

qint64 CDiskFile::GetLength() const
{
    return m_file.size();
}

void CDiskFile::Close()
{
    if (m_file.isOpen())
        m_file.close();
}
