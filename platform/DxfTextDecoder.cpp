/*
 * Turns the raw bytes of a drawing's strings into QString, as the drawing's header directs.
 * Configure takes the header's version and code page: AC1021 and later, or a version that does not
 * parse, mean UTF-8; otherwise a CodePageDecoder is built for the code page, with ANSI_1252 when
 * none is given. Decode uses what the last Configure chose for each string and then resolves the
 * \U+ and \M+ escapes. Decoders for \M+ are built lazily and kept, and a failure leaves its reason
 * in m_error.
 */
#include "platform/DxfTextDecoder.h"

#include <charconv>

namespace {

// The code pages of the \M+n escape, by n.
constexpr const char* kMultiByteCodePages[] = {"ANSI_932", "ANSI_950", "ANSI_949", "ANSI_1361", "ANSI_936"};

// Code page names as drawings write them, beside the codec that reads them.
struct CodePageName
{
    const char* codePage;
    const char* codec;
};
// Names are matched exactly after trimming and uppercasing; names not listed here fall through to
// the numbered patterns in CodecName.
constexpr CodePageName kNamedCodePages[] = {
    {"ANSI_932", "windows-31j"}, {"DOS932", "windows-31j"},
    {"ANSI_936", "GBK"},         {"GB2312", "GB2312"},
    {"ANSI_949", "windows-949"}, {"KSC5601", "windows-949"},
    {"ANSI_950", "windows-950"}, {"BIG5", "Big5"},
    {"ANSI_1361", "johab"},      {"JOHAB", "johab"},
    {"MACINTOSH", "macintosh"},  {"ASCII", "US-ASCII"},
    {"UTF8", "UTF-8"},           {"UTF-8", "UTF-8"},
};

// A backslash also counts as not plain, because it may open an escape that needs resolving; only
// text free of both skips the decoders.
bool IsPlainAscii(QByteArrayView raw)
{
    for (const char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\')
            return false;
    return true;
}

// Any number of digits is accepted, and callers pass four: "00E9" gives 0xE9.
bool HexUnit(QStringView digits, char16_t& unit)
{
    unsigned value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const int digit = u >= '0' && u <= '9'   ? u - '0'
                          : u >= 'a' && u <= 'f' ? u - 'a' + 10
                          : u >= 'A' && u <= 'F' ? u - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + unsigned(digit);
    }
    unit = char16_t(value);
    return true;
}

} // namespace

// Matching is case-blind because of the trim and uppercase: "ansi_1251 " gives windows-1251,
// "DOS850" gives IBM850 and "ISO8859_15" gives ISO-8859-15. A name that matches nothing gives an
// empty result, and Configure then leaves no decoder.
QByteArray DxfTextDecoder::CodecName(QByteArrayView codePage)
{
    const QByteArray name = codePage.trimmed().toByteArray().toUpper();
    for (const CodePageName& entry : kNamedCodePages)
        if (name == entry.codePage)
            return entry.codec;
    auto numbered = [&](const char* prefix, const char* codec) -> QByteArray {
        if (!name.startsWith(prefix))
            return {};
        const QByteArray number = name.mid(qsizetype(qstrlen(prefix)));
        bool ok = false;
        number.toInt(&ok);
        return ok ? codec + number : QByteArray();
    };
    // ANSI_1250 to ANSI_1258 and ANSI_874, DOS437 and its kin, ISO8859_1 and its kin.
    for (const QByteArray& codec : {numbered("ANSI_", "windows-"), numbered("DOS", "IBM"),
                                    numbered("ISO8859_", "ISO-8859-"), numbered("ISO8859-", "ISO-8859-")})
        if (!codec.isEmpty())
            return codec;
    return {};
}

