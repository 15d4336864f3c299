#pragma once
// Whether sharing work with a second thread pays off just now. Sharing is
// planned so that the caller never waits for a helper that has not begun;
// but a helper the system stops in the middle of its part (as it does while
// other programs keep every core busy) makes the caller wait for the rest.
// When that happens the work stays on the caller's thread for a while.
// Header only: the effect library links nothing of ours.
#include <atomic>
#include <chrono>

namespace orv {

class SplitGate {
public:
    using Clock = std::chrono::steady_clock;

    // Whether to offer the next piece of work to a helper.
    bool open()
    {
        int left = skip_.load(std::memory_order_relaxed);
        while (left > 0)
            if (skip_.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
                return false;
        return true;
    }

    // The caller worked `own` and then waited `waited` for the helper.
    void report(Clock::duration own, Clock::duration waited)
    {
        if (waited > own / 4 + std::chrono::microseconds(50))
            skip_.store(kSkip, std::memory_order_relaxed);
    }

private:
    static constexpr int kSkip = 48;
    std::atomic<int> skip_{0};
};

} // namespace orv
