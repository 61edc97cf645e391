/*
 * Converts between Windows-1252 bytes and UTF-16, one unit per byte: bytes below 0x80 and from
 * 0xA0 keep their value as the code point, and only 0x80-0x9F go through the table. Encoding
 * searches that same table backwards, so each character the page holds comes back as its byte.
 */
#include "platform/CodePage.h"

namespace {

// 0x80-0x9F of Windows-1252; the five unassigned bytes map to the C1 control
// with the same number, as the system's converter does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString AnsiCodePage::toUnicode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        // Byte 0x85 reads kHighControls[5]; byte 0xE9 becomes U+00E9 unchanged.
        out[i] = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : char16_t(b);
    }
    return text;
}

QByteArray AnsiCodePage::fromUnicode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char out = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out = char(c);
        } else {
            // A unit matching no entry, such as a surrogate half, stays '?', so every input unit
            // still yields exactly one byte.
            for (int k = 0; k < 32; ++k) {
                if (kHighControls[k] == c) {
                    out = char(0x80 + k);
                    break;
                }
            }
        }
        bytes[i] = out;
    }
    return bytes;
}
