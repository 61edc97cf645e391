#pragma once
// Records nested in each other are read by recursion; the depth stops at a
// fixed limit so a hostile stream cannot exhaust the stack.

#include <QtGlobal>

namespace kestReadLimits {

// Configuration lists inside item lists inside configuration lists: far
// deeper than any real assembly, far shallower than the stack allows.
constexpr int kMaxNesting = 256;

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
