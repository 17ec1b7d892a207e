/*
 * Sets up a COM port for a test by writing a driver key to the registry, activating the driver
 * from it and opening the resulting device. The destructor undoes these steps in reverse. ReadFar
 * serves the other side of the line, gathering bytes under one deadline.
 */
#include "serial_test_port.h"
#include "host_testing/device_rig.h"

namespace serial_test {

TestPort::TestPort(int index, const PortOptions& options, DWORD access) {
    host_testing::StartDeviceManager();
    // Only one digit is made, so index must be 0 to 9; 5 gives COM5:.
    std::u16string digit(1, static_cast<char16_t>(u'0' + index));
    key_ = u"Drivers\\Test\\Serial" + digit;
    name_ = u"COM" + digit + u":";
    pipe_ = "test-line-" + std::to_string(index) + "-" + std::to_string(host_testing::DeviceNowMs());
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Dll", u"serial.dll");
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Prefix", u"COM");
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, key_, u"Index", static_cast<DWORD>(index));
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Backend", options.backend);
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Pipe", std::u16string(pipe_.begin(), pipe_.end()));
    if (!options.link.empty()) host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key_, u"Link", options.link);
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, key_, u"PaceLine", options.pace ? 1 : 0);
    device_ = ActivateDevice(key_.c_str(), 0);
    // After a failed activation handle_ stays invalid and active_key_ empty; the destructor still
    // deletes the key.
    if (device_ == nullptr) return;
    active_key_ = host_testing::ActiveKeyOf(name_);
    if (access) handle_ = CreateFileW(name_.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

TestPort::~TestPort() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (device_) DeactivateDevice(device_);
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, key_);
}

HANDLE TestPort::Reopen(DWORD access) {
    // The old handle goes first, since the port is opened with share mode 0.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = CreateFileW(name_.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return handle_;
}

std::string ReadFar(host::serial::FarEnd& far, size_t size, uint64_t ms) {
    std::string out;
    uint64_t deadline = host_testing::DeviceNowMs() + ms;
    uint8_t buffer[4096];
    while (out.size() < size) {
        // Asking for no more than is still missing leaves later bytes for the next call.
        long n = far.Read(buffer, std::min(sizeof buffer, size - out.size()), deadline);
        // Zero means the deadline or an interrupt, a negative value an error; both give the caller
        // a short string.
        if (n <= 0) break;
        out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
    return out;
}

}  // namespace serial_test
