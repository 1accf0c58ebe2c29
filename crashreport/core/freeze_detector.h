#pragma once
// The freeze watch's count: the main thread is asked, once an interval, to answer; ten
// questions in a row without an answer make a freeze. After a freeze report the questions
// come half as far apart again, each time, so that a program that stays frozen is not
// reported over and over at the same pace.

#include <cstdint>

namespace brevant::crashreport {

class FreezeDetector {
public:
    static constexpr int kMissesForFreeze = 10;

    // timeoutMs is the time without answers that counts as a freeze.
    explicit FreezeDetector(std::uint32_t timeoutMs);

    // How long to wait for the answer to the next question.
    std::uint32_t IntervalMs() const { return interval_; }
    int Misses() const { return misses_; }

    // The question was answered (or the watch was paused meanwhile): the count starts anew.
    void Answered() { Reset(); }
    // The question was not answered; true when the freeze is to be reported now.
    bool Unanswered();
    // The handling of an exception starts the count anew.
    void Reset();

private:
    std::uint32_t base_;
    std::uint32_t interval_;
    int misses_ = 0;
};

}  // namespace brevant::crashreport
