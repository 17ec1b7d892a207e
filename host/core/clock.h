// The device clock. GetTickCount, Sleep, timed waits and timers all read it,
// so tests can run the system's fixed time-outs fast or step them exactly.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

enum class ClockMode {
    kReal,    // device milliseconds are real milliseconds
    kScaled,  // device time runs `scale` times faster than real time
    kManual,  // device time moves only when a test advances it
};

class Clock {
public:
    // Device time in milliseconds since the clock was (re)configured, plus
    // the tick offset. 64-bit: GetTickCount takes the low 32 bits.
    static uint64_t NowMs();
    static ClockMode Mode();
    static double Scale();

    // Switches mode. Device time continues from its current value.
    static void SetMode(ClockMode mode, double scale = 1.0);
    // Moves manual time forward and wakes every timed wait.
    static void Advance(uint64_t ms);
    // Adds an offset to device time (e.g. to bring GetTickCount near its wrap).
    static void SetTickOffset(uint64_t offset);

    // The real (steady) time point at which device time `device_ms` is
    // reached; max() in manual mode (no real deadline).
    static std::chrono::steady_clock::time_point RealDeadlineFor(uint64_t device_ms);
};

}  // namespace host
