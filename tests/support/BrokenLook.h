#pragma once
// Looking processes that go wrong, for a status seam of the kept copies'
// look to call in the process that looks: one killed, one that ends before
// it told anything, one that writes bytes not its answer's, one that writes
// more than any answer of it can be.

#include "platform/DetachedLook.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace brokenlook {

[[noreturn]] inline void Killed()
{
    ::raise(SIGKILL);
    for (;;)
        ::pause();
}

[[noreturn]] inline void CutShort()
{
    ::_exit(0);
}

// Writes bytes of its own into what the program reads from the look, ahead
// of the look's answer, as anything else in the looking process might: the
// answer that follows is shifted by them.
inline void WritesStrayBytes()
{
    for (int fd = 0; fd < 64; ++fd) {
        struct stat status = {};
        if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode) && ::write(fd, "xyz", 3) != 3)
            ::_exit(1);
    }
}

// Fills what the program reads from the look (the one pipe the looking
// process holds) past the most a look may bring back.
[[noreturn]] inline void WritesTooMuch()
{
    static char block[64 * 1024];
    for (int fd = 0; fd < 64; ++fd) {
        struct stat status = {};
        if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode))
            continue;
        for (qint64 put = 0; put <= DetachedLook::kMaxBytes;) {
            const ssize_t wrote = ::write(fd, block, sizeof block);
            if (wrote <= 0)
                break;
            put += wrote;
        }
    }
    ::_exit(0);
}

} // namespace brokenlook
