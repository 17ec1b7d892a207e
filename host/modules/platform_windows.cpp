/*
 * Runs the device manager program, which activates the Bluetooth COM ports and handles pairing
 * requests from other programs. Start-up fills the ports from the registry, then creates a hidden
 * window and lists them in it. A pair request arrives as WM_COPYDATA, is checked and queued, and
 * is bonded from a later posted message so that its sender is not kept waiting. The manager object
 * lives on the stack of the program's main routine, and the window procedure reaches it through
 * the window's user data.
 */
#include "modules/platform_windows.h"

#include <quorl.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>

#include "modules/program_hosts.h"
#include "registry/registry_values.h"

namespace host {
namespace {

constexpr char16_t kSettingsKey[] = u"Software\\Norvane Labs\\Nodeward\\1.0";
constexpr char16_t kActiveKey[] = u"Drivers\\Active";
constexpr char16_t kPortRoot[] = u"Software\\Norvane Labs\\Bluetooth\\";
constexpr char16_t kDeviceWindowClass[] = u"ListviewWClass";
constexpr char16_t kDeviceWindowTitle[] = u"Bluetooth Devices";

// Messages Nodeward takes, and the device window's re-read request.
constexpr ULONG_PTR kPairRequest = 0;
constexpr UINT kDeviceManagerRequest = WM_USER + 22;
constexpr UINT kDeviceWindowRefresh = WM_USER + 9;
constexpr UINT kBondNext = WM_APP + 1;  // the bonding of a pair request, after the sender was answered
constexpr int kPortList = 100;

// The pair request's payload.
struct PairRequest {
    WCHAR address[20];
    DWORD flags;
};
// 20 two-byte characters and a four-byte DWORD: 40 + 4 = 44. Senders are held to this exact size.
static_assert(sizeof(PairRequest) == 44, "the pair request is 44 bytes");

// The favourite roles' ports, in the order of the settings' switches.
struct PortRole {
    const char16_t* key;      // below kPortRoot
    const char16_t* switch_;  // 0 switches the port off
};
constexpr PortRole kPortRoles[] = {
    {u"Norvane BT Phone", u"PhoneEnabled"},     {u"Norvane BT LAP", u"LapEnabled"},
    {u"Norvane BT Desktop", u"DesktopEnabled"}, {u"Norvane BT Printer", u"PrinterEnabled"},
    {u"Norvane BT FAX", u"FaxEnabled"},         {u"Norvane BT COM Port", u"ComEnabled"},
    {u"Norvane BT COM Port 2", u"Com2Enabled"},
};
// The range ends at 9 because UsedComIndexes reads a single digit.
constexpr DWORD kFirstPortIndex = 2;  // COM1 is the device's serial port
constexpr DWORD kLastPortIndex = 9;

// The COM indexes that loaded drivers use.
std::set<DWORD> UsedComIndexes() {
    std::set<DWORD> used;
    HKEY active = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kActiveKey, 0, 0, &active) != ERROR_SUCCESS) return used;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
        // Reset on each round, as RegEnumKeyExW overwrites it with the length of the name it
        // returned.
        DWORD chars = 64;
        if (RegEnumKeyExW(active, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string port =
            RegistryString(HKEY_LOCAL_MACHINE, std::u16string(kActiveKey) + u"\\" + name, u"Name").value_or(u"");
        if (port.size() == 5 && port.compare(0, 3, u"COM") == 0 && port[3] >= u'0' && port[3] <= u'9')
            used.insert(static_cast<DWORD>(port[3] - u'0'));
    }
    RegCloseKey(active);
    return used;
}

// Owns the Quorl library and the activated ports for the life of the program. It cannot be copied,
// since two destructors would release the same handles.
class DeviceManager {
public:
    // A missing library or a failed QuorlInit leaves the object usable: ports still load, and Bond
    // reports that Bluetooth is not available.
    DeviceManager() {
        quorl_ = LoadLibraryW(u"Quorl.dll");
        if (quorl_ != nullptr) {
            auto init = reinterpret_cast<DWORD (*)()>(GetProcAddress(quorl_, "QuorlInit"));
            bond_ = reinterpret_cast<DWORD (*)(HWND, const QrDeviceInfo*)>(GetProcAddress(quorl_, "QrPerformBonding"));
            initialized_ = init != nullptr && init() == 0;
        }
    }
    // The library is freed last because the deinit function lives in it, and deinit runs only to
    // match an init that succeeded.
    ~DeviceManager() {
        for (HANDLE port : ports_) DeactivateDevice(port);
        if (quorl_ != nullptr) {
            auto deinit = reinterpret_cast<DWORD (*)()>(GetProcAddress(quorl_, "QuorlDeinit"));
            if (initialized_ && deinit != nullptr) deinit();
            FreeLibrary(quorl_);
        }
    }
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // Each role's port that the settings leave on, loaded from its key (a
    // key without a driver gets Portweave on a free COM index).
    void LoadPorts() {
        // Its settings key is there while it runs: the device window counts ports only then.
        HKEY settings = nullptr;
        // Creates the key or opens the existing one. Only its presence counts, so the handle is
        // closed at once.
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, 0, nullptr, &settings, nullptr) ==
            ERROR_SUCCESS)
            RegCloseKey(settings);
        std::set<DWORD> used = UsedComIndexes();
        for (const PortRole& role : kPortRoles) {
            // A missing switch counts as on; only a stored 0 skips the role.
            if (RegistryDword(HKEY_LOCAL_MACHINE, kSettingsKey, role.switch_).value_or(1) == 0) continue;
            const std::u16string key = std::u16string(kPortRoot) + role.key;
            // With 1 and 2 in use, a key without a driver gets index 3. The choice is written to
            // the registry, so the next run finds the driver there and keeps the index.
            if (!RegistryString(HKEY_LOCAL_MACHINE, key, u"Dll")) {
                DWORD index = kFirstPortIndex;
                while (index <= kLastPortIndex && used.count(index)) ++index;
                if (index > kLastPortIndex) break;  // no COM index left
                SetRegistryString(HKEY_LOCAL_MACHINE, key, u"Dll", u"Portweave.dll");
                SetRegistryString(HKEY_LOCAL_MACHINE, key, u"Prefix", u"COM");
                SetRegistryDword(HKEY_LOCAL_MACHINE, key, u"Index", index);
            }
            const DWORD index = RegistryDword(HKEY_LOCAL_MACHINE, key, u"Index").value_or(0);
            // Needed for keys that came with a driver, whose stored index may clash with a loaded
            // one or with a role handled earlier in this loop.
            if (used.count(index)) continue;  // its COM name is taken
            if (HANDLE port = ActivateDevice(key.c_str(), 0)) {
                ports_.push_back(port);
                // Claimed only once activation worked, so the roles after it pick another index; a
                // port that failed gets no line in the list.
                used.insert(index);
                WCHAR line[64];
                swprintf(line, 64, u"%s: COM%u:", role.key, static_cast<unsigned>(index));
                lines_.push_back(line);
            }
        }
    }

    const std::vector<std::u16string>& Lines() const { return lines_; }

    // Bonds with `address` through Quorl's PIN prompt; the device window re-reads it.
    void Bond(HWND owner, const std::u16string& address) {
        if (bond_ == nullptr || !initialized_) {
            MessageBoxW(owner, u"Bluetooth is not available.", kDeviceManagerWindow, MB_ICONSTOP | MB_TOPMOST);
            return;
        }
        QrDeviceInfo info{};
        // copy writes no terminator; the zero-filled structure supplies it. ReadPairRequest lets
        // through at most 19 characters, so nothing is cut off.
        address.copy(info.szAddress, 19);
        DWORD result = bond_(owner, &info);
        // A cancelled prompt is the user's own choice and gets no message.
        if (result != 0 && result != QR_ERR_CANCELLED) {
            WCHAR text[96];
            swprintf(text, 96, u"Pairing with %s failed (error %u).", info.szAddress, static_cast<unsigned>(result));
            MessageBoxW(owner, text, kDeviceManagerWindow, MB_ICONEXCLAMATION | MB_TOPMOST);
        }
        // Asked after failures and cancellations too. The request is posted, so this program does
        // not wait for the other window.
        if (HWND devices = FindWindowW(kDeviceWindowClass, kDeviceWindowTitle))
            PostMessageW(devices, kDeviceWindowRefresh, 0, 0);
    }

    // Oldest first. The window procedure posts one kBondNext for each address it adds.
    std::vector<std::u16string> pending;  // addresses whose pairing waits to run

