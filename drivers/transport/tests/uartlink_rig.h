// A Uartlink set-up for tests and the benchmark: an LGX device with the
// driver's names, a host COM port (pipe or pseudo-terminal) with the radio
// model on its far end, and the driver loaded by the device manager.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "host_testing/device.h"
#include "host_testing/radio_rig.h"

namespace uartlink_test {

struct RigOptions {
    std::u16string backend = u"pipe";  // the port's line: "pipe" or "pty"
    bool pace = false;                 // both transmitters keep to the baud rate
    std::u16string settings = u"115200 8 E 1 1 1 0";
    bool radio = true;        // start the radio model on the far end
    bool serial_name = true;  // the LGX device knows "Bluetooth Serial"
    std::u16string port_value = u"COM4:";
};

class UartlinkRig {
public:
    explicit UartlinkRig(RigOptions options = {});
    ~UartlinkRig();
    UartlinkRig(const UartlinkRig&) = delete;
    UartlinkRig& operator=(const UartlinkRig&) = delete;

    // Loads the LGX device, the port and Uartlink; starts the radio.
    bool Start(std::string* why);
    void Stop();
    // Starts (again) a radio model on the port's far end.
    bool StartRadio(std::string* why);
    host_testing::RadioRig* radio() { return radio_.get(); }
    void DropRadio() { radio_.reset(); }

    HANDLE driver() const { return driver_; }
    const std::u16string& driver_key() const { return driver_key_; }
    const std::u16string& driver_active_key() const { return driver_active_; }
    const std::string& pipe() const { return pipe_; }

private:
    RigOptions options_;
    std::unique_ptr<host_testing::TempDeviceRoot> root_;
    std::string pipe_;
    std::u16string driver_key_ = u"Drivers\\Test\\Uartlink";
    std::u16string driver_active_;
    std::u16string tty_;
    HANDLE lgx_ = nullptr, port_ = nullptr, driver_ = nullptr;
    std::unique_ptr<host_testing::RadioRig> radio_;
};

}  // namespace uartlink_test
