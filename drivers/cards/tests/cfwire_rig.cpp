/*
 * Builds a simulated device around the Cfwire driver and takes it down again. Prepare sets things
 * up in order of dependence: device root, optional scaled clock, device manager, card services,
 * the card in its socket, the registry keys, and last the LGX device. LoadDriver then activates
 * the driver key, and Stop undoes all of this starting from the driver.
 */
#include "cfwire_rig.h"

#include "host_testing/device_rig.h"

namespace cards_test {
namespace {
const std::u16string kLgxKey = u"Drivers\\CardTest\\LGX";
}

CfwireRig::CfwireRig(CfwireOptions options) : options_(std::move(options)) {}

CfwireRig::~CfwireRig() { Stop(); }

bool CfwireRig::Prepare(std::string* why) {
    using host_testing::SetRegistryDword;
    using host_testing::SetRegistryString;
    const HKEY hklm = HKEY_LOCAL_MACHINE;
    root_ = std::make_unique<host_testing::TempDeviceRoot>();
    if (options_.clock_scale != 1) clock_ = std::make_unique<host_testing::ScaledClock>(options_.clock_scale);
    host_testing::StartDeviceManager();
    host_testing::RegisterPcmciaModule(options_.build, options_.omit);
    host_testing::ClearCardServicesFailures();

    controller_ = std::make_unique<host_testing::CardController>();
    card_ = std::make_unique<host_testing::CfCard>(options_.card, *controller_);
    host_testing::InsertPcCard(options_.socket, *card_, options_.stride);

    host_testing::WriteDriverKey({kLgxKey, u"lgx.dll", u"LGX", kLgxIndex});
    SetRegistryString(hklm, kLgxKey, u"RegistryPath", kCardKey);
    // Socket first, then function: socket 3 with function 1 is stored as the bytes 3, 1.
    const BYTE slot[2] = {options_.socket, options_.function};
    if (options_.slot == SlotValue::kLgxKey) {
        host_testing::SetRegistryRaw(hklm, kCardKey, u"Nrvn", REG_BINARY, slot, sizeof slot);
    } else {
        SetRegistryString(hklm, kCardKey, u"Type", u"Bluetooth");
        // The key 90 has no Nrvn, so a search must go on past it to 91. For kNowhere no Nrvn is
        // written at all.
        if (options_.slot == SlotValue::kActiveKey) {
            SetRegistryString(hklm, u"Drivers\\Active\\90", u"Key", u"Drivers\\Other");
            host_testing::SetRegistryRaw(hklm, u"Drivers\\Active\\91", u"Nrvn", REG_BINARY, slot, sizeof slot);
        }
    }
    host_testing::WriteDriverKey({kDriverKey, u"Cfwire.dll", u"BTD", 1});
    SetRegistryDword(hklm, kActiveKey, u"ClientInfo", kLgxIndex);

    lgx_ = ActivateDevice(kLgxKey.c_str(), 0);
    if (!lgx_) *why = "the LGX device did not load";
    return lgx_ != nullptr;
}

bool CfwireRig::LoadDriver() {
    driver_ = ActivateDevice(kDriverKey, kLgxIndex);
    return driver_ != nullptr;
}

void CfwireRig::UnloadDriver() {
    if (driver_) DeactivateDevice(driver_);
    driver_ = nullptr;
}

bool CfwireRig::Settle() {
    return host_testing::WaitUntil([this] { return card_->LineIdle(); });
}

// The destructor runs this again, perhaps after a Prepare that failed half-way, so handles are
// nulled once closed and the card is forgotten only if it exists.
void CfwireRig::Stop() {
    UnloadDriver();
    if (lgx_) DeactivateDevice(lgx_);
    lgx_ = nullptr;
    if (card_) host_testing::ForgetPcCard(options_.socket);
    card_.reset();
    controller_.reset();
    host_testing::ClearCardServicesFailures();
    clock_.reset();
    root_.reset();
}

}  // namespace cards_test