void DxfTextDecoder::Configure(QByteArrayView version, QByteArrayView codePage)
{
    m_error.clear();
    m_decoder.reset();
    // AC1021 and later store UTF-8; so do drawings without a header, as
    // written by the simplest writers.
    int number = 0;
    // "AC1018" parses as 1018 and keeps the code page. "AC1024", a bare "AC", an empty version and
    // any other form all select UTF-8.
    const QByteArrayView trimmed = version.trimmed();
    const bool numbered =
        trimmed.startsWith("AC") &&
        std::from_chars(trimmed.data() + 2, trimmed.data() + trimmed.size(), number).ec == std::errc();
    m_utf8 = !numbered || number >= 1021;
    // The trimmed name is kept even when no codec matches it, so the error message can name it.
    m_codePage = codePage.trimmed().isEmpty() ? QByteArray("ANSI_1252") : codePage.trimmed().toByteArray();
    if (m_utf8)
        return;
    const QByteArray codec = CodecName(m_codePage);
    if (!codec.isEmpty()) {
        auto decoder = std::make_unique<CodePageDecoder>(codec);
        if (decoder->IsValid())
            m_decoder = std::move(decoder);
    }
}

bool DxfTextDecoder::Decode(QByteArrayView raw, QString& text)
{
    if (IsPlainAscii(raw)) {
        text = QString::fromLatin1(raw);
        return true;
    }
    if (m_utf8) {
        text = QString::fromUtf8(raw);
    } else if (m_decoder) {
        text = m_decoder->Decode(raw);
    } else {
        // Only text beyond ASCII needs the code page: an exotic one stays
        // harmless as long as the drawing writes nothing in it.
        bool beyondAscii = false;
        for (const char c : raw)
            beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
        if (beyondAscii) {
            m_error = QStringLiteral("The drawing's code page %1 cannot be decoded here.")
                          .arg(QString::fromLatin1(m_codePage));
            return false;
        }
        text = QString::fromLatin1(raw);
    }
    // Escapes are resolved after decoding, so the \M+ and \U+ sequences, which are ASCII, survive
    // any code page unchanged.
    return ResolveEscapes(text);
}

// The caller's check of '1' to '5' keeps index within 0 to 4. An invalid decoder is cached like a
// valid one, so the lookup runs once per index and each later call returns null again.
CodePageDecoder* DxfTextDecoder::MultiByteDecoder(int index)
{
    auto& decoder = m_multiByte[size_t(index)];
    if (!decoder)
        decoder = std::make_unique<CodePageDecoder>(CodecName(kMultiByteCodePages[index]));
    return decoder->IsValid() ? decoder.get() : nullptr;
}

// Text between escapes is copied in runs: done marks the end of what has already been copied, and
// at jumps past each resolved escape. For "A\U+00E9B", the escape at 1 appends "A" and U+00E9,
// sets done to 8 and at to 7, and the final append adds "B". Backslashes that open anything else
// are copied unchanged.
bool DxfTextDecoder::ResolveEscapes(QString& text)
{
    qsizetype at = text.indexOf(QLatin1Char('\\'));
    if (at < 0)
        return true;
    QString resolved;
    resolved.reserve(text.size());
    qsizetype done = 0;
    for (; at >= 0; at = text.indexOf(QLatin1Char('\\'), at + 1)) {
        const QStringView rest = QStringView(text).sliced(at);
        char16_t unit = 0;
        if (rest.size() >= 7 && rest.startsWith(QLatin1String("\\U+")) && HexUnit(rest.sliced(3, 4), unit)) {
            resolved += QStringView(text).sliced(done, at - done);
            resolved += QChar(unit);
            done = at + 7;
            at += 6;
        } else if (rest.size() >= 8 && rest.startsWith(QLatin1String("\\M+")) &&
                   rest[3] >= QLatin1Char('1') && rest[3] <= QLatin1Char('5') &&
                   HexUnit(rest.sliced(4, 4), unit)) {
            const int index = rest[3].unicode() - '1';
            CodePageDecoder* decoder = MultiByteDecoder(index);
            if (!decoder) {
                m_error = QStringLiteral("The drawing's code page %1 cannot be decoded here.")
                              .arg(QLatin1String(kMultiByteCodePages[index]));
                return false;
            }
            // The four hex digits are the two bytes of one multi-byte character, high byte first:
            // \M+182A0 hands 82 A0 to the ANSI_932 decoder.
            const char bytes[2] = {char(unit >> 8), char(unit & 0xff)};
            resolved += QStringView(text).sliced(done, at - done);
            resolved += decoder->Decode(QByteArrayView(bytes, 2));
            done = at + 8;
            at += 7;
        }
    }
    // done stays 0 only if no escape was resolved, so the text is left as it is.
    if (done == 0)
        return true;
    resolved += QStringView(text).sliced(done);
    text = resolved;
    return true;
}
