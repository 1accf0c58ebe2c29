#pragma once
// A value that changes rarely, gathered at most once per period: a burst of reports shares one
// gathering, while a report made later gathers it afresh. Safe to use from several threads. No
// lock is held while gathering, since a gathering may need a lock that another caller holds
// (the loader's, for one): callers that find the value stale at once may each gather it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace brevant {

template <typename T>
class RecentValue {
public:
    explicit RecentValue(std::int64_t periodMs) : periodMs_(periodMs) {}

    // nowMs: a clock in milliseconds that never goes back (a tick count).
    T Get(std::int64_t nowMs, const std::function<T()>& gather) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (value_ && nowMs >= gatheredAt_ && nowMs - gatheredAt_ < periodMs_) return *value_;
        }
        T gathered = gather();
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = gathered;
        gatheredAt_ = nowMs;
        return gathered;
    }

private:
    const std::int64_t periodMs_;
    std::mutex mutex_;
    std::optional<T> value_;
    std::int64_t gatheredAt_ = 0;
};

}  // namespace brevant
