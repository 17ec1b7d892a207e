// The device rig: what a driver's test sets up on the simulated device
// beyond the platform API — registry values, driver keys and their
// activation, the devices loaded, simulated processes, the far ends of the
// host's COM ports (and their faults, in serial_hooks.h), and device time.
// Tests use this instead of the host's internal headers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "active_device.h"

namespace host_testing {

// ---- Registry ---------------------------------------------------------------------
bool RegistryKeyExists(HKEY root, const std::u16string& key);
std::optional<std::u16string> RegistryString(HKEY root, const std::u16string& key, LPCWSTR value);
std::optional<DWORD> RegistryDword(HKEY root, const std::u16string& key, LPCWSTR value);
bool SetRegistryString(HKEY root, const std::u16string& key, LPCWSTR value, const std::u16string& data);
bool SetRegistryDword(HKEY root, const std::u16string& key, LPCWSTR value, DWORD data);
bool SetRegistryRaw(HKEY root, const std::u16string& key, LPCWSTR value, DWORD type, const void* data, DWORD size);
bool DeleteRegistryKey(HKEY root, const std::u16string& key);

// ---- Drivers ----------------------------------------------------------------------
// A stream driver's key under HKLM, as the device manager reads it.
struct DriverKey {
    std::u16string key;     // "Drivers\\BuiltIn\\Stackgate"
    std::u16string dll;     // "Stackgate.dll"
    std::u16string prefix;  // "HGW"
    DWORD index = 1;
    std::optional<DWORD> order;        // Order, when given
    std::optional<DWORD> flags;        // Flags (DEVFLAGS_*), when given
    std::optional<DWORD> client_info;  // ClientInfo, when given
};
// Writes Dll, Prefix, Index and what else is given.
bool WriteDriverKey(const DriverKey& driver);

// Starts the device manager (once per process; later calls do nothing).
void StartDeviceManager();
// Starts the device manager, writes the key and activates the driver: the
// handle ActivateDevice gives, null when it fails.
HANDLE ActivateDriver(const DriverKey& driver);

// A loaded device is the device manager's own record (active_device.h).
using host::ActiveDevice;
std::vector<ActiveDevice> ListActiveDevices();
// The active key of the loaded device `name` ("BTD1:"), or empty.
std::u16string ActiveKeyOf(const std::u16string& name);

// ---- Processes --------------------------------------------------------------------
// A simulated process for threads a test runs in it (as a program or the
// stack runs in its own process on the device).
class TestProcess {
public:
    explicit TestProcess(std::u16string name);
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    DWORD id() const;
    // Starts `body` on a new thread of this process; the caller closes the
    // handle. Null when no thread can start.
    HANDLE Start(std::function<DWORD()> body);
    // Runs `body` on a new thread of this process and waits for it.
    void Run(const std::function<void()>& body);
    // Ends the process (its threads keep running; it counts as ended).
    void Exit(DWORD code);

private:
    std::shared_ptr<void> process_;
};

// ---- Serial lines -----------------------------------------------------------------
// The far end of a host COM port's line (the device on the other side of
// the cable). Reads and waits follow device time.
class SerialFarEnd {
public:
    virtual ~SerialFarEnd() = default;
    // Reads what has arrived, waiting until `deadline_ms` (device time) for
    // the first byte: the bytes read, 0 on the deadline, -1 once the line is gone.
    virtual long Read(uint8_t* buffer, size_t size, uint64_t deadline_ms) = 0;
    // Sends bytes towards the port; false when the line is gone.
    virtual bool Write(const uint8_t* data, size_t size) = 0;
};
// Attaches to the far end of the in-process pipe `name`; null when another
// far end is attached.
std::unique_ptr<SerialFarEnd> AttachPipeFarEnd(const std::string& name);

// ---- Device time ------------------------------------------------------------------
// Milliseconds on the device clock (real, scaled or manual).
uint64_t DeviceNowMs();

}  // namespace host_testing
