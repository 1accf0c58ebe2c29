// A value gathered at most once per period.

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/recent_value.h"

namespace brevant {
namespace {

TEST(RecentValueTest, IsGatheredOncePerPeriodAndAfreshWhenTheClockSeemsToGoBack) {
    RecentValue<int> recent(1000);
    int gathered = 0;
    auto gather = [&] { return ++gathered; };
    EXPECT_EQ(recent.Get(5000, gather), 1);  // the first call gathers
    EXPECT_EQ(recent.Get(5999, gather), 1);  // within the period: shared
    EXPECT_EQ(recent.Get(6000, gather), 2);  // the period over: afresh
    EXPECT_EQ(recent.Get(6500, gather), 2);
    EXPECT_EQ(recent.Get(100, gather), 3);  // a clock before the gathering is not trusted
    EXPECT_EQ(gathered, 3);
}

TEST(RecentValueTest, AGatheringMayAskForTheValueItselfWithoutWaitingForEver) {
    // As a report made inside a lock that another report's gathering needs: the lock is not held.
    RecentValue<int> recent(1000);
    EXPECT_EQ(recent.Get(0, [&] { return recent.Get(0, [] { return 1; }) + 1; }), 2);
    EXPECT_EQ(recent.Get(10, [] { return 9; }), 2);
}

TEST(RecentValueTest, AFailedGatheringIsTriedAgainOnTheNextCall) {
    RecentValue<int> recent(1000);
    EXPECT_THROW(recent.Get(0, []() -> int { throw std::runtime_error("no devices"); }), std::runtime_error);
    EXPECT_EQ(recent.Get(1, [] { return 7; }), 7);
}

}  // namespace
}  // namespace brevant
