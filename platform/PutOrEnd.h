#pragma once
// A look's process writing what it found: all of it, or the process ends
// when the program no longer reads (it gave the look up). Plain C++, for
// the forked looks and the looking program alike.

#include <cerrno>
#include <cstddef>
#include <unistd.h>

inline void PutOrEnd(int out, const void* data, size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(out, next, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            ::_exit(0);
        next += put;
        size -= size_t(put);
    }
}
