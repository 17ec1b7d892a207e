#include "devices/device_manager.h"

#include <devload.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <utility>

#include "core/threads.h"
#include "core/win_result.h"
#include "registry/registry_values.h"
#include "files/device_open.h"
#include "files/stream_object.h"

namespace host {

void RegisterLgxDriver();

namespace {

using InitFn = DWORD_PTR (*)(LPCWSTR, LPCVOID);
using DeinitFn = BOOL (*)(DWORD_PTR);
using OpenFn = DWORD_PTR (*)(DWORD_PTR, DWORD, DWORD);
using CloseFn = BOOL (*)(DWORD_PTR);
using ReadFn = DWORD (*)(DWORD_PTR, LPVOID, DWORD);
using WriteFn = DWORD (*)(DWORD_PTR, LPCVOID, DWORD);
using SeekFn = DWORD (*)(DWORD_PTR, LONG, WORD);
using IoControlFn = BOOL (*)(DWORD_PTR, DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD);
using PowerFn = void (*)(DWORD_PTR);

struct EntryPoints {
    InitFn init = nullptr;
    DeinitFn deinit = nullptr;
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    ReadFn read = nullptr;
    WriteFn write = nullptr;
    SeekFn seek = nullptr;
    IoControlFn io_control = nullptr;
    PowerFn power_up = nullptr;
    PowerFn power_down = nullptr;
    PowerFn pre_close = nullptr;
    PowerFn pre_deinit = nullptr;
};

class DeviceOpen;

// One activated driver instance.
struct Driver {
    ActiveDevice info;
    HMODULE module = nullptr;
    EntryPoints entry;
    DWORD_PTR context = 0;

    std::mutex lock;
    std::condition_variable idle;
    // Open, PreClose and Close running (the lock held); each open counts the
    // calls made on it itself, without the lock.
    int in_flight = 0;
    // Set once, under the lock; read without it by every call.
    std::atomic<bool> removing{false};
    std::vector<DeviceOpen*> opens;  // under the lock: each removes itself as it goes

    // Counts a call out (the lock held); only a removal waits for the last one.
    void CallReturned() {
        if (--in_flight == 0 && removing) idle.notify_all();
    }
};

// An open of a device: the handle CreateFileW returns.
class DeviceOpen final : public StreamObject {
public:
    DeviceOpen(std::shared_ptr<Driver> driver, DWORD_PTR context);
    ~DeviceOpen() override;
    const char* TypeName() const override { return "device"; }

    BOOL Read(void* buffer, DWORD size, DWORD* read) override;
    BOOL Write(const void* buffer, DWORD size, DWORD* written) override;
    BOOL Seek(LONGLONG distance, DWORD method, ULONGLONG* position) override;
    BOOL IoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned);
    BOOL OnHandleClosed() override;
    // Returns once no call runs on this open (the device is being removed,
    // so no new one starts).
    void WaitForCalls();

private:
    // Counts a call in for its duration; refuses calls on a closing open
    // or a device being removed. One atomic step in and one out: a busy
    // port makes thousands of calls a second.
    class Call {
    public:
        explicit Call(DeviceOpen& open);
        ~Call();
        bool ok() const { return ok_; }

    private:
        DeviceOpen& open_;
        bool ok_ = false;
        std::optional<ScopedProcessEntry> entry_;
    };

    // The calls running on this open, and whether its handle was closed.
    static constexpr uint32_t kClosing = 1u << 31;
    static constexpr uint32_t kCalls = kClosing - 1;
    // Counts a call out; the last one out of a closed open closes it.
    void CallReturned();
    void FinishClose();

