/*
 * Builds the world the driver needs in dependency order and tears it down in reverse. Prepare
 * inserts the card, then writes a registry chain from the LGX key through the client key to the
 * driver key, and loads the LGX device. After that, either LoadDriver activates the driver or a
 * test passes kActiveKey to the entry point itself. Stop also copes with a Prepare that failed
 * halfway.
 */
#include "slotwire_rig.h"

#include "host_testing/device_rig.h"

namespace cards_test {
namespace {
const std::u16string kLgxKey = u"Drivers\\CardTest\\LGX";
}

SlotwireRig::SlotwireRig(SlotwireOptions options) : options_(std::move(options)) {}

SlotwireRig::~SlotwireRig() { Stop(); }

bool SlotwireRig::Prepare(std::string* why) {
    using host_testing::SetRegistryDword;
    using host_testing::SetRegistryString;
    const HKEY hklm = HKEY_LOCAL_MACHINE;
    root_ = std::make_unique<host_testing::TempDeviceRoot>();
    host_testing::StartDeviceManager();

    controller_ = std::make_unique<host_testing::CardController>();
    card_ = std::make_unique<host_testing::TypeACard>(options_.card, *controller_);
    handle_ = card_->Insert();

    host_testing::WriteDriverKey({kLgxKey, u"lgx.dll", u"LGX", kLgxIndex});
    SetRegistryString(hklm, kLgxKey, u"RegistryPath", kClientKey);
    SetRegistryString(hklm, kClientKey, u"Key", kDriverKey);
    // The handle comes from Insert, so the card has to be inserted before this key is written.
    SetRegistryDword(hklm, kClientKey, u"ClientInfo", handle_);

    host_testing::WriteDriverKey({kDriverKey, u"Slotwire.dll", u"BTD", 1});
    if (!options_.pnp_id.empty()) SetRegistryString(hklm, kDriverKey, u"BTLoaderPnpID", options_.pnp_id);
    for (const auto& [name, value] : options_.tuning) SetRegistryDword(hklm, kDriverKey, name.c_str(), value);

    SetRegistryString(hklm, kActiveKey, u"Key", kDriverKey);
    // Here ClientInfo holds the LGX index, while in the client key the same value name holds the
    // card handle.
    SetRegistryDword(hklm, kActiveKey, u"ClientInfo", kLgxIndex);

    lgx_ = ActivateDevice(kLgxKey.c_str(), 0);
    if (!lgx_) *why = "the LGX device did not load";
    return lgx_ != nullptr;
}

bool SlotwireRig::LoadDriver() {
    driver_ = ActivateDevice(kDriverKey, kLgxIndex);
    return driver_ != nullptr;
}

void SlotwireRig::UnloadDriver() {
    if (driver_) DeactivateDevice(driver_);
    driver_ = nullptr;
}

std::u16string SlotwireRig::driver_active_key() const {
    for (const auto& d : host_testing::ListActiveDevices())
        if (d.name == u"BTD1:") return d.active_key;
    return {};
}

void SlotwireRig::Stop() {
    // The driver goes before the LGX device it was loaded on, and the card before the controller
    // it was built with. Each step checks or clears its own member, so a second Stop, such as the
    // destructor's, does nothing.
    UnloadDriver();
    if (lgx_) DeactivateDevice(lgx_);
    lgx_ = nullptr;
    if (card_) host_testing::ForgetSdCard(handle_);
    card_.reset();
    controller_.reset();
    root_.reset();
}

}  // namespace cards_test
