/*
 * Reads from an abstract source: little-endian integers, raw byte runs, and three kinds of text.
 * These are positional strings (marker and count), archive strings (length prefixes that
 * escalate), and plain narrow or wide strings with an int32 length. Every length read from the
 * input passes requireAvailable before any buffer grows. Raw then pulls bytes in 64 KiB pieces, so
 * a large length on a socket grows the buffer only as data arrives. A bad length or short input
 * throws TestVaultError.
 */
#include "testvault/TestVaultReader.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultWriter.h"

#include <QtEndian>

#include <cstring>

namespace {
// A forged length allocates no more than one piece before bytes arrive.
constexpr qint64 kPiece = 65536;
} // namespace

void TestVaultBufferSource::Take(char* out, qint64 count)
{
    // The position does not move on a refused count, and nothing is copied.
    if (count < 0 || count > Remaining())
        throw TestVaultError("short input: " + std::to_string(count) + " bytes wanted, " +
                             std::to_string(Remaining()) + " left");
    if (count > 0)
        std::memcpy(out, m_bytes.constData() + m_position, size_t(count));
    m_position += count;
}

// With a known remaining size, count must fit in left / unitSize; for example, 10 bytes left with
// unit 4 allow 2. On a source that returns -1, the ceiling applies instead. That is kMaxTextBytes
// for single bytes and kMaxCount for larger units, lowered to Allowance / unitSize when the source
// gives one.
void TestVaultReader::requireAvailable(qint64 count, qint64 unitSize, const char* what) const
{
    if (count < 0)
        throw TestVaultError(std::string("negative ") + what);
    const qint64 left = m_source.Remaining();
    qint64 ceiling = unitSize == 1 ? kMaxTextBytes : kMaxCount;
    if (const qint64 allowance = m_source.Allowance(); allowance >= 0)
        ceiling = qMin(ceiling, allowance / unitSize);
    if (left >= 0 ? count > left / unitSize : count > ceiling)
        throw TestVaultError(std::string(what) + " larger than the input: " + std::to_string(count));
}

quint8 TestVaultReader::Byte()
{
    char b;
    m_source.Take(&b, 1);
    return quint8(b);
}

quint16 TestVaultReader::Word()
{
    char b[2];
    m_source.Take(b, 2);
    return qFromLittleEndian<quint16>(b);
}

qint32 TestVaultReader::Int()
{
    char b[4];
    m_source.Take(b, 4);
    return qFromLittleEndian<qint32>(b);
}

qint64 TestVaultReader::Int64()
{
    char b[8];
    m_source.Take(b, 8);
    return qFromLittleEndian<qint64>(b);
}

QByteArray TestVaultReader::Raw(qint64 count)
{
    requireAvailable(count, 1, "byte count");
    QByteArray out;
    // A 150000-byte run arrives as 65536, 65536, then 18928 bytes.
    while (out.size() < count) {
        const qint64 piece = qMin(kPiece, count - out.size());
        const qint64 at = out.size();
        out.resize(at + piece);
        m_source.Take(out.data() + at, piece);
    }
    return out;
}

QString TestVaultReader::utf16(qint64 byteCount)
{
    if (byteCount % 2 != 0)
        throw TestVaultError("odd UTF-16 byte count");
    const QByteArray bytes = Raw(byteCount);
    // Each little-endian byte pair becomes one QChar.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text;
}

QString TestVaultReader::PositionalString()
{
    const qint32 marker = Int();
    const qint32 count = Int();
    // A zero count gives an empty string whatever the marker is. Otherwise a zero marker means
    // narrow bytes, and any other marker means count is a UTF-16 byte count.
    if (count == 0)
        return QString();
    if (marker == 0)
        return TestVaultWriter::FromAnsi(Raw(count));
    QString text = utf16(count);
    // The stream's texts end at their first NUL.
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QStringList TestVaultReader::strings(qint64 count)
{
    QStringList out;
    out.reserve(qMin<qint64>(count, 1024));
    for (qint64 i = 0; i < count; ++i)
        out.append(ArchiveString());
    return out;
}

qint32 TestVaultReader::Count(qint64 minBytesEach, const char* what)
{
    const qint32 count = Int();
    // The unit is at least 1, so requireAvailable never divides by zero.
    requireAvailable(count, qMax<qint64>(1, minBytesEach), what);
    return count;
}

QStringList TestVaultReader::PositionalArray()
{
    // Each text takes at least its 8-byte marker and count.
    const qint32 count = Count(8, "array count");
    QStringList out;
    // The reserve is capped, so a large but accepted count does not preallocate it all.
    out.reserve(qMin(count, 1024));
    for (qint32 i = 0; i < count; ++i)
        out.append(PositionalString());
    return out;
}

QString TestVaultReader::ArchiveString()
{
    quint8 first = Byte();
    bool wide = false;
    quint32 units = first;
    // Length prefix: a byte below 0xFF is the length. 0xFF brings a word, and the word 0xFFFF
    // brings an int32. The word 0xFFFE marks Unicode and restarts the prefix; bytes FF FE FF 05
    // give 5 wide units, that is 10 bytes.
    if (first == 0xFF) {
        quint16 word = Word();
        if (word == 0xFFFE) {
            // The Unicode marker; the real length follows.
            wide = true;
            first = Byte();
            units = first;
            if (first == 0xFF)
                word = Word();
        }
        if (first == 0xFF) {
            units = word;
            if (word == 0xFFFF)
                units = quint32(Int());
        }
    }
    if (!wide)
        return TestVaultWriter::FromAnsi(Raw(qint64(units)));
    // Checked before doubling, so a large int32 unit count cannot overflow into a byte count that
    // passes.
    if (qint64(units) > kMaxTextBytes / 2)
        throw TestVaultError("archive string too long");
    return utf16(qint64(units) * 2);
}

quint32 TestVaultReader::ArchiveCount()
{
    const quint16 word = Word();
    // A word below 0xFFFF is the count itself; 0xFFFF means an int32 follows.
    if (word != 0xFFFF)
        return word;
    return quint32(Int());
}

QStringList TestVaultReader::ArchiveStringArray()
{
    const quint32 count = ArchiveCount();
    // Each string takes at least its one-byte length.
    requireAvailable(qint64(count), 1, "string count");
    // kMaxCount holds here even when the source knows its remaining size.
    if (qint64(count) > kMaxCount)
        throw TestVaultError("string count too large");
    return strings(count);
}

QStringList TestVaultReader::ArchiveStringList32()
{
    const qint32 count = Int();
    requireAvailable(count, 1, "string count");
    if (count > kMaxCount)
        throw TestVaultError("string count too large");
    return strings(count);
}

QString TestVaultReader::NarrowString()
{
    // A negative or too long int32 length is refused inside Raw.
    return TestVaultWriter::FromAnsi(Raw(Int()));
}

QString TestVaultReader::WideString()
{
    // The int32 is a byte count; utf16 refuses an odd one and Raw a negative one.
    return utf16(Int());
}
