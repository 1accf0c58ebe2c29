/*
 * Counts unanswered questions and lengthens the wait after each reported freeze.
 */
#include "crashreport/core/freeze_detector.h"

#include <algorithm>

namespace brevant::crashreport {

// For example, 5000 ms gives a base of 500. A timeout under 10 ms gives 1, so the interval is
// never zero.
FreezeDetector::FreezeDetector(std::uint32_t timeoutMs)
    : base_(std::max<std::uint32_t>(1, timeoutMs / kMissesForFreeze)), interval_(base_) {}

bool FreezeDetector::Unanswered() {
    if (++misses_ < kMissesForFreeze) return false;
    misses_ = 0;
    // The interval grows by half each report: 500, 750, 1125.
    interval_ += interval_ / 2;
    return true;
}

void FreezeDetector::Reset() {
    misses_ = 0;
    interval_ = base_;
}

}  // namespace brevant::crashreport
