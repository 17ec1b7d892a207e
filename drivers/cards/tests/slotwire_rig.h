// A Slotwire set-up for tests: a fresh device root, an LGX device whose
// registry path names the SD client key (driver key and SD device handle),
// a Type-A card model with the radio model's controller on the SD bus, and
// the driver loaded by the device manager (or its active key alone, for
// tests that call the entry points themselves).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host_testing/card_rig.h"
#include "host_testing/device.h"
#include "host_testing/sd_card_rig.h"

namespace cards_test {

struct SlotwireOptions {
    host_testing::TypeACardConfig card = host_testing::TypeACardDefaults();
    std::vector<std::pair<std::u16string, DWORD>> tuning;  // DWORD values of the driver key
    std::u16string pnp_id = u"SDIO\\VID_0104&PID_0001";
};

class SlotwireRig {
public:
    using Options = SlotwireOptions;
    static constexpr DWORD kLgxIndex = 6;
    static constexpr const char16_t* kDriverKey = u"Drivers\\SDCARD\\ClientDrivers\\Class\\Bluetooth_Type_A";
    static constexpr const char16_t* kClientKey = u"Drivers\\SDCARD\\ClientDrivers\\Slot0";
    static constexpr const char16_t* kActiveKey = u"Drivers\\Active\\SlotwireTest";

    explicit SlotwireRig(SlotwireOptions options = {});
    ~SlotwireRig();
    SlotwireRig(const SlotwireRig&) = delete;
    SlotwireRig& operator=(const SlotwireRig&) = delete;

    // Device root, LGX device, card and registry; also writes kActiveKey
    // for callers of BTD_Init.
    bool Prepare(std::string* why);
    // Loads Slotwire.dll as BTD1: through the device manager.
    bool LoadDriver();
    void UnloadDriver();
    bool Start(std::string* why) { return Prepare(why) && (LoadDriver() || (*why = "Slotwire did not load", false)); }
    void Stop();

    host_testing::TypeACard* card() { return card_.get(); }
    host_testing::CardController* controller() { return controller_.get(); }
    HANDLE driver() const { return driver_; }
    std::u16string driver_active_key() const;

private:
    SlotwireOptions options_;
    std::unique_ptr<host_testing::TempDeviceRoot> root_;
    std::unique_ptr<host_testing::CardController> controller_;
    std::unique_ptr<host_testing::TypeACard> card_;
    DWORD handle_ = 0;
    HANDLE lgx_ = nullptr, driver_ = nullptr;
};

}  // namespace cards_test
