#pragma once
// One step of a test (a click, a tree's first fill) taken while a folder
// does not answer (StuckFolder), and what the window's thread went through
// meanwhile: the step must look at the folder off that thread, waiting
// with the window's events running.

#include "support/EventLoopGap.h"
#include "support/StuckFolder.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>

struct StuckFolderStep
{
    // Whether the window's events ran throughout, by its own gap and by the
    // wall clock, and where it was held where not.
    testing::AssertionResult held = testing::AssertionSuccess();
    // The looks of other threads still waiting at the folder as the step
    // ended (those of a wait given up are left behind), and the looks the
    // window's thread made there.
    int stillSilent = 0;
    int windowLooks = 0;

    static StuckFolderStep Take(const QString& folder, const std::function<void()>& step)
    {
        StuckFolderStep taken;
        const StuckFolder stuck(folder);
        {
            EventLoopGap gap;
            step();
            taken.held = gap.HeldUnder(kWindowHeldMs);
        }
        taken.stillSilent = StuckFolder::HeldLooks();
        taken.windowLooks = StuckFolder::WindowLooks();
        return taken;
    }

    // The window's thread never looked at the folder, and ran its events
    // throughout.
    void ExpectWindowAnswered() const
    {
        EXPECT_EQ(windowLooks, 0) << "looks at the folder from the window's thread";
        EXPECT_TRUE(held);
    }
};
