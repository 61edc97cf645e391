#include "model/kestReadLimits.h"

#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

namespace kestReadLimits {

namespace {
thread_local int t_depth = 0;
}

qint64 Remaining(const XMLStore& store)
{
    return store.Buffer().GetLength() - store.Buffer().GetPosition();
}

void RequireRemaining(const XMLStore& store, qint64 bytes)
{
    if (Remaining(store) < bytes)
        throw new XMLStoreException(QStringLiteral("ReadInt() : CFileException on read."));
}

NestingGuard::NestingGuard()
{
    if (t_depth >= kMaxNesting)
        throw new XMLStoreException(QStringLiteral("Read() : records nested too deeply"));
    ++t_depth;
}

NestingGuard::~NestingGuard()
{
    --t_depth;
}

} // namespace kestReadLimits
