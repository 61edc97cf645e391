#include "platform/NoCaseHash.h"

#include <QChar>

size_t kestNoCaseHash::HashOf(QStringView text, size_t seed)
{
    // The comparison folds unit by unit: a low surrogate after a high one
    // stands for the folded code point of the pair, any other unit for its
    // own folding. The hash mixes the same values (FNV-1a).
    size_t hash = seed ^ 0xcbf29ce484222325ull;
    char16_t last = 0;
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        char32_t folded;
        if (code < 0x80)
            folded = code >= u'A' && code <= u'Z' ? char32_t(code + 32) : char32_t(code);
        else if (QChar::isLowSurrogate(code) && QChar::isHighSurrogate(last))
            folded = QChar::toCaseFolded(QChar::surrogateToUcs4(last, code));
        else
            folded = QChar::toCaseFolded(char32_t(code));
        hash = (hash ^ folded) * 0x100000001b3ull;
        last = code;
    }
    return hash;
}