    std::shared_ptr<Driver> driver_;
    const DWORD_PTR context_;
    std::atomic<uint32_t> calls_{0};   // kClosing | calls running
    std::atomic<bool> closed_{false};  // the close is done (or being done): once
};

struct Manager {
    std::mutex lock;
    std::vector<std::shared_ptr<Driver>> drivers;  // load order
    std::map<HANDLE, std::shared_ptr<Driver>> by_handle;
    std::shared_ptr<ProcessObject> process;
    // Device names chosen by activations that have not yet added their driver,
    // so two activations at once never pick the same index.
    std::vector<std::u16string> reserved_names;
    unsigned next_active = 1;
    UINT_PTR next_device_handle = 0x50000000;
};

Manager& TheManager() {
    static Manager* manager = new Manager;
    return *manager;
}

std::u16string Upper(std::u16string s) {
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

std::shared_ptr<Driver> FindByNameLocked(const Manager& m, const std::u16string& name) {
    std::u16string wanted = Upper(name);
    for (auto& d : m.drivers)
        if (Upper(d->info.name) == wanted) return d;
    return nullptr;
}

std::shared_ptr<Driver> FindByName(const std::u16string& name) {
    Manager& m = TheManager();
    std::lock_guard<std::mutex> guard(m.lock);
    return FindByNameLocked(m, name);
}

// Holds a device name from its choice until the activation ends (by then
// its driver is listed, or the activation failed).
class NameReservation {
public:
    NameReservation() = default;
    NameReservation(const NameReservation&) = delete;
    NameReservation& operator=(const NameReservation&) = delete;
    ~NameReservation() {
        if (name_.empty()) return;
        Manager& m = TheManager();
        std::lock_guard<std::mutex> guard(m.lock);
        auto it = std::find(m.reserved_names.begin(), m.reserved_names.end(), name_);
        if (it != m.reserved_names.end()) m.reserved_names.erase(it);
    }
    void Hold(std::u16string name) { name_ = std::move(name); }

private:
    std::u16string name_;
};

template <typename Fn>
Fn Entry(HMODULE module, const std::u16string& prefix, const char* suffix) {
    if (prefix.empty()) return nullptr;
    std::string name;
    for (char16_t c : prefix) name += static_cast<char>(c);
    name += '_';
    name += suffix;
    return reinterpret_cast<Fn>(GetProcAddressA(module, name.c_str()));
}

EntryPoints ResolveEntries(HMODULE module, const std::u16string& prefix) {
    EntryPoints e;
    e.init = Entry<InitFn>(module, prefix, "Init");
    e.deinit = Entry<DeinitFn>(module, prefix, "Deinit");
    e.open = Entry<OpenFn>(module, prefix, "Open");
    e.close = Entry<CloseFn>(module, prefix, "Close");
    e.read = Entry<ReadFn>(module, prefix, "Read");
    e.write = Entry<WriteFn>(module, prefix, "Write");
    e.seek = Entry<SeekFn>(module, prefix, "Seek");
    e.io_control = Entry<IoControlFn>(module, prefix, "IOControl");
    e.power_up = Entry<PowerFn>(module, prefix, "PowerUp");
    e.power_down = Entry<PowerFn>(module, prefix, "PowerDown");
    e.pre_close = Entry<PowerFn>(module, prefix, "PreClose");
    e.pre_deinit = Entry<PowerFn>(module, prefix, "PreDeinit");
    return e;
}

// Picks and reserves the device index: the key's Index, or the first free
// of 1-9, 0.
bool ChooseIndex(const std::u16string& prefix, DWORD requested, bool has_index, DWORD* index,
                 NameReservation* reservation) {
    Manager& m = TheManager();
    std::lock_guard<std::mutex> guard(m.lock);
    auto name_of = [&](DWORD i) { return prefix + static_cast<char16_t>(u'0' + i) + u":"; };
    auto taken = [&](DWORD i) {
        std::u16string name = Upper(name_of(i));
        return FindByNameLocked(m, name) != nullptr ||
               std::any_of(m.reserved_names.begin(), m.reserved_names.end(),
                           [&](const std::u16string& r) { return Upper(r) == name; });
    };
    auto reserve = [&](DWORD i) {
        *index = i;
        m.reserved_names.push_back(name_of(i));
        reservation->Hold(name_of(i));
        return true;
    };
    if (has_index) {
        if (requested > 9 || taken(requested)) return false;
        return reserve(requested);
    }
    for (DWORD i : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 0u}) {
        if (!taken(i)) return reserve(i);
    }
    return false;
}

std::u16string NextActiveKey() {
    Manager& m = TheManager();
    std::lock_guard<std::mutex> guard(m.lock);
    for (;;) {
        WCHAR key[48];
        swprintf(key, 48, u"%s\\%02u", DEVLOAD_ACTIVE_KEY, m.next_active++);
        if (!RegistryKeyExists(HKEY_LOCAL_MACHINE, key)) return key;
    }
}

HANDLE OpenDeviceByName(LPCWSTR name, DWORD access, DWORD share) {
    std::shared_ptr<Driver> driver = FindByName(name);
    if (!driver || !driver->entry.open) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    {
        std::lock_guard<std::mutex> guard(driver->lock);
        if (driver->removing) return Fail(ERROR_DEVICE_REMOVED, INVALID_HANDLE_VALUE);
        ++driver->in_flight;
    }
    DWORD_PTR context;
    {
        ScopedProcessEntry entry(DeviceManagerProcessId());
        SetLastError(ERROR_SUCCESS);
        context = driver->entry.open(driver->context, access, share);
    }
    DWORD error = GetLastError();
    {
        std::lock_guard<std::mutex> guard(driver->lock);
        driver->CallReturned();
    }
    if (context == 0) return Fail(error != ERROR_SUCCESS ? error : ERROR_OPEN_FAILED, INVALID_HANDLE_VALUE);
    HANDLE h = InsertHandle(std::make_shared<DeviceOpen>(driver, context));
    if (h == nullptr) {
        if (driver->entry.close) driver->entry.close(context);
        return Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    }
    return h;
}

}  // namespace

