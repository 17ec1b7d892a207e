// The device rig over the host's device manager, registry helpers, processes,
// serial lines and clock.
#include "host_testing/device_rig.h"

#include "core/clock.h"
#include "core/threads.h"
#include "devices/device_manager.h"
#include "registry/registry_values.h"
#include "serial/far_end.h"

namespace host_testing {

bool RegistryKeyExists(HKEY root, const std::u16string& key) { return host::RegistryKeyExists(root, key); }
std::optional<std::u16string> RegistryString(HKEY root, const std::u16string& key, LPCWSTR value) {
    return host::RegistryString(root, key, value);
}
std::optional<DWORD> RegistryDword(HKEY root, const std::u16string& key, LPCWSTR value) {
    return host::RegistryDword(root, key, value);
}
bool SetRegistryString(HKEY root, const std::u16string& key, LPCWSTR value, const std::u16string& data) {
    return host::SetRegistryString(root, key, value, data);
}
bool SetRegistryDword(HKEY root, const std::u16string& key, LPCWSTR value, DWORD data) {
    return host::SetRegistryDword(root, key, value, data);
}
// Data and size are passed on as given, without a check against the type, so a test can store a
// value whose size does not fit its type.
bool SetRegistryRaw(HKEY root, const std::u16string& key, LPCWSTR value, DWORD type, const void* data, DWORD size) {
    return host::SetRegistryRaw(root, key, value, type, data, size);
}
bool DeleteRegistryKey(HKEY root, const std::u16string& key) { return host::DeleteRegistryKey(root, key); }

// Writes the three required values first and stops at the first failure. Values already written
// are not removed again, so a false result can leave a partial key behind.
bool WriteDriverKey(const DriverKey& driver) {
    const HKEY hklm = HKEY_LOCAL_MACHINE;
    bool ok = host::SetRegistryString(hklm, driver.key, DEVLOAD_DLLNAME_VALNAME, driver.dll) &&
              host::SetRegistryString(hklm, driver.key, DEVLOAD_PREFIX_VALNAME, driver.prefix) &&
              host::SetRegistryDword(hklm, driver.key, DEVLOAD_INDEX_VALNAME, driver.index);
    // Optional values are written only when they are set. An unset one leaves the registry as it
    // is, which differs from writing zero and does not delete a value from an earlier call.
    if (ok && driver.order) ok = host::SetRegistryDword(hklm, driver.key, DEVLOAD_LOADORDER_VALNAME, *driver.order);
    if (ok && driver.flags) ok = host::SetRegistryDword(hklm, driver.key, DEVLOAD_FLAGS_VALNAME, *driver.flags);
    if (ok && driver.client_info)
        ok = host::SetRegistryDword(hklm, driver.key, DEVLOAD_CLIENTINFO_VALNAME, *driver.client_info);
    return ok;
}

void StartDeviceManager() { host::StartDeviceManager(); }

// The manager is started before the key is written, and activation comes last because it reads the
// driver from that key. Null means that either the key or the activation failed.
HANDLE ActivateDriver(const DriverKey& driver) {
    host::StartDeviceManager();
    if (!WriteDriverKey(driver)) return nullptr;
    return ActivateDevice(driver.key.c_str(), 0);
}

std::vector<ActiveDevice> ListActiveDevices() { return host::ListActiveDevices(); }

std::u16string ActiveKeyOf(const std::u16string& name) {
    for (const host::ActiveDevice& d : host::ListActiveDevices())
        if (d.name == name) return d.active_key;
    return {};
}

TestProcess::TestProcess(std::u16string name) : process_(host::CreateProcessObject(std::move(name))) {}
TestProcess::~TestProcess() = default;

// process_ is stored under a more general type, and the casts here and below rely on it holding
// what CreateProcessObject returned.
DWORD TestProcess::id() const { return std::static_pointer_cast<host::ProcessObject>(process_)->id(); }

// Returns without waiting for the body. The caller gets the thread handle and has to close it, as
// Run does below.
HANDLE TestProcess::Start(std::function<DWORD()> body) {
    return host::StartThread(std::static_pointer_cast<host::ProcessObject>(process_), std::move(body), 0, nullptr);
}

void TestProcess::Run(const std::function<void()>& body) {
    // Capturing by reference works because Run waits for the thread to end before it returns, so
    // `body` outlives its use. Start on its own gives no such guarantee.
    HANDLE thread = Start([&] {
        body();
        return DWORD{0};
    });
    // If no thread could be started, the body does not run and the caller gets no sign of it.
    if (thread == nullptr) return;
    // Waits without a limit, so a body that blocks forever also blocks the calling test.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

void TestProcess::Exit(DWORD code) { std::static_pointer_cast<host::ProcessObject>(process_)->Exit(code); }

namespace {

// Adapts the host's serial far end to the SerialFarEnd interface, so callers need not know the
// host type. It owns the end it wraps and passes results through unchanged.
class PipeFarEnd final : public SerialFarEnd {
public:
    explicit PipeFarEnd(std::unique_ptr<host::serial::FarEnd> end) : end_(std::move(end)) {}
    // deadline_ms is handed on as a point in time and not as a duration.
    long Read(uint8_t* buffer, size_t size, uint64_t deadline_ms) override {
        return end_->Read(buffer, size, deadline_ms);
    }
    bool Write(const uint8_t* data, size_t size) override { return end_->Write(data, size); }

private:
    std::unique_ptr<host::serial::FarEnd> end_;
};

}  // namespace

std::unique_ptr<SerialFarEnd> AttachPipeFarEnd(const std::string& name) {
    std::unique_ptr<host::serial::FarEnd> end = host::serial::AttachPipe(name);
    // Checked before wrapping, so callers get a null pointer and not an adapter with nothing
    // behind it.
    if (!end) return nullptr;
    return std::make_unique<PipeFarEnd>(std::move(end));
}

// Reads the same clock that ManualClock and ScaledClock switch, so under a manual clock it moves
// by Advance and not by real time.
uint64_t DeviceNowMs() { return host::Clock::NowMs(); }

}  // namespace host_testing