private:
    HMODULE quorl_ = nullptr;
    bool initialized_ = false;
    // Points into Quorl.dll, so it is valid only until the destructor frees the library.
    DWORD (*bond_)(HWND, const QrDeviceInfo*) = nullptr;
    std::vector<HANDLE> ports_;
    std::vector<std::u16string> lines_;
};

LRESULT CALLBACK DeviceManagerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until RunDeviceManager stores the pointer, which happens after CreateWindowExW has
    // already sent its first messages here; hence the null tests below.
    auto* manager = reinterpret_cast<DeviceManager*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_COPYDATA:
            // Answered at once: the sender waits on the send; the PIN prompt comes after.
            if (const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                data != nullptr && data->dwData == kPairRequest && manager != nullptr) {
                std::u16string address;
                // The address is copied out, because the sender's data is valid only while
                // WM_COPYDATA is being handled. A malformed request is dropped with the same
                // answer of 0.
                if (ReadPairRequest(data->lpData, data->cbData, &address)) {
                    manager->pending.push_back(address);
                    PostMessageW(hwnd, kBondNext, 0, 0);
                }
            }
            return 0;
        case kBondNext:
            if (manager != nullptr && !manager->pending.empty()) {
                std::u16string address = manager->pending.front();
                // Taken off the queue before bonding: the dialogs run their own message loop, and
                // a kBondNext handled there must find the next address, not this one again.
                manager->pending.erase(manager->pending.begin());
                manager->Bond(hwnd, address);
            }
            return 0;
        case kDeviceManagerRequest:
            // The window is created without WS_VISIBLE, so this request is what brings it up.
            ShowWindow(hwnd, SW_SHOW);
            SetForegroundWindow(hwnd);
            return 0;
        case WM_COMMAND:
            // OK only hides the window; the program goes on holding its ports and taking requests.
            if (LOWORD(wParam) == IDOK) ShowWindow(hwnd, SW_HIDE);
            return 0;
        case WM_DESTROY:
            // Ends the message loop in RunDeviceManager, after which the manager's destructor
            // releases the ports.
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// Accepts only a payload of exactly the structure's size holding a non-empty, terminated address.
// On failure the output is left alone.
bool ReadPairRequest(const void* data, DWORD bytes, std::u16string* address) {
    if (data == nullptr || bytes != sizeof(PairRequest)) return false;
    PairRequest request;
    // Copied instead of cast, as the sender's bytes need not be aligned for the structure.
    std::memcpy(&request, data, sizeof request);
    size_t length = 0;
    while (length < std::size(request.address) && request.address[length] != 0) ++length;
    // A length of 20 means no terminator was found in the field, so 19 characters is the longest
    // address accepted.
    if (length == 0 || length == std::size(request.address)) return false;
    address->assign(request.address, length);
    return true;
}

