// What systemctl writes, read as the vault repair reads it: the output of
// show, and each value as a time span. A span is -1 or a count of
// milliseconds no larger than the largest 32-bit one.
#include "platform/ServiceControl.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray output(reinterpret_cast<const char*>(data), qsizetype(size));
    QString load, active;
    qint64 timeout = 0;
    const bool read = kestSystemdServiceControl::ParseShow(output, &load, &active, &timeout);
    if (!read && (!load.isEmpty() || !active.isEmpty()))
        __builtin_trap();
    const auto isSpan = [](qint64 ms) {
        return ms == -1 || (ms >= 0 && ms <= std::numeric_limits<qint32>::max());
    };
    if (!isSpan(timeout))
        __builtin_trap();
    if (!isSpan(kestSystemdServiceControl::ParseTimeSpanMs(QString::fromUtf8(output))))
        __builtin_trap();
    return 0;
}
