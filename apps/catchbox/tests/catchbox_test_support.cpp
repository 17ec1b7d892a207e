/*
 * Starts the program in a hosted process and deals with it from outside, through window messages,
 * copy-data payloads and the registry. Start comes first and records the process and its receive
 * window. Close asks the window to end and leaves the rest to WaitEnd, which collects the exit
 * code and forgets both handles. The payload builders lay out the bytes that SendCopyData
 * delivers. The registry helpers work under HKEY_LOCAL_MACHINE, open and close their key in each
 * call and keep no state.
 */
#include "catchbox_test_support.h"

#include <host_testing/device.h>
#include <host_testing/dialog_driver.h>

namespace catchbox_test {

// A test that leaves early through a failed ASSERT still has its program closed here.
CatchboxRun::~CatchboxRun() {
    if (Running()) Close();
}

bool CatchboxRun::Start() {
    auto body = []() -> DWORD {
        int answer = -1;
        // 0xFFFF marks a command that could not be run at all, apart from the answers 0 and 1 the
        // tests expect of the program.
        if (host_testing::RunPimCommand(u"Catchbox.dll", PT_CONTACT, {}, &answer) != ERROR_SUCCESS) return 0xFFFF;
        return static_cast<DWORD>(answer);
    };
    if (!host_testing::StartHostedProcess(u"Catchbox", body, &program_)) return false;
    // Shown once created: its inbox set-up is queued before anything the test posts.
    host_testing::WaitUntil([&] {
        window_ = FindReceiveWindow();
        // The wait also ends when the process does, so a failed start is noticed without sitting
        // out the timeout.
        return (window_ != nullptr && IsWindowVisible(window_)) || !Running();
    });
    return window_ != nullptr;
}

long CatchboxRun::Close() {
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    return WaitEnd();
}

long CatchboxRun::WaitEnd(std::chrono::milliseconds timeout) {
    // -1 also answers for a program never started or already collected. After a timeout the
    // handles are kept, so the wait can be repeated.
    if (program_.process == nullptr) return -1;
    if (WaitForSingleObject(program_.process, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    // The exit code has to be fetched while the process handle is still open.
    GetExitCodeProcess(program_.process, &code);
    CloseHandle(program_.process);
    CloseHandle(program_.thread);
    program_ = host_testing::StartedProgram{};
    window_ = nullptr;
    return static_cast<long>(code);
}

bool CatchboxRun::Running() const {
    // A wait of zero length only asks: a timeout means the process has not ended.
    return program_.process != nullptr && WaitForSingleObject(program_.process, 0) == WAIT_TIMEOUT;
}

HWND FindReceiveWindow() { return FindWindowW(u"CATCHBOX", u"Catchbox"); }

// The send returns once the window has handled the message, so the bytes need to live no longer
// than this call. An empty vector goes as a null pointer with count 0.
LRESULT SendCopyData(HWND window, ULONG_PTR code, const std::vector<BYTE>& bytes) {
    COPYDATASTRUCT copy{};
    copy.dwData = code;
    copy.cbData = static_cast<DWORD>(bytes.size());
    copy.lpData = bytes.empty() ? nullptr : const_cast<BYTE*>(bytes.data());
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

std::vector<BYTE> NamePayload(const std::u16string& name) {
    const BYTE* raw = reinterpret_cast<const BYTE*>(name.c_str());
    // One more than size() takes in the terminator that c_str() guarantees: card.vcf gives (8 + 1)
    // * 2 = 18 bytes.
    return std::vector<BYTE>(raw, raw + (name.size() + 1) * sizeof(char16_t));
}

std::vector<BYTE> ReceivePayload(HWND notify, DWORD show, LONG waitSeconds, DWORD message) {
    // Four fields of 32 bits in this order make 16 bytes. A negative waiting time keeps its bit
    // pattern in the unsigned field.
    const DWORD fields[4] = {static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(notify)), show,
                             static_cast<DWORD>(waitSeconds), message};
    const BYTE* raw = reinterpret_cast<const BYTE*>(fields);
    return std::vector<BYTE>(raw, raw + sizeof(fields));
}

HWND WaitForStatusDialog(std::u16string_view title, std::chrono::milliseconds timeout) {
    HWND dialog = nullptr;
    host_testing::WaitUntil(
        [&] {
            dialog = FindWindowW(nullptr, std::u16string(title).c_str());
            // The title can be found before the dialog is filled in, so the wait goes on until the
            // status line has text.
            return dialog != nullptr && host_testing::FindControl(dialog, 1006) != nullptr &&
                   !TextOf(dialog, 1006).empty();
        },
        timeout);
    return dialog;
}

std::u16string TextOf(HWND dialog, int id) { return host_testing::ControlText(host_testing::FindControl(dialog, id)); }

bool Visible(HWND dialog, int id) {
    HWND control = host_testing::FindControl(dialog, id);
    // Looks at the control's own style bit, so a control can count as visible while its dialog is
    // hidden.
    return control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

long NoRoleSwitch() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNodewardKey, 0, 0, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG result =
        RegQueryValueExW(key, u"NoRoleSwitch", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? static_cast<long>(value) : -1;
}

bool WriteDword(const WCHAR* path, const WCHAR* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok =
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool WriteString(const WCHAR* path, const WCHAR* name, const std::u16string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

std::u16string ReadString(const WCHAR* path, const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &key) != ERROR_SUCCESS) return {};
    WCHAR value[300] = {};
    // One unit of the zeroed buffer is held back from the query, so the text ends in a terminator
    // even if the stored value has none. A missing key or value gives an empty string.
    DWORD size = sizeof(value) - sizeof(WCHAR);
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return value;
}

}  // namespace catchbox_test
