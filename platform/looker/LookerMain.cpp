// The looking program: makes one look at the disk that may never return, on
// behalf of the program that started it, and writes what it found to
// descriptor 3 as records (ShellLookRecords.h). A file system that does not
// answer keeps it in the kernel for good; the program reads it for as long
// as it cares to and leaves it behind.
//
//   kestBrenlowLook PARENT HANG DELAY root INTO PATH
//   kestBrenlowLook PARENT HANG DELAY list OPTIONS PATH
//   kestBrenlowLook PARENT HANG DELAY entry OPTIONS FOLDER NAME
//
// PARENT is the program's process, which the look dies with; HANG (a
// path) and DELAY (milliseconds before it begins) are seams for tests,
// empty and 0 otherwise: they can only make the look slower or silent.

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
    if (argc < 7)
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
    const char* what = argv[4];
    const long options = number(argv[5]);
    if (options < 0)
        refuse("no options");
    {
        RecordOut records(kOut);
        if (std::strcmp(what, kLookAtRoot) == 0)
            DiskLook::LookAtRoot(records, argv[6], options != 0);
        else if (std::strcmp(what, kListFolder) == 0)
            DiskLook::ListFolder(records, argv[6], nullptr, unsigned(options));
        else if (std::strcmp(what, kLookAtEntry) == 0 && argc >= 8)
            DiskLook::ListFolder(records, argv[6], argv[7], unsigned(options));
        else
            refuse("no look asked for");
    }
    ::_exit(0);
}