DWORD RunDeviceManager() {
    // One device manager per device.
    if (FindWindowW(kDeviceManagerWindow, kDeviceManagerWindow) != nullptr) return 0;
    // Declared before the window and destroyed on return, so it outlasts the message loop that
    // uses it; the early return below releases the ports as well.
    DeviceManager manager;
    // Done before the window exists, so the lines are complete when the list is filled from them.
    manager.LoadPorts();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DeviceManagerProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kDeviceManagerWindow;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, kDeviceManagerWindow, kDeviceManagerWindow, WS_OVERLAPPED | WS_CAPTION, 0, 0, 240,
                                  320, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) return 1;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&manager));
    HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOSEL, 8, 8, 220, 200,
                                window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPortList)), nullptr, nullptr);
    for (const std::u16string& line : manager.Lines())
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 150, 220, 70, 24, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
    MSG msg;
    // Stops at 0 for WM_QUIT and at -1 for an error, which a plain truth test would take for a
    // message.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// Starts each program of the table as a hosted process and returns those that started; one that
// fails is left out and does not stop the rest.
std::vector<StartedProgram> StartPlatformPrograms() {
    struct Program {
        const char16_t* process;
        DWORD (*body)();
    };
    static constexpr Program kPrograms[] = {{u"Nodeward.exe", RunDeviceManager}};
    std::vector<StartedProgram> started;
    for (const Program& program : kPrograms) {
        StartedProgram one;
        if (StartHostedProcess(program.process, program.body, &one)) started.push_back(one);
    }
    return started;
}

}  // namespace host
