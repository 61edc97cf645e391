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
    // A report names the vault's documents and the user's paths: only its
    // user reads it.
    const bool opened = mode == CreateNew ? m_file.open(flags, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                                          : m_file.open(flags);
    if (!opened) {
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

void kestReportFile::EncodeTo(QStringView text, QByteArray& out)
{
    // At most three bytes per UTF-16 unit (a surrogate pair gives four for
    // two), and "\n" grows to two: room for all of it once, then no checks.
    const qsizetype start = out.size();
    out.resize(start + text.size() * 3);
    char* at = out.data() + start;
    const char16_t* units = text.utf16();
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char32_t unit = units[i];
        if (unit < 0x80) {
            if (unit == '\n')
                *at++ = '\r';
            *at++ = char(unit);
        } else if (unit < 0x800) {
            *at++ = char(0xC0 | (unit >> 6));
            *at++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(char16_t(unit), units[++i]);
            *at++ = char(0xF0 | (code >> 18));
            *at++ = char(0x80 | ((code >> 12) & 0x3F));
            *at++ = char(0x80 | ((code >> 6) & 0x3F));
            *at++ = char(0x80 | (code & 0x3F));
        } else {
            // A lone surrogate is no character: the replacement character stands for it.
            const char32_t code = QChar::isSurrogate(unit) ? char32_t(0xFFFD) : unit;
            *at++ = char(0xE0 | (code >> 12));
            *at++ = char(0x80 | ((code >> 6) & 0x3F));
            *at++ = char(0x80 | (code & 0x3F));
        }
    }
    out.resize(at - out.data());
}

QByteArray kestReportFile::Encode(const QString& text)
{
    QByteArray bytes;
    EncodeTo(text, bytes);
    return bytes;
}

bool kestReportFile::WriteString(const QString& text)
{
    return WriteStrings({QStringView(text)});
}

bool kestReportFile::WriteStrings(std::initializer_list<QStringView> pieces)
{
    if (!m_file.isOpen())
        return false;
    m_buffer.resize(0);
    for (QStringView piece : pieces)
        EncodeTo(piece, m_buffer);
    const qint64 start = m_file.pos();
    if (WriteWhole(m_file, m_buffer))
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
