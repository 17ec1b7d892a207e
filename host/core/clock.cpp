/*
 * Derives device time from the steady clock, as a base reading plus the real time since then
 * multiplied by a factor, or from a counter that is stepped by hand. One mutex guards the state,
 * and the tick offset is added last, on reading. Calls that change the clock do so under that
 * mutex, then wake the dispatcher's timed waits, which convert their device deadlines to real ones
 * again.
 */
#include "core/clock.h"

#include <mutex>

#include "core/dispatcher.h"

namespace host {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
    std::mutex lock;
    ClockMode mode = ClockMode::kReal;
    double scale = 1.0;
    uint64_t base_device_ms = 0;  // device time (without offset) at base_real
    SteadyClock::time_point base_real = SteadyClock::now();
    uint64_t manual_ms = 0;
    uint64_t offset = 0;

    // Call with the lock held. In scaled mode a base of 1000, 50 ms elapsed and a scale of 10 give
    // 1000 + 500 = 1500.
    uint64_t DeviceMsLocked() const {
        switch (mode) {
            case ClockMode::kManual:
                return manual_ms;
            case ClockMode::kScaled:
            case ClockMode::kReal: {
                auto elapsed = std::chrono::duration<double, std::milli>(SteadyClock::now() - base_real).count();
                double factor = mode == ClockMode::kScaled ? scale : 1.0;
                return base_device_ms + static_cast<uint64_t>(elapsed * factor);
            }
        }
        return 0;
    }
};

ClockState& State() {
    static ClockState* state = new ClockState;  // outlives static teardown
    return *state;
}

}  // namespace

uint64_t Clock::NowMs() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.DeviceMsLocked() + s.offset;
}

ClockMode Clock::Mode() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.mode;
}

double Clock::Scale() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.mode == ClockMode::kScaled ? s.scale : 1.0;
}

void Clock::SetMode(ClockMode mode, double scale) {
    ClockState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Read under the old mode and scale before either changes, so device time carries on from
        // here in the new mode.
        uint64_t now = s.DeviceMsLocked();
        s.base_device_ms = now;
        s.base_real = SteadyClock::now();
        s.manual_ms = now;
        s.mode = mode;
        s.scale = scale > 0 ? scale : 1.0;
    }
    // Called after the clock's mutex is released: waiters read the clock while holding the
    // dispatcher's lock, so nesting the two the other way round could deadlock.
    Dispatcher::WakeTimedWaiters();
}

void Clock::Advance(uint64_t ms) {
    ClockState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.mode == ClockMode::kManual) {
            s.manual_ms += ms;
        } else {
            s.base_device_ms += ms;  // jumping a running clock forward
        }
    }
    Dispatcher::WakeTimedWaiters();
}

void Clock::SetTickOffset(uint64_t offset) {
    ClockState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.offset = offset;
    }
    Dispatcher::WakeTimedWaiters();
}

SteadyClock::time_point Clock::RealDeadlineFor(uint64_t device_ms) {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.mode == ClockMode::kManual) return SteadyClock::time_point::max();
    // The base leaves the offset out, so it is taken off here; a deadline below the offset becomes
    // 0 instead of wrapping.
    uint64_t target = device_ms >= s.offset ? device_ms - s.offset : 0;
    double remaining = static_cast<double>(target) - static_cast<double>(s.base_device_ms);
    // Already reached: a time point that is not in the future ends the wait at once.
    if (remaining <= 0) return s.base_real;
    double factor = s.mode == ClockMode::kScaled ? s.scale : 1.0;
    auto real_ms = std::chrono::duration<double, std::milli>(remaining / factor);
    // A long time-out on a slowed clock can lie past what a time point holds:
    // that is no real deadline, not an overflowed one in the past.
    if (real_ms >= std::chrono::duration<double, std::milli>(SteadyClock::time_point::max() - s.base_real) -
                       std::chrono::milliseconds(1))
        return SteadyClock::time_point::max();
    // Round up so a wait never wakes before device time reaches its deadline.
    return s.base_real + std::chrono::ceil<SteadyClock::duration>(real_ms) + std::chrono::microseconds(50);
}

}  // namespace host