// ---- Calls on an open ------------------------------------------------------

DeviceOpen::DeviceOpen(std::shared_ptr<Driver> driver, DWORD_PTR context)
    : driver_(std::move(driver)), context_(context) {
    std::lock_guard<std::mutex> guard(driver_->lock);
    driver_->opens.push_back(this);
}

DeviceOpen::~DeviceOpen() {
    std::lock_guard<std::mutex> guard(driver_->lock);
    driver_->opens.erase(std::find(driver_->opens.begin(), driver_->opens.end(), this));
}

DeviceOpen::Call::Call(DeviceOpen& open) : open_(open) {
    // Counted in first, then the flags read: a close or a removal that set
    // its flag after this count sees the call and waits for it (both steps
    // are sequentially consistent).
    uint32_t before = open.calls_.fetch_add(1);
    if (before & kClosing) {
        open.CallReturned();
        SetLastError(ERROR_INVALID_HANDLE);
        return;
    }
    if (open.driver_->removing.load()) {
        open.CallReturned();
        SetLastError(ERROR_DEVICE_REMOVED);
        return;
    }
    ok_ = true;
    entry_.emplace(DeviceManagerProcessId());
}

DeviceOpen::Call::~Call() {
    if (!ok_) return;
    entry_.reset();
    open_.CallReturned();
}

void DeviceOpen::CallReturned() {
    uint32_t before = calls_.fetch_sub(1);
    if ((before & kCalls) != 1) return;
    // The last call out: a removal may wait for it, and a closed open is closed now.
    if (driver_->removing.load()) calls_.notify_all();
    if ((before & kClosing) && !closed_.exchange(true)) FinishClose();
}

void DeviceOpen::WaitForCalls() {
    for (uint32_t now = calls_.load(); (now & kCalls) != 0; now = calls_.load()) calls_.wait(now);
}

BOOL DeviceOpen::Read(void* buffer, DWORD size, DWORD* read) {
    Call call(*this);
    if (!call.ok()) return FALSE;
    if (!driver_->entry.read) return Fail(ERROR_INVALID_FUNCTION);
    DWORD n = driver_->entry.read(context_, buffer, size);
    if (n == static_cast<DWORD>(-1)) return FALSE;
    if (read) *read = n;
    return TRUE;
}

