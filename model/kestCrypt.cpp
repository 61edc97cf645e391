/*
 * Obscures text as Base64 of its UTF-16LE bytes, then shifts each character cyclically within
 * codes 32 to 126; Decrypt undoes the shift, decodes Base64 by hand through m_AlphabetIndex and
 * rebuilds UTF-16 units. Encrypt and Decrypt read the same text only when both objects use the
 * same shift.
 */
#include "model/kestCrypt.h"

#include <QByteArray>
#include <QtEndian>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;
constexpr int kPrintableCount = kLastPrintable - kFirstPrintable + 1;

bool printable(char16_t c)
{
    return c >= kFirstPrintable && c <= kLastPrintable;
}

} // namespace

// The shift is folded into 0..94 even when negative: -1 becomes ((-1 % 95) + 95) % 95 = 94.
kestCrypt::kestCrypt(int shift) : m_shift(((shift % kPrintableCount) + kPrintableCount) % kPrintableCount)
{
    for (int i = 0; i < 64; ++i)
        m_AlphabetIndex.insert(QChar(kAlphabet[i]), i);
}

// Empty text gives empty output.
QString kestCrypt::Encrypt(const QString& text, int method) const
{
    if (method != 1)
        return text;
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(quint16(text[i].unicode()), bytes.data() + 2 * i);
    QString obscured = QString::fromLatin1(bytes.toBase64());
    for (QChar& c : obscured) {
        int code = c.unicode() + m_shift;
        // Base64 characters are printable, so a single wrap keeps the code in range: 'z' (122)
        // shifted by 47 is 169, which wraps to 74.
        if (code > kLastPrintable)
            code -= kPrintableCount;
        c = QChar(code);
    }
    return obscured;
}

QString kestCrypt::Decrypt(const QString& text, int method) const
{
    if (method != 1)
        return text;
    QString plain = text;
    for (QChar& c : plain) {
        // Characters outside the printable range are kept unshifted.
        if (!printable(c.unicode()))
            continue;
        int code = c.unicode() - m_shift;
        if (code < kFirstPrintable)
            code += kPrintableCount;
        c = QChar(code);
    }
    // Anything that is not whole groups of four gives an empty result.
    if (plain.size() % 4 != 0)
        return QString();

    QByteArray bytes;
    bytes.reserve(plain.size() / 4 * 3);
    for (qsizetype group = 0; group < plain.size(); group += 4) {
        quint32 bits = 0;
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const QChar c = plain[group + k];
            if (c == QLatin1Char('='))
                ++padding;
            // '=' and any character not in the alphabet add six zero bits.
            bits = (bits << 6) | quint32(m_AlphabetIndex.value(c, 0));
        }
        // Each group carries 24 bits; byte k is taken from bits 23-8k down to 16-8k, and each
        // padding character drops one trailing byte.
        const int produced = std::max(0, 3 - padding);
        for (int k = 0; k < produced; ++k)
            bytes.append(char((bits >> (16 - 8 * k)) & 0xFF));
    }
    QString result;
    // Decoding stops at the first zero unit, and an odd trailing byte is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(bytes.constData() + i);
        if (unit == 0)
            break;
        result.append(QChar(unit));
    }
    return result;
}
