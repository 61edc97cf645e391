#pragma once
// Narrow text in a Windows code page, as documents store it: the ANSI code
// page (0 and 1252) goes through the system's one converter, the Unicode
// pages through Qt's. A code page with no converter here fails, as the
// system's conversion does for a code page it has not installed.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace CodePageText {

inline constexpr int CP_ACP = 0;
inline constexpr int CP_WINUNICODE = 1200;
inline constexpr int CP_WINDOWS1252 = 1252;
inline constexpr int CP_ASCII = 20127;
inline constexpr int CP_LATIN1 = 28591;
inline constexpr int CP_UTF8 = 65001;

bool IsSupported(int codePage);
// False for an unsupported code page; the text is then empty.
bool ToUnicode(int codePage, QByteArrayView bytes, QString& text);
// False for an unsupported code page. Characters the page cannot hold become '?'.
bool FromUnicode(int codePage, QStringView text, QByteArray& bytes);

} // namespace CodePageText
