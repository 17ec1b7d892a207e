// How many pairing attempts a handheld answers. Each wrong PIN costs the
// device that sent it (by the address it claims) one of a few attempts per
// window, and every device together a few more, so guessing a PIN online
// takes days; claiming a fresh address for each guess does not help.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

#include "parlex.h"

namespace host::air {

struct PairingLimits {
    size_t perDevice = 3;  // wrong PINs one device may send per window
    size_t total = 10;     // wrong PINs all devices together may send per window
    std::chrono::seconds window{600};
};

class PairingGuard {
public:
    using Clock = std::chrono::steady_clock;
    explicit PairingGuard(PairingLimits limits = {}) : limits_(limits) {}

    // Whether a pairing from this device is answered now.
    bool Allows(const CBdAddress& from, Clock::time_point now);
    void Failed(const CBdAddress& from, Clock::time_point now);
    // A device that proved the PIN starts afresh.
    void Succeeded(const CBdAddress& from);

private:
    void Expire(Clock::time_point now);
    struct Failure {
        ULONGLONG device;
        Clock::time_point at;
    };
    PairingLimits limits_;
    std::deque<Failure> failures_;  // oldest first
};

}  // namespace host::air
