// The looking program: makes one look at the disk that may never return, on
// behalf of the program that started it, and writes what it found to
// descriptor 3 as records (ShellLookRecords.h). A file system that does not
// answer keeps it in the kernel for good; the program reads it for as long
// as it cares to and leaves it behind.
//
//   kestBrenlowLook PARENT HANG DELAY BREAK root INTO PATH
//   kestBrenlowLook PARENT HANG DELAY BREAK list OPTIONS PATH
//   kestBrenlowLook PARENT HANG DELAY BREAK entry OPTIONS FOLDER NAME
//
// PARENT is the program's process, which the look dies with; HANG (a
// path), DELAY (milliseconds before it begins) and BREAK (a way a
// folder's listing goes wrong, ':' and the folder) are seams for tests,
// empty and 0 otherwise: they can only make the look slower, silent or
// refused.

#include "platform/PutOrEnd.h"
#include "platform/ShellLookRecords.h"
#include "platform/looker/DiskLook.h"
#include "platform/looker/RecordOut.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kOut = 3;

long number(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == 0 ? value : -1;
}

[[noreturn]] void refuse(const char* why)
{
    std::fprintf(stderr, "kestBrenlowLook: %s; it is started by kestBrenlow alone\n", why);
    ::_exit(2);
}

// The test seam BREAK: where it names the folder listed, the listing goes
// wrong as it says, in place of the look.
void breakListing(const char* seam, const char* folder)
{
    using namespace ShellLookRecords;
    const char* separator = std::strchr(seam, kBreakSeparator);
    if (!separator || std::strcmp(separator + 1, folder) != 0)
        return;
    const size_t length = size_t(separator - seam);
    const auto is = [seam, length](const char* way) {
        return std::strlen(way) == length && std::strncmp(seam, way, length) == 0;
    };
    if (is(kBreakKilled))
        ::raise(SIGKILL);
    if (is(kBreakCut)) {
        const char head[] = {kHead, 1, 0};
        PutOrEnd(kOut, head, sizeof head);
    } else if (is(kBreakGarbled)) {
        char head[1 + SizeOf<Head>() + 2] = {kHead};
        head[sizeof head - 2] = '?';
        head[sizeof head - 1] = kEnd;
        PutOrEnd(kOut, head, sizeof head);
    } else if (is(kBreakOversized)) {
        static char block[64 * 1024];
        for (size_t wrote = 0; wrote < kOversizedBytes; wrote += sizeof block)
            PutOrEnd(kOut, block, sizeof block);
    }
    ::_exit(0);
}

void pauseFor(long milliseconds)
{
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    using namespace ShellLookRecords;
    if (argc < 8)
        refuse("too few arguments");
    // A program killed outright takes its looks with it, where the kernel
    // lets them die.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const long parent = number(argv[1]);
    if (parent <= 0)
        refuse("no program to look for");
    if (::getppid() != pid_t(parent))
        return 0;
    const long delay = number(argv[3]);
    if (delay > 0)
        pauseFor(delay);
    const char started = kStarted;
    if (::write(kOut, &started, 1) != 1)
        return 0;
    DiskLook::HangAt(argv[2]);
    const char* what = argv[5];
    const long options = number(argv[6]);
    if (options < 0)
        refuse("no options");
    if (std::strcmp(what, kListFolder) == 0 && argv[4][0] != 0)
        breakListing(argv[4], argv[7]);
    {
        RecordOut records(kOut);
        if (std::strcmp(what, kLookAtRoot) == 0)
            DiskLook::LookAtRoot(records, argv[7], options != 0);
        else if (std::strcmp(what, kListFolder) == 0)
            DiskLook::ListFolder(records, argv[7], nullptr, unsigned(options));
        else if (std::strcmp(what, kLookAtEntry) == 0 && argc >= 9)
            DiskLook::ListFolder(records, argv[7], argv[8], unsigned(options));
        else
            refuse("no look asked for");
    }
    ::_exit(0);
}
