#pragma once
// Limits that keep a reader of outside bytes from being steered by them:
// no element is created unless the bytes it needs at the least are still
// there, and records nested in each other stop at a fixed depth, so a
// hostile stream can neither exhaust memory nor the stack.

#include <QtGlobal>

class XMLStore;

namespace kestReadLimits {

// Configuration lists inside item lists inside configuration lists: far
// deeper than any real assembly, far shallower than the stack allows.
constexpr int kMaxNesting = 256;

qint64 Remaining(const XMLStore& store);
// Raises the stream's short-read exception unless at least bytes remain.
void RequireRemaining(const XMLStore& store, qint64 bytes);

// Counts the nested reads on this thread; one level more than the limit
// raises the stream's exception.
class NestingGuard
{
public:
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

} // namespace kestReadLimits
