// The framework's manual-reset event, waited on from other threads.
#include "platform/CEvent.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CEvent, StaysSignalledUntilResetAndAbandonReleasesEveryWaiter)
{
    CEvent event;
    EXPECT_EQ(event.Wait(0), CEvent::TimedOut);
    event.Set();
    EXPECT_EQ(event.Wait(0), CEvent::Signalled);
    EXPECT_EQ(event.Wait(CEvent::kInfinite), CEvent::Signalled) << "a manual-reset event stays set";
    // While the event is set, a zero-timeout WaitForReset returns false.
    EXPECT_FALSE(event.WaitForReset(0));
    event.Reset();
    EXPECT_TRUE(event.WaitForReset(0));

    // The waiter blocks with no timeout, so join only returns once Abandon has released it.
    std::thread waiter([&] { EXPECT_EQ(event.Wait(CEvent::kInfinite), CEvent::Abandoned); });
    event.Abandon();
    waiter.join();
    // Reset clears abandonment as well, so a later Wait times out again.
    event.Reset();
    EXPECT_EQ(event.Wait(0), CEvent::TimedOut) << "a reset event is no longer abandoned";
}
