// Test fixtures for the simulated device: the clock, a fresh device root,
// and waiting for a condition without fixed sleeps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace host_testing {

// Device time stands still until the test advances it. Restores real time
// when it goes out of scope.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void Advance(uint64_t ms);
    uint64_t NowMs() const;
    // Moves device time `step_ms` at a time until `done` holds, each step
    // only while `waiters` threads are blocked in timed waits having read
    // the time, so they see every step and never fall behind the clock
    // however slowly they run. False if `done` does not hold within
    // `timeout` (real time).
    bool AdvanceUntil(const std::function<bool()>& done, uint64_t step_ms = 1, size_t waiters = 1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
};

// Device time runs `scale` times faster than real time while in scope.
class ScaledClock {
public:
    explicit ScaledClock(double scale);
    ~ScaledClock();
    ScaledClock(const ScaledClock&) = delete;
    ScaledClock& operator=(const ScaledClock&) = delete;
};

// A fresh, empty device root for one test, removed afterwards.
class TempDeviceRoot {
public:
    TempDeviceRoot();
    ~TempDeviceRoot();
    TempDeviceRoot(const TempDeviceRoot&) = delete;
    TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes an existing folder the device root (created if missing), for a
// child program working on the root its test made; nothing is removed.
void UseDeviceRoot(const std::filesystem::path& root);

// Polls `condition` (every millisecond of real time) until it holds or
// `timeout` of real time passes. Returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Threads blocked now waiting on the kernel object `object` (0 for a handle
// that is not waitable), e.g. to know every waiter is in before a pulse.
size_t WaitersOn(void* object);  // a HANDLE

}  // namespace host_testing