BOOL DeviceOpen::Write(const void* buffer, DWORD size, DWORD* written) {
    Call call(*this);
    if (!call.ok()) return FALSE;
    if (!driver_->entry.write) return Fail(ERROR_INVALID_FUNCTION);
    DWORD n = driver_->entry.write(context_, buffer, size);
    if (n == static_cast<DWORD>(-1)) return FALSE;
    if (written) *written = n;
    return TRUE;
}

BOOL DeviceOpen::Seek(LONGLONG distance, DWORD method, ULONGLONG* position) {
    Call call(*this);
    if (!call.ok()) return FALSE;
    if (!driver_->entry.seek) return Fail(ERROR_INVALID_FUNCTION);
    DWORD p = driver_->entry.seek(context_, static_cast<LONG>(distance), static_cast<WORD>(method));
    if (p == static_cast<DWORD>(-1)) return FALSE;
    if (position) *position = p;
    return TRUE;
}

BOOL DeviceOpen::IoControl(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) {
    Call call(*this);
    if (!call.ok()) return FALSE;
    if (!driver_->entry.io_control) return Fail(ERROR_INVALID_FUNCTION);
    return driver_->entry.io_control(context_, code, static_cast<PBYTE>(in), in_size, static_cast<PBYTE>(out), out_size,
                                     returned);
}

BOOL DeviceOpen::OnHandleClosed() {
    // Let the driver wake callers blocked in this open, then close it once
    // the last running call has returned (now, when none runs). PreClose
    // counts as a call, so XXX_Deinit never runs beside it; once the device
    // is being removed, XXX_Deinit owns what the open held.
    if (driver_->entry.pre_close) {
        bool call = false;
        {
            std::lock_guard<std::mutex> guard(driver_->lock);
            call = !driver_->removing;
            if (call) ++driver_->in_flight;
        }
        if (call) {
            {
                ScopedProcessEntry entry(DeviceManagerProcessId());
                driver_->entry.pre_close(context_);
            }
            std::lock_guard<std::mutex> guard(driver_->lock);
            driver_->CallReturned();
        }
    }
    // With no call running the close is now; else the last call out makes it.
    uint32_t before = calls_.fetch_or(kClosing);
    if ((before & kCalls) == 0 && !closed_.exchange(true)) FinishClose();
    return TRUE;
}

void DeviceOpen::FinishClose() {
    {
        std::lock_guard<std::mutex> guard(driver_->lock);
        if (driver_->removing) return;  // XXX_Deinit releases what the open held
        ++driver_->in_flight;
    }
    if (driver_->entry.close) {
        ScopedProcessEntry entry(DeviceManagerProcessId());
        driver_->entry.close(context_);
    }
    std::lock_guard<std::mutex> guard(driver_->lock);
    driver_->CallReturned();
}

// ---- Manager ---------------------------------------------------------------

DWORD DeviceManagerProcessId() {
    // Made once and never replaced: every call into a driver reads it without the lock.
    static std::atomic<DWORD> known{0};
    if (DWORD id = known.load(std::memory_order_acquire)) return id;
    Manager& m = TheManager();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.process) m.process = CreateProcessObject(u"device.exe");
    known.store(m.process->id(), std::memory_order_release);
    return m.process->id();
}

void StartDeviceManager() {
    static std::once_flag once;
    std::call_once(once, [] {
        SetDeviceOpenHandler(OpenDeviceByName);
        RegisterLgxDriver();
    });
}

std::vector<ActiveDevice> ListActiveDevices() {
    Manager& m = TheManager();
    std::lock_guard<std::mutex> guard(m.lock);
    std::vector<ActiveDevice> out;
    for (auto& d : m.drivers) out.push_back(d->info);
    return out;
}

namespace {
std::mutex g_failure_lock;
std::string g_failure_why;  // the last words a failing driver gave

std::string TakeDriverFailure() {
    std::lock_guard<std::mutex> guard(g_failure_lock);
    return std::exchange(g_failure_why, std::string());
}
}  // namespace

