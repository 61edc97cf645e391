#include "platform/DxfGroupReader.h"

#include <QIODevice>

#include <cstring>

namespace {

// Group codes run from -5 (persistent reactor chains) to 1071 (extended data).
constexpr int kLowestCode = -5;
constexpr int kHighestCode = 1071;

// A group code: at most four digits, perhaps a minus sign, perhaps padded.
bool ParseCode(QByteArrayView line, int& code)
{
    const char* at = line.data();
    const char* end = at + line.size();
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    while (end > at && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    const bool negative = at < end && *at == '-';
    at += negative ? 1 : 0;
    if (at == end || end - at > 4)
        return false;
    int value = 0;
    for (; at < end; ++at) {
        if (*at < '0' || *at > '9')
            return false;
        value = value * 10 + (*at - '0');
    }
    code = negative ? -value : value;
    return true;
}

} // namespace

DxfGroupReader::DxfGroupReader(QIODevice& device) : m_device(device)
{
    // Twice the longest line: whatever is left of a line after a piece fits,
    // with room for the next piece behind it.
    m_buffer.resize(2 * kMaxLine);
}

bool DxfGroupReader::Fail(const QString& message)
{
    m_error = message;
    m_finished = true;
    return false;
}

bool DxfGroupReader::Fill()
{
    char* data = m_buffer.data();
    if (m_begin > 0) {
        std::memmove(data, data + m_begin, size_t(m_end - m_begin));
        m_end -= m_begin;
        m_begin = 0;
    }
    const qint64 read = m_device.read(data + m_end, m_buffer.size() - m_end);
    if (read < 0)
        return Fail(QStringLiteral("The drawing cannot be read: %1").arg(m_device.errorString()));
    if (read == 0)
        m_deviceDone = true;
    m_end += qsizetype(read);
    return true;
}

DxfGroupReader::Line DxfGroupReader::ReadLine(QByteArrayView& line)
{
    // Almost every line lies whole in the buffer: find it and go.
    const char* start = m_buffer.constData() + m_begin;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', size_t(m_end - m_begin)));
    if (newline && newline - start <= kMaxLine) {
        qsizetype length = newline - start;
        m_begin += length + 1;
        if (length > 0 && start[length - 1] == '\r')
            --length;
        line = QByteArrayView(start, length);
        ++m_line;
        return Line::Read;
    }
    return ReadLineAcrossPieces(line);
}

DxfGroupReader::Line DxfGroupReader::ReadLineAcrossPieces(QByteArrayView& line)
{
    for (;;) {
        const char* start = m_buffer.constData() + m_begin;
        const qsizetype available = m_end - m_begin;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', size_t(available)));
        qsizetype length = -1;
        if (newline) {
            length = newline - start;
            m_begin += length + 1;
        } else if (m_deviceDone) {
            if (available == 0)
                return Line::End;
            length = available; // the last line may end without a line break
            m_begin = m_end;
        }
        if (length >= 0) {
            if (length > kMaxLine) {
                Fail(QStringLiteral("Line %1 of the drawing is longer than %2 bytes.")
                         .arg(m_line + 1)
                         .arg(kMaxLine));
                return Line::Fault;
            }
            if (length > 0 && start[length - 1] == '\r')
                --length;
            line = QByteArrayView(start, length);
            ++m_line;
            return Line::Read;
        }
        if (available > kMaxLine) {
            Fail(QStringLiteral("Line %1 of the drawing is longer than %2 bytes.")
                     .arg(m_line + 1)
                     .arg(kMaxLine));
            return Line::Fault;
        }
        if (!Fill())
            return Line::Fault;
    }
}

bool DxfGroupReader::Next()
{
    if (m_finished)
        return false;
    m_value = {};
    QByteArrayView line;
    const Line codeLine = ReadLine(line);
    if (codeLine != Line::Read) {
        m_finished = true;
        return false;
    }
    if (!m_started) {
        m_started = true;
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        // The binary form opens with a sentinel line ending in "Binary DXF";
        // it is a different format altogether.
        if (line.contains("Binary DXF"))
            return Fail(
                QStringLiteral("This is a binary DXF drawing; only DXF drawings saved as text can be read."));
        if (line.startsWith("AC1"))
            return Fail(QStringLiteral("This is a DWG drawing, not a DXF drawing."));
    }
    int code = 0;
    if (!ParseCode(line, code) || code < kLowestCode || code > kHighestCode)
        return Fail(QStringLiteral("Line %1 of the drawing holds no group code.").arg(m_line));
    if (ReadLine(line) != Line::Read) {
        if (m_error.isEmpty())
            Fail(QStringLiteral("The drawing ends inside a group at line %1.").arg(m_line));
        return false;
    }
    m_code = code;
    m_value = line;
    if (code == 0 && line.size() == 3 && std::memcmp(line.data(), "EOF", 3) == 0) {
        m_finished = true;
        return false;
    }
    return true;
}
