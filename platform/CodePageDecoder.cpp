/*
 * Decodes bytes of one named code page to UTF-16, choosing at construction between a stateless Qt
 * decoder and an iconv handle converting to UTF-16LE. IsValid tells whether either was opened, and
 * Decode returns empty text when neither was. The iconv path resets the handle before each string
 * and after each undecodable byte, so one bad byte's shift state never spills into the rest.
 */
#include "platform/CodePageDecoder.h"

#include <QStringDecoder>
#include <QtEndian>

#include <iconv.h>

#include <cerrno>

namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

} // namespace

CodePageDecoder::CodePageDecoder(const QByteArray& codec)
{
    auto decoder = std::make_unique<QStringDecoder>(codec.constData(), QStringDecoder::Flag::Stateless);
    if (decoder->isValid()) {
        m_qt = std::move(decoder);
        return;
    }
    const iconv_t handle = iconv_open("UTF-16LE", codec.constData());
    if (handle != kNoIconv)
        m_iconv = handle;
}

CodePageDecoder::~CodePageDecoder()
{
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

bool CodePageDecoder::IsValid() const
{
    return m_qt || m_iconv;
}

QString CodePageDecoder::Decode(QByteArrayView raw)
{
    if (m_qt)
        return m_qt->decode(raw);
    if (m_iconv)
        return DecodeThroughIconv(raw);
    return {};
}

QString CodePageDecoder::DecodeThroughIconv(QByteArrayView raw)
{
    const auto handle = static_cast<iconv_t>(m_iconv);
    iconv(handle, nullptr, nullptr, nullptr, nullptr); // each string starts afresh
    QString text;
    text.reserve(raw.size());
    // A small fixed window: each round either consumes input, skips a byte
    // that does not decode, or empties a full window, so the work stays
    // linear in the string's length.
    quint16 units[256];
    char* in = const_cast<char*>(raw.data());
    size_t inLeft = size_t(raw.size());
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(units);
        size_t outLeft = sizeof(units);
        const size_t result = iconv(handle, &in, &inLeft, &out, &outLeft);
        // errno is taken at once, before the appends below can change it.
        const int error = result == size_t(-1) ? errno : 0;
        const qsizetype count = qsizetype(out - reinterpret_cast<char*>(units)) / 2;
        for (qsizetype i = 0; i < count; ++i)
            text.append(QChar(qFromLittleEndian(units[i])));
        // An invalid or incomplete sequence stops iconv at its first byte, which becomes one
        // U+FFFD and is skipped; a truncated tail may thus yield one replacement per leftover
        // byte.
        if (error == EILSEQ || error == EINVAL) {
            text.append(QChar::ReplacementCharacter);
            ++in;
            --inLeft;
            iconv(handle, nullptr, nullptr, nullptr, nullptr);
        } else if (error != 0 && error != E2BIG) {
            break;
        }
    }
    return text;
}
