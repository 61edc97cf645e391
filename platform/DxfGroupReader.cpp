/*
 * Turns a QIODevice into a stream of group-code pairs, reading through one fixed buffer whose
 * unread window runs from m_begin to m_end and slides forward as Fill moves the unread tail to the
 * front. On its first call, Next picks the form: a matching sentinel sends every later call down
 * the binary path (StartBinary, NextBinary, ReadBinaryValue), and anything else takes the text
 * path of two ReadLine calls per pair. Values are views into the buffer or into m_number, so the
 * next Fill or pair overwrites them. Every fault goes through Fail, which sets m_error and
 * m_finished, so each later Next returns false at once.
 */
#include "platform/DxfGroupReader.h"

#include <QIODevice>
#include <QtEndian>

#include <charconv>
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
    // Four digits at most also keep value far inside int, so the loop below cannot overflow.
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

// The drawing's closing group: a group 0 whose value is EOF, compared as a
// drawing's numbers, version and code page are, without the blanks a writer
// may pad it with: "EOF  " closes the drawing as "EOF" does, "EOFX" does not.
bool IsClosingGroup(int code, QByteArrayView value)
{
    return code == 0 && value.trimmed() == "EOF";
}

// How the binary form stores the value of each group code.
enum class BinaryValue
{
    String,
    Chunk,
    Int16,
    Int32,
    Int64,
    Double,
    Flag
};

// The ranges are tried in order and anything outside them is a string. For example, code 10 is a
// Double, 1071 an Int32 (1060 to 1070 are Int16), and 0, 1 and 999 are strings.
BinaryValue BinaryValueOf(int code)
{
    auto in = [code](int first, int last) { return code >= first && code <= last; };
    if (in(310, 319) || code == 1004)
        return BinaryValue::Chunk;
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return BinaryValue::Double;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return BinaryValue::Int16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071)
        return BinaryValue::Int32;
    if (in(160, 169))
        return BinaryValue::Int64;
    if (in(290, 299))
        return BinaryValue::Flag;
    return BinaryValue::String;
}

// Strings and chunks carry their own length in the data and come out as 0 here; ReadBinaryValue
// handles both before it asks for a size.
qsizetype BinaryValueSize(BinaryValue kind)
{
    switch (kind) {
    case BinaryValue::Int16:
        return 2;
    case BinaryValue::Int32:
        return 4;
    case BinaryValue::Int64:
    case BinaryValue::Double:
        return 8;
    case BinaryValue::Flag:
        return 1;
    case BinaryValue::String:
    case BinaryValue::Chunk:
        break;
    }
    return 0;
}

} // namespace

// The buffer is sized once here and never grows; kMaxLine bounds every line and string instead.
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

// Fill moves the unread bytes to the front and adds m_begin to m_offset, so Offset() keeps the
// absolute position. It then reads into the free tail. With m_begin 100 and m_end 150, 50 bytes
// move, m_offset grows by 100 and up to size - 50 bytes are read. Views taken before the move now
// point at shifted bytes.
bool DxfGroupReader::Fill()
{
    char* data = m_buffer.data();
    if (m_begin > 0) {
        std::memmove(data, data + m_begin, size_t(m_end - m_begin));
        m_end -= m_begin;
        m_offset += m_begin;
        m_begin = 0;
    }
    const qint64 read = m_device.read(data + m_end, m_buffer.size() - m_end);
    if (read < 0)
        return Fail(QStringLiteral("The drawing cannot be read: %1").arg(m_device.errorString()));
    // A zero-byte read is the only end signal; once it is set, Ensure and ReadLineAcrossPieces
    // stop asking the device for more.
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
    // Only a break within kMaxLine bytes is taken here; a longer line, or a line whose break has
    // not yet been read, goes to the slow path, which fills or fails.
    if (newline && newline - start <= kMaxLine) {
        qsizetype length = newline - start;
        m_begin += length + 1;
        // Only a single CR right before the LF is dropped, so CRLF and LF lines read alike.
        if (length > 0 && start[length - 1] == '\r')
            --length;
        line = QByteArrayView(start, length);
        ++m_line;
        return Line::Read;
    }
    return ReadLineAcrossPieces(line);
}