void NoteDriverFailure(const std::string& why) {
    std::lock_guard<std::mutex> guard(g_failure_lock);
    g_failure_why = why;
}

namespace {

// Active keys describe the drivers loaded now. A device switched off
// without unloading its drivers (its process killed) left keys that
// describe nothing, and would be taken for loaded drivers.
void DropStaleActiveKeys() {
    std::vector<std::u16string> live;
    for (const ActiveDevice& device : ListActiveDevices()) live.push_back(device.active_key);
    for (const std::u16string& sub : RegistrySubkeys(HKEY_LOCAL_MACHINE, DEVLOAD_ACTIVE_KEY)) {
        const std::u16string key = std::u16string(DEVLOAD_ACTIVE_KEY) + u"\\" + sub;
        if (std::find(live.begin(), live.end(), key) == live.end()) RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    }
}

}  // namespace

int BootDrivers(std::vector<DriverFailure>* failures) {
    StartDeviceManager();
    DropStaleActiveKeys();
    struct Candidate {
        DWORD order;
        std::u16string key;
    };
    std::vector<Candidate> candidates;
    for (const std::u16string& sub : RegistrySubkeys(HKEY_LOCAL_MACHINE, DEVLOAD_BUILT_IN_KEY)) {
        std::u16string key = std::u16string(DEVLOAD_BUILT_IN_KEY) + u"\\" + sub;
        DWORD flags = RegistryDword(HKEY_LOCAL_MACHINE, key, DEVLOAD_FLAGS_VALNAME).value_or(0);
        if (flags & DEVFLAGS_NOLOAD) continue;
        candidates.push_back(
            {RegistryDword(HKEY_LOCAL_MACHINE, key, DEVLOAD_LOADORDER_VALNAME).value_or(0xFFFFFFFF), key});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
    int loaded = 0;
    for (const Candidate& c : candidates) {
        DWORD client_info = RegistryDword(HKEY_LOCAL_MACHINE, c.key, DEVLOAD_CLIENTINFO_VALNAME).value_or(0);
        TakeDriverFailure();
        if (ActivateDevice(c.key.c_str(), client_info) != nullptr) {
            ++loaded;
        } else {
            DWORD error = GetLastError();
            OutputDebugStringW((u"device manager: " + c.key + u" did not load\n").c_str());
            if (failures != nullptr) failures->push_back({c.key, error, TakeDriverFailure()});
        }
    }
    return loaded;
}

void ShutdownDrivers() {
    std::vector<ActiveDevice> devices = ListActiveDevices();
    for (auto it = devices.rbegin(); it != devices.rend(); ++it) DeactivateDevice(it->handle);
}

}  // namespace host

using host::Fail;

