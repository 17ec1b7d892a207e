// A Cfwire set-up for tests: a fresh device root, "pcmcia.dll" (card
// services) with a CF card model in a socket and the radio model's
// controller behind it, an LGX device whose registry path holds the card's
// socket and function (Nrvn), and the driver loaded by the device manager.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host_testing/card_rig.h"
#include "host_testing/device.h"
#include "host_testing/pc_card_rig.h"

namespace cards_test {

enum class SlotValue {
    kLgxKey,     // Nrvn in the key the LGX device names
    kActiveKey,  // only in a key under Drivers\Active
    kNowhere,
};

// How much faster than real time device time runs under the rig. A test's
// wait for a packet on its way, given in device time, is stretched by it to
// seconds of real time: under load the driver's threads may take that long.
inline constexpr double kRigClockScale = 50;

struct CfwireOptions {
    host_testing::CfCardConfig card;
    uint8_t socket = 1;
    uint8_t function = 0;
    uint32_t stride = 1;
    SlotValue slot = SlotValue::kLgxKey;
    host_testing::PcmciaBuild build = host_testing::PcmciaBuild::kCe4;
    std::vector<std::string> omit;        // entry points "pcmcia.dll" leaves out
    double clock_scale = kRigClockScale;  // the driver's waits (500 ms reset) run this much faster
};

class CfwireRig {
public:
    using Options = CfwireOptions;
    static constexpr DWORD kLgxIndex = 5;
    static constexpr const char16_t* kDriverKey = u"Drivers\\PCMCIA\\Cfwire";
    static constexpr const char16_t* kCardKey = u"Drivers\\PCMCIA\\Sockets\\Bluetooth";
    static constexpr const char16_t* kActiveKey = u"Drivers\\Active\\CfwireTest";

    explicit CfwireRig(CfwireOptions options = {});
    ~CfwireRig();
    CfwireRig(const CfwireRig&) = delete;
    CfwireRig& operator=(const CfwireRig&) = delete;

    // Everything but the driver; also writes kActiveKey for callers of
    // BTD_Init.
    bool Prepare(std::string* why);
    bool LoadDriver();
    void UnloadDriver();
    bool Start(std::string* why) { return Prepare(why) && (LoadDriver() || (*why = "Cfwire did not load", false)); }
    void Stop();

    host_testing::CfCard* card() { return card_.get(); }
    host_testing::CardController* controller() { return controller_.get(); }
    const CfwireOptions& options() const { return options_; }
    HANDLE driver() const { return driver_; }
    // Waits until the card's line is quiet (everything sent was taken and
    // everything for the host was read from the UART).
    bool Settle();

private:
    CfwireOptions options_;
    std::unique_ptr<host_testing::TempDeviceRoot> root_;
    std::unique_ptr<host_testing::ScaledClock> clock_;
    std::unique_ptr<host_testing::CardController> controller_;
    std::unique_ptr<host_testing::CfCard> card_;
    HANDLE lgx_ = nullptr, driver_ = nullptr;
};

}  // namespace cards_test
