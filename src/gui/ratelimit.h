#pragma once
// Lets something happen at most once per interval: a repaint that could come thousands of times
// a second is done a few times a second instead.
#include <QElapsedTimer>

namespace kazoemi {

class RateLimit {
public:
    explicit RateLimit(qint64 intervalMs) : m_intervalMs(intervalMs) {}

    // True on the first call after a reset, then again once the interval has passed since the
    // last true.
    bool due()
    {
        if (m_last.isValid() && m_last.elapsed() < m_intervalMs) {
            return false;
        }
        m_last.start();
        return true;
    }
    void reset() { m_last.invalidate(); }

private:
    qint64 m_intervalMs;
    QElapsedTimer m_last;
};

}  // namespace kazoemi
