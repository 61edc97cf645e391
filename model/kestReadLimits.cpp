/*
 * Counts, per thread, how deep nested record reads go, with a guard object that raises the count
 * when made and lowers it when destroyed.
 */
#include "model/kestReadLimits.h"

#include "protocol/XMLStoreException.h"

namespace kestReadLimits {

namespace {
thread_local int t_depth = 0;
}

NestingGuard::NestingGuard()
{
    // The check comes before the increment, so a throw leaves the count as it was and no
    // destructor runs to lower it.
    if (t_depth >= kMaxNesting)
        throw new XMLStoreException(QStringLiteral("Read() : records nested too deeply"));
    ++t_depth;
}

NestingGuard::~NestingGuard()
{
    --t_depth;
}

} // namespace kestReadLimits
