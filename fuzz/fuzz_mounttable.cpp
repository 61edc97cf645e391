// The kernel's mount table, in either of its forms, as the network browse
// reads it: whatever the bytes, every host listed is a name a computer can
// have, listed once.
#include "explorer/kestHostName.h"
#include "explorer/kestMountTable.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray table(reinterpret_cast<const char*>(data), qsizetype(size));
    int refused = -1;
    int leftOut = -1;
    const QStringList hosts = kestMountTable::Hosts(table, &refused, &leftOut);
    if (refused < 0 || hosts.size() > kestMountTable::kMaxHosts)
        __builtin_trap();
    // Hosts are left out only once the list is full.
    if (leftOut < 0 || (leftOut > 0 && hosts.size() != kestMountTable::kMaxHosts))
        __builtin_trap();
    QSet<QString> seen;
    for (const QString& host : hosts) {
        if (!kestHostName::IsValid(host) || host.size() > 4 * kestHostName::kMaxLength || host.trimmed() != host)
            __builtin_trap();
        if (seen.contains(host.toCaseFolded()))
            __builtin_trap();
        seen.insert(host.toCaseFolded());
    }
    return 0;
}
