#pragma once
// A file's times as its file system's clock stamps them, and the look from
// which a writer tells every later change of the file.
//
// The kernel stamps a change with its coarse clock, which moves once a tick
// (4 ms at 250 Hz), and a file system may count in coarser steps still: a
// second change within the step of the last one leaves the file's size and
// times as they were. A writer that took the file's status in that step,
// and compares it later to see whether another program changed the file,
// would take such a change for no change. So a writer's first look waits,
// when the file's change time lies in the clock's current step, until the
// clock has left that step: every change made after that look is stamped
// later, and a comparison sees it. A file that is "racily clean" is treated
// so by careful version-control tools too.
//
// A look waits only for a step that ends within kLongestWaitNs. A file
// changed again while the look waits is waited for again while less than
// kLongestWaitNs has passed since the look began, so a file that keeps
// changing is followed that long and then for one more step of its clock;
// a coarse clock late at its tick is waited for until it moves. A look
// ends within kLongestLookNs, whatever the clocks do. A file
// system whose clock counts in steps longer than that (whole seconds, as
// FAT's and some FUSE file systems' do), and one whose times come from
// another machine's clock (a network share), is looked at without waiting:
// there a change within the step of the look stays unseen.

#include <QtGlobal>

#include <functional>
#include <sys/stat.h>
#include <time.h>

namespace FileClock {

// The longest a look waits for the clock: two ticks of the slowest kernel
// clock (100 Hz).
inline constexpr qint64 kLongestWaitNs = 20'000'000;
// However the wall clock is set meanwhile, a look ends within this.
inline constexpr qint64 kLongestLookNs = 100'000'000;

// The open file's status (fstat), taken once its change time lies in a step
// of the clock that has passed, when that comes within kLongestWaitNs; a
// clock set back, or a file stamped by a clock ahead of this one, is not
// waited for. False, with errno, when the status cannot be had.
bool SettledLook(int fd, struct stat* status);

// Whether two of a file's times, from two looks at it, are one stamp.
bool SameTime(const struct timespec& a, const struct timespec& b);

// For tests: the file system's clock counts in steps of this many
// nanoseconds, the first of which begins now, so that times within one step
// are one stamp (SameTime) and a look waits for the step to pass, as on a
// file system whose clock is that coarse; 0 restores the file system's own
// stamps.
void SetStepForTest(qint64 nanoseconds);
// For tests, another program acting at a given moment: runs right after
// every SettledLook took its look.
void SetAfterLookHook(std::function<void()> hook);

} // namespace FileClock