// The loop ends in one of three ways: a break is found, the data end, or more than kMaxLine bytes
// sit without a break. Otherwise it fills and searches again. After a fill the tail is at most
// kMaxLine bytes in a buffer of twice that, so a line of kMaxLine bytes plus its break always
// fits.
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
            // Only at the end of the data may the rest be taken without a break; before that, a
            // missing break only means the line is not yet read.
            length = available; // the last line may end without a line break
            m_begin = m_end;
        }
        if (length >= 0) {
            // A break can lie beyond kMaxLine once the buffer holds more, for example a 70000-byte
            // line whose LF is already read; it is refused like one that does not fit.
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

// Ensure returns false both at the end of the data and on a device fault; callers tell them apart
// by m_error, which is why they go through CutShort or Truncated.
bool DxfGroupReader::Ensure(qsizetype count)
{
    while (m_end - m_begin < count && !m_deviceDone)
        if (!Fill())
            return false;
    return m_end - m_begin >= count;
}

bool DxfGroupReader::CutShort(const QString& message)
{
    // A fault of the device that came first is the better reason.
    return m_error.isEmpty() ? Fail(message) : false;
}

bool DxfGroupReader::Truncated(qint64 at)
{
    return CutShort(QStringLiteral("The binary DXF drawing ends inside the group at byte %1.").arg(at));
}

// Next has already matched the sentinel, so it is skipped here. The two bytes after it are only
// peeked, not consumed. With one-byte codes a first group 0 followed by "SECTION" reads 00 53,
// which is 0x5300 and neither 0 nor 999, so wide codes stay off.
bool DxfGroupReader::StartBinary()
{
    m_binary = true;
    m_begin += qsizetype(sizeof(kBinarySentinel));
    // Every drawing opens with a group 0 (its first section) or a 999
    // comment; read as a two-byte code, either tells the two forms apart.
    if (Ensure(2)) {
        const auto* bytes = reinterpret_cast<const uchar*>(m_buffer.constData() + m_begin);
        const int first = qFromLittleEndian<qint16>(bytes);
        m_wideCodes = first == 0 || first == 999;
    }
    // If the data end right after the sentinel, no error is set yet and m_wideCodes stays false;
    // NextBinary then reports the missing EOF at byte 22.
    return m_error.isEmpty() ? NextBinary() : false;
}

bool DxfGroupReader::NextBinary()
{
    // at is the absolute offset of the group's first byte, and every message about this group
    // names it.
    const qint64 at = Offset();
    // A drawing cut between two groups leaves nothing half-read: only its
    // missing EOF tells it from a whole one, and all that followed the cut
    // (blocks, inserts, references) would otherwise be lost without a word.
    if (!Ensure(1))
        return CutShort(
            at == qint64(sizeof(kBinarySentinel))
                ? QStringLiteral("The binary DXF drawing ends at byte %1 without its closing EOF group.")
                      .arg(at)
                : QStringLiteral("The binary DXF drawing's last group, ending at byte %1, is not its closing "
                                 "EOF group.")
                      .arg(at));
    const auto* bytes = reinterpret_cast<const uchar*>(m_buffer.constData() + m_begin);
    int code = bytes[0];
    // With one-byte codes, 255 escapes to a two-byte code behind it: FF E7 03 skips one byte,
    // reads 999 and consumes three bytes in all.
    if (m_wideCodes || code == 255) {
        const qsizetype skip = m_wideCodes ? 0 : 1;
        if (!Ensure(skip + 2))
            return Truncated(at);
        // Ensure may have moved the window, so the pointer is taken again before it is read.
        bytes = reinterpret_cast<const uchar*>(m_buffer.constData() + m_begin);
        code = qFromLittleEndian<qint16>(bytes + skip);
        m_begin += skip + 2;
    } else {
        m_begin += 1;
    }
    // A two-byte code can be any 16-bit value, including negative ones; anything outside -5 to
    // 1071 is treated as damage, not as an unknown group.
    if (code < kLowestCode || code > kHighestCode)
        return Fail(QStringLiteral("Byte %1 of the binary DXF drawing holds no group code.").arg(at));
    if (!ReadBinaryValue(code, at))
        return false;
    m_code = code;
    // The EOF group still sets m_code and m_value before the reader stops, so Code() and Value()
    // show it after Next returns false.
    if (IsClosingGroup(code, m_value)) {
        m_finished = true;
        return false;
    }
    return true;
}

bool DxfGroupReader::ReadBinaryValue(int code, qint64 at)
{
    const BinaryValue kind = BinaryValueOf(code);
    if (kind == BinaryValue::String) {
        for (;;) {
            const char* start = m_buffer.constData() + m_begin;
            const qsizetype available = m_end - m_begin;
            // The NUL is searched for only within kMaxLine + 1 bytes, so a string of exactly
            // kMaxLine bytes plus its NUL is accepted and one byte more is refused.
            const auto* nul =
                static_cast<const char*>(std::memchr(start, '\0', size_t(qMin(available, kMaxLine + 1))));
            if (nul) {
                m_value = QByteArrayView(start, nul - start);
                m_begin += m_value.size() + 1;
                return true;
            }
            if (available > kMaxLine)
                return Fail(
                    QStringLiteral("The string at byte %1 of the binary DXF drawing is longer than %2 bytes.")
                        .arg(at)
                        .arg(kMaxLine));
            // With the data ended and no NUL in what is left, the string is cut inside its group.
            if (m_deviceDone)
                return Truncated(at);
            if (!Fill())
                return false;
        }
    }
    // The length byte allows up to 255 bytes, which become up to 510 hex characters and fit the
    // 512 bytes of m_number. Two bytes 1F A0 come out as "1FA0", in uppercase.
    if (kind == BinaryValue::Chunk) {
        if (!Ensure(1))
            return Truncated(at);
        const qsizetype length = static_cast<uchar>(m_buffer.at(m_begin));
        if (!Ensure(1 + length))
            return Truncated(at);
        const auto* chunk = reinterpret_cast<const uchar*>(m_buffer.constData() + m_begin + 1);
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (qsizetype i = 0; i < length; ++i) {
            m_number[2 * i] = kHex[chunk[i] >> 4];
            m_number[2 * i + 1] = kHex[chunk[i] & 0xf];
        }
        m_value = QByteArrayView(m_number, 2 * length);
        m_begin += 1 + length;
        return true;
    }
    // Fixed-size values are read little-endian and written as decimal text. Doubles use to_chars
    // without a format, which gives the shortest text that reads back as the same value, so the
    // bits of 1.5 give "1.5". A flag byte comes out as 0 to 255.
    const qsizetype size = BinaryValueSize(kind);
    if (!Ensure(size))
        return Truncated(at);
    const auto* bytes = reinterpret_cast<const uchar*>(m_buffer.constData() + m_begin);
    m_begin += size;
    char* const end = m_number + sizeof(m_number);
    std::to_chars_result written{};
    switch (kind) {
    case BinaryValue::Int16:
        written = std::to_chars(m_number, end, qFromLittleEndian<qint16>(bytes));
        break;
    case BinaryValue::Int32:
        written = std::to_chars(m_number, end, qFromLittleEndian<qint32>(bytes));
        break;
    case BinaryValue::Int64:
        written = std::to_chars(m_number, end, qFromLittleEndian<qint64>(bytes));
        break;
    case BinaryValue::Double: {
        const quint64 bits = qFromLittleEndian<quint64>(bytes);
        double value = 0;
        std::memcpy(&value, &bits, sizeof(value));
        written = std::to_chars(m_number, end, value);
        break;
    }
    case BinaryValue::Flag:
        written = std::to_chars(m_number, end, int(bytes[0]));
        break;
    case BinaryValue::String:
    case BinaryValue::Chunk:
        break;
    }
    m_value = QByteArrayView(m_number, written.ptr - m_number);
    return true;
}

bool DxfGroupReader::Next()
{
    if (m_finished)
        return false;
    // The value is cleared first so that a call that fails leaves no view into bytes a Fill may
    // since have moved.
    m_value = {};
    if (m_binary)
        return NextBinary();
    if (!m_started) {
        constexpr qsizetype sentinel = sizeof(kBinarySentinel);
        // A file shorter than the 22-byte sentinel fails Ensure and is read as text, so a tiny
        // text drawing still works.
        if (Ensure(sentinel) && std::memcmp(m_buffer.constData() + m_begin, kBinarySentinel, sentinel) == 0) {
            m_started = true;
            return StartBinary();
        }
        // Ensure may have failed on a device fault rather than on short data; that fault ends
        // reading here.
        if (!m_error.isEmpty()) {
            m_finished = true;
            return false;
        }
    }
    QByteArrayView line;
    const Line codeLine = ReadLine(line);
    if (codeLine == Line::Fault)
        return false;
    if (codeLine == Line::End) // as in the binary form, only the EOF group ends a drawing
        return CutShort(m_line == 0
                            ? QStringLiteral("The file is empty: it holds no DXF drawing.")
                            : QStringLiteral("The drawing's last group, ending at line %1, is not its "
                                             "closing EOF group.")
                                  .arg(m_line));
    // These checks run once, on the first line of a text drawing: a UTF-8 byte order mark is
    // dropped before the code is parsed, and first lines that belong to another kind of file are
    // refused by name.
    if (!m_started) {
        m_started = true;
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        // A binary drawing whose sentinel was damaged on the way.
        if (line.contains("Binary DXF"))
            return Fail(QStringLiteral("This binary DXF drawing does not open with the form's sentinel."));
        if (line.startsWith("AC1"))
            return Fail(QStringLiteral("This is a DWG drawing, not a DXF drawing."));
    }
    int code = 0;
    // The range check here matches the binary path's, so both forms refuse the same codes.
    if (!ParseCode(line, code) || code < kLowestCode || code > kHighestCode)
        return Fail(QStringLiteral("Line %1 of the drawing holds no group code.").arg(m_line));
    // A value line that is missing or faulty ends the drawing inside a pair; CutShort keeps a
    // device fault's message if Fill set one.
    if (ReadLine(line) != Line::Read)
        return CutShort(QStringLiteral("The drawing ends inside a group at line %1.").arg(m_line));
    m_code = code;
    m_value = line;
    if (IsClosingGroup(code, line)) {
        m_finished = true;
        return false;
    }
    return true;
}
