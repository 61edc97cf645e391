// Reads made on the reader's threads and taken in order: each outcome reaches
// its own entry with the way its exchange failed, and a read that fails in
// itself hands that read and the rest back to the caller. The reads here make
// no request; the users page's suite runs them against the test vault.

#include "pages/server/kestOrderedReads.h"
#include "protocol/kestAdminConnection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

TEST(OrderedReads, EveryOutcomeReachesItsEntryWithItsExchangeFailure)
{
    constexpr int kCount = 3000;
    kestAdminConnection admin;
    std::vector<int> seen(kCount, -1);
    kestOrderedReads reads(admin, kCount, [&seen](kestAdminConnection&, int i) {
        seen[size_t(i)] = i;
        Socket::SetLastExchangeFailure({i % 7 == 0 ? Socket::Failure::TimedOut : Socket::Failure::None, quint16(i)});
        return i % 3 != 0;
    });
    for (int i = 0; i < kCount; ++i) {
        const std::optional<bool> read = reads.Take(i);
        ASSERT_TRUE(read.has_value()) << i;
        EXPECT_EQ(*read, i % 3 != 0) << i;
        EXPECT_EQ(seen[size_t(i)], i);
        const Socket::ExchangeFailure failure = Socket::LastExchangeFailure();
        EXPECT_EQ(failure.kind, i % 7 == 0 ? Socket::Failure::TimedOut : Socket::Failure::None) << i;
        EXPECT_EQ(failure.port, quint16(i));
    }
    EXPECT_FALSE(reads.Take(kCount).has_value());
}

TEST(OrderedReads, AReadThatThrowsLeavesItAndTheRestToTheCaller)
{
    kestAdminConnection admin;
    kestOrderedReads reads(admin, 40, [](kestAdminConnection&, int i) {
        if (i == 20)
            throw std::runtime_error("no room");
        return true;
    });
    int taken = 0;
    while (reads.Take(taken).has_value())
        ++taken;
    EXPECT_LE(taken, 20);
    for (int i = taken; i < 40; ++i)
        EXPECT_FALSE(reads.Take(i).has_value()) << i;
}

} // namespace
