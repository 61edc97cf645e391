#include "operations/kestCopyProjectGridOwner.h"

#include <atomic>

namespace {
// Read by the grid's cells on the UI thread; atomic all the same, as any
// process-wide pointer should be.
std::atomic<kestCopyProjectGridOwner*> g_instance{nullptr};
} // namespace

kestCopyProjectGridOwner::kestCopyProjectGridOwner()
{
    g_instance.store(this);
}

kestCopyProjectGridOwner::~kestCopyProjectGridOwner()
{
    kestCopyProjectGridOwner* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

kestCopyProjectGridOwner* kestCopyProjectGridOwner::GetInstance()
{
    return g_instance.load();
}
