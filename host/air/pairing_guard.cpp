/*
 * Keeps recent wrong-PIN attempts in one time-ordered queue and decides from it whether another
 * attempt is answered. Entries older than the window are dropped before counting.
 */
#include "air/pairing_guard.h"

#include <algorithm>

#include "air/address_text.h"

namespace host::air {

void PairingGuard::Expire(Clock::time_point now) {
    while (!failures_.empty() && now - failures_.front().at >= limits_.window) failures_.pop_front();
}

bool PairingGuard::Allows(const CBdAddress& from, Clock::time_point now) {
    Expire(now);
    if (failures_.size() >= limits_.total) return false;
    ULONGLONG device = AddressValue(from);
    // With the default limits, a device's third failure blocks it until its oldest one expires or
    // Succeeded clears them.
    auto own = std::count_if(failures_.begin(), failures_.end(), [&](const Failure& f) { return f.device == device; });
    return static_cast<size_t>(own) < limits_.perDevice;
}

void PairingGuard::Failed(const CBdAddress& from, Clock::time_point now) {
    Expire(now);
    failures_.push_back({AddressValue(from), now});
}

void PairingGuard::Succeeded(const CBdAddress& from) {
    ULONGLONG device = AddressValue(from);
    std::erase_if(failures_, [&](const Failure& f) { return f.device == device; });
}

}  // namespace host::air