HANDLE ActivateDeviceEx(LPCWSTR lpszDevKey, LPCVOID lpRegEnts, DWORD cRegEnts, LPVOID lpvParam) {
    host::StartDeviceManager();
    if (lpszDevKey == nullptr) return Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    std::u16string dev_key = lpszDevKey;
    while (!dev_key.empty() && dev_key[0] == u'\\') dev_key.erase(0, 1);
    if (!host::RegistryKeyExists(HKEY_LOCAL_MACHINE, dev_key)) return Fail(ERROR_FILE_NOT_FOUND, HANDLE{nullptr});
    auto dll = host::RegistryString(HKEY_LOCAL_MACHINE, dev_key, DEVLOAD_DLLNAME_VALNAME);
    if (!dll || dll->empty()) return Fail(ERROR_BADKEY, HANDLE{nullptr});
    std::u16string prefix = host::RegistryString(HKEY_LOCAL_MACHINE, dev_key, DEVLOAD_PREFIX_VALNAME).value_or(u"");
    if (!prefix.empty() && prefix.size() != 3) return Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    auto requested = host::RegistryDword(HKEY_LOCAL_MACHINE, dev_key, DEVLOAD_INDEX_VALNAME);
    DWORD index = 0;
    host::NameReservation reservation;
    if (!prefix.empty() &&
        !host::ChooseIndex(prefix, requested.value_or(0), requested.has_value(), &index, &reservation))
        return Fail(ERROR_DEVICE_IN_USE, HANDLE{nullptr});

    HMODULE module = LoadLibraryW(dll->c_str());
    if (module == nullptr) {
        const DWORD error = GetLastError();
        // The code alone does not say which library: a person needs its name.
        std::string name;
        for (char16_t c : *dll) name += c < 0x80 ? static_cast<char>(c) : '?';
        if (error == ERROR_MOD_NOT_FOUND) host::NoteDriverFailure("its library " + name + " is not on this device");
        SetLastError(error);
        return nullptr;
    }
    auto driver = std::make_shared<host::Driver>();
    driver->module = module;
    driver->entry = host::ResolveEntries(module, prefix);
    if (!driver->entry.init) {
        FreeLibrary(module);
        return Fail(ERROR_PROC_NOT_FOUND, HANDLE{nullptr});
    }
    driver->info.device_key = dev_key;
    driver->info.name = prefix.empty() ? u"" : prefix + static_cast<char16_t>(u'0' + index) + u":";
    driver->info.active_key = host::NextActiveKey();
    {
        host::Manager& m = host::TheManager();
        std::lock_guard<std::mutex> guard(m.lock);
        driver->info.handle = reinterpret_cast<HANDLE>(m.next_device_handle);
        m.next_device_handle += 4;
    }

    // The active key, as the platform writes it, before XXX_Init reads it.
    const std::u16string& active = driver->info.active_key;
    host::SetRegistryString(HKEY_LOCAL_MACHINE, active, DEVLOAD_DEVKEY_VALNAME, dev_key);
    if (!driver->info.name.empty())
        host::SetRegistryString(HKEY_LOCAL_MACHINE, active, DEVLOAD_DEVNAME_VALNAME, driver->info.name);
    host::SetRegistryDword(HKEY_LOCAL_MACHINE, active, DEVLOAD_HANDLE_VALNAME, HandleToUlong(driver->info.handle));
    host::SetRegistryDword(HKEY_LOCAL_MACHINE, active, DEVLOAD_CLIENTINFO_VALNAME,
                           static_cast<DWORD>(reinterpret_cast<UINT_PTR>(lpvParam)));
    auto* entries = static_cast<const REGINI*>(lpRegEnts);
    for (DWORD i = 0; entries && i < cRegEnts; ++i)
        host::SetRegistryRaw(HKEY_LOCAL_MACHINE, active, entries[i].lpszVal, entries[i].dwType, entries[i].pData,
                             entries[i].dwLen);
    {
        // Visible by name while Init runs, so a driver may open itself.
        host::Manager& m = host::TheManager();
        std::lock_guard<std::mutex> guard(m.lock);
        m.drivers.push_back(driver);
    }
    DWORD_PTR context;
    {
        host::ScopedProcessEntry entry(host::DeviceManagerProcessId());
        context = driver->entry.init(active.c_str(), lpvParam);
    }
    if (context == 0) {
        host::Manager& m = host::TheManager();
        {
            std::lock_guard<std::mutex> guard(m.lock);
            m.drivers.erase(std::remove(m.drivers.begin(), m.drivers.end(), driver), m.drivers.end());
        }
        host::DeleteRegistryKey(HKEY_LOCAL_MACHINE, active);
        FreeLibrary(module);
        return Fail(ERROR_OPEN_FAILED, HANDLE{nullptr});
    }
    driver->context = context;
    host::Manager& m = host::TheManager();
    std::lock_guard<std::mutex> guard(m.lock);
    m.by_handle[driver->info.handle] = driver;
    return driver->info.handle;
}

HANDLE ActivateDevice(LPCWSTR lpszDevKey, DWORD dwClientInfo) {
    return ActivateDeviceEx(lpszDevKey, nullptr, 0, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(dwClientInfo)));
}

