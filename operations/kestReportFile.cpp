#include "operations/kestReportFile.h"

#include "platform/WholeFile.h"

bool kestReportFile::Open(const QString& path, OpenMode mode, QString* error)
{
    Close();
    m_file.setFileName(path);
    // Unbuffered: a line that does not fit is cut back at once and never
    // written later by a flush at close.
    const QIODevice::OpenMode flags =
        QIODevice::ReadWrite | QIODevice::Unbuffered |
        (mode == CreateNew ? QIODevice::NewOnly : QIODevice::ExistingOnly);
    if (!m_file.open(flags)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    if (mode == CreateNew && !WriteWhole(m_file, QByteArrayLiteral("\xEF\xBB\xBF"))) {
        if (error)
            *error = m_file.errorString();
        m_file.close();
        m_file.remove();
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
    const qint64 start = m_file.pos();
    if (WriteWhole(m_file, bytes))
        return true;
    // A full disk takes part of a line: the report keeps whole lines only.
    m_file.resize(start);
    m_file.seek(start);
    return false;
}

void kestReportFile::Close()
{
    if (m_file.isOpen())
        m_file.close();
}
