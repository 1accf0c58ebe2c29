// The freeze watch's count of unanswered questions and its back-off after a report.

#include <gtest/gtest.h>

#include <string>

#include "crashreport/core/freeze_detector.h"

namespace brevant::crashreport {
namespace {

// The interval is the timeout divided by 10 with integer division, raised to at least 1: 1234
// gives 123, and 9 gives 0 and so 1.
TEST(FreezeDetector, TheIntervalIsATenthOfTheTimeoutAndAtLeastOneMillisecond) {
    struct Case {
        std::uint32_t timeoutMs, intervalMs;
    };
    for (const Case& c : {Case{5000, 500}, Case{1234, 123}, Case{9, 1}, Case{0, 1}}) {
        EXPECT_EQ(FreezeDetector(c.timeoutMs).IntervalMs(), c.intervalMs) << c.timeoutMs;
    }
}

// Events: 'a' answered, 'u' unanswered, 'r' reset. The reports are the positions of the 'u's
// that report the freeze.
TEST(FreezeDetector, EventSequencesAndTheirReports) {
    // Each case lists the events to feed, the positions that must report, and the interval and
    // miss count expected after the last event.
    struct Case {
        const char* name;
        std::uint32_t timeoutMs;
        std::string events;
        std::vector<std::size_t> reports;
        std::uint32_t intervalAfter;
        int missesAfter;
    };
    const std::string ten(10, 'u');
    // Every case reports on the tenth miss in a row, even with a 5 ms timeout. Each report sets
    // misses to 0 and raises the interval by half, truncated: 100, 150, 225, then 337 from 337.5.
    // At 1, 1.5 truncates back to 1. An answer or a reset restores timeout/10.
    const Case cases[] = {
        {"nine misses are no freeze", 1000, std::string(9, 'u'), {}, 100, 9},
        {"the tenth miss in a row reports", 1000, ten, {9}, 150, 0},
        {"an answer starts the count anew", 1000, std::string(9, 'u') + "a" + std::string(9, 'u'), {}, 100, 9},
        {"a reset starts the count anew", 1000, std::string(5, 'u') + "r" + std::string(9, 'u'), {}, 100, 9},
        {"each further report backs off by half", 1000, ten + ten + ten, {9, 19, 29}, 337, 0},
        {"an answer after a report brings the first interval back", 1000, ten + "a", {9}, 100, 0},
        {"a reset after a report brings the first interval back", 1000, ten + "uur", {9}, 100, 0},
        {"a one millisecond interval stays", 5, ten + ten, {9, 19}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreezeDetector detector(c.timeoutMs);
        std::vector<std::size_t> reports;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            switch (c.events[i]) {
                case 'a':
                    detector.Answered();
                    break;
                case 'r':
                    detector.Reset();
                    break;
                default:
                    // Unanswered returns true only for the miss that reports.
                    if (detector.Unanswered()) reports.push_back(i);
            }
        }
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(detector.IntervalMs(), c.intervalAfter);
        EXPECT_EQ(detector.Misses(), c.missesAfter);
    }
}

}  // namespace
}  // namespace brevant::crashreport
