/*
 * Builds a complete driver environment in a temporary device root and takes it down again. Start
 * writes the registry keys first, because the three devices are activated from them, then reads
 * back the active keys and attaches the radio. StartRadio can also be called later to replace a
 * radio that was dropped. Stop unloads in dependency order and serves the destructor too.
 */
#include "uartlink_rig.h"

#include <atomic>

#include "host_testing/device_rig.h"

namespace uartlink_test {
namespace {

const std::u16string kLgxKey = u"Drivers\\Test\\LGX";
const std::u16string kPortKey = u"Drivers\\Test\\RadioUart";
const std::u16string kSettingsKey = u"Software\\Norvane Labs\\Bluetooth\\BCSP";

// Widens each char on its own, which is right for ASCII text such as the generated pipe names.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

UartlinkRig::UartlinkRig(RigOptions options) : options_(std::move(options)) {
    // Shared by all rigs in the process, so each gets a pipe name of its own: uartlink-rig-1,
    // uartlink-rig-2 and so on.
    static std::atomic<int> counter{0};
    pipe_ = "uartlink-rig-" + std::to_string(++counter);
}

UartlinkRig::~UartlinkRig() { Stop(); }

bool UartlinkRig::Start(std::string* why) {
    using host_testing::SetRegistryDword;
    using host_testing::SetRegistryString;
    root_ = std::make_unique<host_testing::TempDeviceRoot>();
    host_testing::StartDeviceManager();
    const HKEY hklm = HKEY_LOCAL_MACHINE;

    host_testing::WriteDriverKey({kLgxKey, u"lgx.dll", u"LGX", 0});
    if (options_.serial_name) {
        SetRegistryString(hklm, kLgxKey + u"\\Names\\Bluetooth Serial", u"Value", options_.port_value);
        SetRegistryString(hklm, kLgxKey + u"\\Names\\Bluetooth Serial", u"Path", driver_key_);
    }
    SetRegistryString(hklm, kLgxKey + u"\\Names\\BCSP", u"Path", kSettingsKey);
    SetRegistryString(hklm, kSettingsKey, u"config", options_.settings);

    host_testing::WriteDriverKey({kPortKey, u"serial.dll", u"COM", 4});
    SetRegistryString(hklm, kPortKey, u"Backend", options_.backend);
    SetRegistryString(hklm, kPortKey, u"Pipe", Wide(pipe_));
    SetRegistryDword(hklm, kPortKey, u"PaceLine", options_.pace ? 1 : 0);

    host_testing::WriteDriverKey({driver_key_, u"Uartlink.dll", u"BTD", 1});

    lgx_ = ActivateDevice(kLgxKey.c_str(), 0);
    port_ = ActivateDevice(kPortKey.c_str(), 0);
    driver_ = ActivateDevice(driver_key_.c_str(), 0);
    // The message ends in three digits, one per device in the order named: 101 means that only the
    // port failed. Devices that did load stay up until Stop.
    if (!lgx_ || !port_ || !driver_) {
        *why = "a driver did not load (lgx, port, Uartlink): " + std::to_string(lgx_ != nullptr) +
               std::to_string(port_ != nullptr) + std::to_string(driver_ != nullptr);
        return false;
    }
    for (const auto& d : host_testing::ListActiveDevices()) {
        if (d.name == u"COM4:") tty_ = host_testing::RegistryString(hklm, d.active_key, u"TtyPath").value_or(u"");
        if (d.name == u"BTD1:") driver_active_ = d.active_key;
    }
    return !options_.radio || StartRadio(why);
}

bool UartlinkRig::StartRadio(std::string* why) {
    // The old radio has to let go of the line before a new one can attach.
    radio_.reset();
    host_testing::RadioOptions settings;
    settings.pace = options_.pace;
    if (options_.backend == u"pty") {
        radio_ = host_testing::RadioRig::OnTty(std::string(tty_.begin(), tty_.end()), settings, why);
    } else {
        radio_ = host_testing::RadioRig::OnPipe(pipe_, settings);
        if (!radio_) *why = "the pipe has a far end already";
    }
    return radio_ != nullptr;
}

void UartlinkRig::Stop() {
    // The driver goes first, while its port and the radio still exist. The handles are cleared
    // afterwards, so a second Stop skips them.
    if (driver_) DeactivateDevice(driver_);
    radio_.reset();
    if (port_) DeactivateDevice(port_);
    if (lgx_) DeactivateDevice(lgx_);
    driver_ = port_ = lgx_ = nullptr;
    root_.reset();
}

}  // namespace uartlink_test
