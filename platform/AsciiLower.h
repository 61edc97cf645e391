#pragma once
// The lowering of a plain ASCII text, where QString::toLower changes the
// letters A to Z alone: done into the caller's buffer, so a case-blind
// lookup of a short name needs no heap copy.

#include <QStringView>

// Writes the text lowered into out (room for text.size() units) and returns
// how many units it changed; -1 at the first unit past ASCII, out then
// holding only part of the text.
inline qsizetype LowerAscii(QStringView text, char16_t* out)
{
    const char16_t* units = text.utf16();
    qsizetype changed = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0x80)
            return -1;
        const bool upper = unit >= u'A' && unit <= u'Z';
        changed += upper ? 1 : 0;
        out[i] = upper ? char16_t(unit + (u'a' - u'A')) : unit;
    }
    return changed;
}
