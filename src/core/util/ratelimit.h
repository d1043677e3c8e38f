// SPDX-License-Identifier: MIT
#pragma once
// Lets something happen at most once per interval: a repaint or a terminal's progress line that
// could come thousands of times a second is done a few times a second instead.
#include <chrono>
#include <optional>

namespace kazoemi {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimit(std::chrono::milliseconds interval) : m_interval(interval) {}

    // True on the first call after a reset, then again once the interval has passed since the
    // last true.
    bool due()
    {
        const Clock::time_point now = Clock::now();
        if (m_last && now - *m_last < m_interval) {
            return false;
        }
        m_last = now;
        return true;
    }
    void reset() { m_last.reset(); }

private:
    std::chrono::milliseconds m_interval;
    std::optional<Clock::time_point> m_last;
};

}  // namespace kazoemi
