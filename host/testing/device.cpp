/*
 * Controls the host's clock and device root for a test, and offers ways to wait on other threads.
 * The clock and root classes change process-wide state in their constructors; the clock classes
 * set real time again in their destructors, while TempDeviceRoot only removes its folder.
 * WaitUntil polls in real time, and ManualClock::AdvanceUntil builds on it to move device time in
 * steps.
 */
#include "host_testing/device.h"

#include <stdlib.h>

#include <string>
#include <system_error>
#include <thread>

#include "core/clock.h"
#include "core/device_root.h"
#include "core/dispatcher.h"
#include "core/handles.h"

namespace host_testing {

ManualClock::ManualClock() { host::Clock::SetMode(host::ClockMode::kManual); }
ManualClock::~ManualClock() { host::Clock::SetMode(host::ClockMode::kReal); }
void ManualClock::Advance(uint64_t ms) { host::Clock::Advance(ms); }
uint64_t ManualClock::NowMs() const { return host::Clock::NowMs(); }

// step_ms is device time but timeout is real time, because WaitUntil measures with the steady
// clock. A stuck test therefore still ends even though device time stands still.
bool ManualClock::AdvanceUntil(const std::function<bool()>& done, uint64_t step_ms, size_t waiters,
                               std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            if (done()) return true;
            // Time moves only once enough threads are in timed waits. Otherwise the clock could
            // run past a wait that had not yet begun, and that wait would then start late.
            if (host::Dispatcher::TimedWaiterCount() >= waiters) Advance(step_ms);
            return false;
        },
        timeout);
}

ScaledClock::ScaledClock(double scale) { host::Clock::SetMode(host::ClockMode::kScaled, scale); }
ScaledClock::~ScaledClock() { host::Clock::SetMode(host::ClockMode::kReal); }

TempDeviceRoot::TempDeviceRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "handheld-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    host::SetDeviceRoot(path_);
}

TempDeviceRoot::~TempDeviceRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void UseDeviceRoot(const std::filesystem::path& root) { host::SetDeviceRoot(root); }

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so even a timeout of zero gives it one try, and
    // it is tested once more after the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

size_t WaitersOn(void* object) {
    auto waitable = host::LookupHandleAs<host::Waitable>(object);
    // A handle that is unknown or does not name a waitable object gives 0, the same as one that
    // nobody waits on.
    return waitable ? host::Dispatcher::WaiterCount(*waitable) : 0;
}

}  // namespace host_testing