BOOL DeactivateDevice(HANDLE hDevice) {
    std::shared_ptr<host::Driver> driver;
    {
        host::Manager& m = host::TheManager();
        std::lock_guard<std::mutex> guard(m.lock);
        auto it = m.by_handle.find(hDevice);
        if (it == m.by_handle.end()) return Fail(ERROR_INVALID_HANDLE);
        driver = it->second;
        m.by_handle.erase(it);
        m.drivers.erase(std::remove(m.drivers.begin(), m.drivers.end(), driver), m.drivers.end());
    }
    if (driver->entry.pre_deinit) {
        host::ScopedProcessEntry entry(host::DeviceManagerProcessId());
        driver->entry.pre_deinit(driver->context);
    }
    {
        // New calls are refused; wait for the running ones to return.
        std::vector<std::shared_ptr<host::KernelObject>> opens;
        std::unique_lock<std::mutex> lock(driver->lock);
        driver->removing = true;
        for (host::DeviceOpen* open : driver->opens)
            if (auto alive = open->weak_from_this().lock()) opens.push_back(std::move(alive));
        driver->idle.wait(lock, [&] { return driver->in_flight == 0; });
        lock.unlock();
        for (auto& open : opens) static_cast<host::DeviceOpen*>(open.get())->WaitForCalls();
    }
    if (driver->entry.deinit) {
        host::ScopedProcessEntry entry(host::DeviceManagerProcessId());
        driver->entry.deinit(driver->context);
    }
    {
        std::lock_guard<std::mutex> guard(driver->lock);
        driver->context = 0;
    }
    host::DeleteRegistryKey(HKEY_LOCAL_MACHINE, driver->info.active_key);
    FreeLibrary(driver->module);
    return TRUE;
}

namespace host {
namespace {

// The open a thread last made a call on: a port driver calls on one handle
// over and over. Kept while no handle is closed anywhere; its reference
// keeps the open alive for a call that runs while another thread closes it.
// A call made from inside a driver's call (one driver using another) looks
// its open up afresh, so the outer call's reference stays.
struct RecentOpen {
    HANDLE handle = nullptr;
    uint64_t removals = 0;
    std::shared_ptr<KernelObject> object;
    DeviceOpen* open = nullptr;
    bool in_call = false;
};
// Initial-exec: the host library is loaded with the program, never later.
thread_local RecentOpen t_recent __attribute__((tls_model("initial-exec")));

// The open a handle names, or null when it names none; `held` keeps it
// alive when the thread's recent open cannot.
DeviceOpen* FindOpen(HANDLE h, std::shared_ptr<KernelObject>* held) {
    RecentOpen& recent = t_recent;
    if (!recent.in_call && recent.open != nullptr && recent.handle == h && recent.removals == HandleRemovals())
        return recent.open;
    const uint64_t removals = HandleRemovals();  // before the lookup: a close during it shows next time
    std::shared_ptr<KernelObject> object = LookupHandle(h);
    KernelObject* named = object.get();
    // DeviceOpen is final: its exact type is checked without a dynamic cast.
    if (named == nullptr || typeid(*named) != typeid(DeviceOpen)) return nullptr;
    if (recent.in_call) {
        *held = std::move(object);
    } else {
        recent = RecentOpen{h, removals, std::move(object), static_cast<DeviceOpen*>(named)};
    }
    return static_cast<DeviceOpen*>(named);
}

}  // namespace
}  // namespace host

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer,
                     DWORD nOutBufferSize, LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
    if (lpOverlapped != nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<host::KernelObject> held;
    host::DeviceOpen* open = host::FindOpen(hDevice, &held);
    if (open == nullptr) return Fail(ERROR_INVALID_HANDLE);
    host::RecentOpen& recent = host::t_recent;
    const bool outer = !recent.in_call;
    recent.in_call = true;
    BOOL result =
        open->IoControl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, lpBytesReturned);
    if (outer) recent.in_call = false;
    return result;
}
