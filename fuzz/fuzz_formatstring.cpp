// printf-style formatting with a format that did not come from the program
// (a translated resource text, say): it must never read or write anything
// beyond the arguments it was given.

#include "protocol/kestStringUtils.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FormatString(format);
    FormatString(format, 42, QString("text"), -1.5, qint64(-5368709120), QChar(0x20AC), 7u);
    return 0;
}
