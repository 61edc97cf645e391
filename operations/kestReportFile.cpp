#include "operations/kestReportFile.h"


bool kestReportFile::Open(const QString& path, OpenMode mode, QString* error)
{
    Close();
    m_file.setFileName(path);
    const QIODevice::OpenMode flags = mode == CreateNew ? QIODevice::ReadWrite | QIODevice::NewOnly
                                                        : QIODevice::ReadWrite | QIODevice::ExistingOnly;
    if (!m_file.open(flags)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    if (mode == CreateNew && m_file.write("\xEF\xBB\xBF", 3) != 3) {
        if (error)
            *error = m_file.errorString();
        m_file.close();
        return false;
    }
    if (mode == AppendExisting && !m_file.seek(m_file.size())) {
        if (error)
            *error = m_file.errorString();
        m_file.close();
        return false;
    }
    return true;
}

QByteArray kestReportFile::Encode(const QString& text)
{
    QString withLineEnds = text;
    withLineEnds.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return withLineEnds.toUtf8();
}

bool kestReportFile::WriteString(const QString& text)
{
    if (!m_file.isOpen())
        return false;
    const QByteArray bytes = Encode(text);
    return m_file.write(bytes) == bytes.size() && m_file.flush();
}

void kestReportFile::Close()
{
    if (m_file.isOpen())
        m_file.close();
}
