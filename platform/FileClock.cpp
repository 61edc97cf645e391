#include "platform/FileClock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

namespace FileClock {

namespace {

constexpr qint64 kSecond = 1'000'000'000;

// The tests' clock: its steps' length, and when one began.
std::atomic<qint64> testStep{0};
std::atomic<qint64> testOrigin{0};

std::function<void()>& afterLookHook()
{
    static std::function<void()> hook;
    return hook;
}

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * kSecond + time.tv_nsec;
}

qint64 clockNow(clockid_t clock)
{
    struct timespec now = {};
    ::clock_gettime(clock, &now);
    return nanoseconds(now);
}

// The start of the step that time falls in, of steps of this length one
// of which began at origin.
qint64 stepStart(qint64 time, qint64 step, qint64 origin = 0)
{
    const qint64 into = (time - origin) % step;
    return time - (into < 0 ? into + step : into);
}

// The end of the step of the clock that stamped this time. A file system
// stamps multiples of its step, and the steps Linux's file systems count
// in are powers of ten of a nanosecond, up to a second: the largest that
// divides the stamp is one they may count in. A stamp of a whole second
// may come from FAT, whose clock counts in steps of two.
qint64 stepEnd(const struct timespec& stamp)
{
    const qint64 time = nanoseconds(stamp);
    if (const qint64 step = testStep.load(); step > 0)
        return stepStart(time, step, testOrigin.load()) + step;
    qint64 step = 1;
    if (stamp.tv_nsec == 0)
        step = 2 * kSecond;
    else
        while (step < kSecond && stamp.tv_nsec % (step * 10) == 0)
            step *= 10;
    return stepStart(time, step) + step;
}

} // namespace

bool SettledLook(int fd, struct stat* status)
{
    const qint64 start = clockNow(CLOCK_MONOTONIC);
    const qint64 deadline = start + kLongestWaitNs;
    struct timespec resolution = {};
    ::clock_getres(CLOCK_REALTIME_COARSE, &resolution);
    const qint64 tick = std::max<qint64>(nanoseconds(resolution), 1);
    std::optional<qint64> waitingFor;
    for (;;) {
        // The clock is read before the file: whatever changes the file after
        // the look is stamped no earlier than this.
        const qint64 now = clockNow(CLOCK_REALTIME_COARSE);
        if (::fstat(fd, status) != 0)
            return false;
        const qint64 settled = stepEnd(status->st_ctim);
        const qint64 wait = settled - now;
        if (wait <= 0)
            break;
        // A clock coarser than the longest wait, a clock set back, or a
        // stamp from another machine's clock ahead of this one: no wait
        // long enough is short enough. The step's end is measured by the
        // fine clock: the file may carry a fine stamp, and the coarse clock
        // lags it by a tick, more where a tick comes late. A file changed
        // again while the look waited is waited for again only within the
        // longest wait.
        const qint64 waited = clockNow(CLOCK_MONOTONIC);
        if (settled - clockNow(CLOCK_REALTIME) > kLongestWaitNs || waited - start >= kLongestLookNs ||
            (waitingFor && *waitingFor != settled && waited >= deadline))
            break;
        waitingFor = settled;
        // The coarse clock moves only at a tick, which may come a little
        // after the time it will show: a short sleep more, not a busy look.
        const qint64 sleep = std::min(std::max(wait, tick / 4), start + kLongestLookNs - waited);
        const struct timespec span = {time_t(sleep / kSecond), long(sleep % kSecond)};
        ::clock_nanosleep(CLOCK_MONOTONIC, 0, &span, nullptr);
    }
    if (const std::function<void()>& hook = afterLookHook())
        hook();
    return true;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    const qint64 step = testStep.load();
    if (step <= 1)
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    const qint64 origin = testOrigin.load();
    return stepStart(nanoseconds(a), step, origin) == stepStart(nanoseconds(b), step, origin);
}

void SetStepForTest(qint64 length)
{
    testOrigin = clockNow(CLOCK_REALTIME_COARSE);
    testStep = length;
}

void SetAfterLookHook(std::function<void()> hook)
{
    afterLookHook() = std::move(hook);
}

} // namespace FileClock
