// Accelerator tables: loaded from resources or built from ACCEL arrays,
// and the translation of key and character messages into commands.
#include "core/handles.h"
#include "core/win_result.h"
#include "menus/menu_template.h"
#include "resources/resource_lookup.h"

namespace {

// Turns key and character messages into WM_COMMAND. A table, parsed from a module's resource or
// copied from an ACCEL array, is held behind a handle and keeps its entries unchanged until that
// handle is removed. Translation looks the table up by handle, tests its entries in order against
// the message and sends the first match's command to the window.
class AcceleratorTable : public host::KernelObject {
public:
    explicit AcceleratorTable(std::vector<ACCEL> entries) : entries(std::move(entries)) {}
    const char* TypeName() const override { return "accelerator table"; }
    const std::vector<ACCEL> entries;  // never changed: read without a lock
};

HACCEL NewTable(std::vector<ACCEL> entries) {
    return reinterpret_cast<HACCEL>(host::InsertHandle(std::make_shared<AcceleratorTable>(std::move(entries))));
}

// The down state is bit 15 of a SHORT, its sign bit, so a held key reads as negative.
bool Down(int vk) { return GetKeyState(vk) < 0; }

bool Matches(const ACCEL& a, const MSG& msg) {
    bool system = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR;
    if (a.fVirt & FVIRTKEY) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
        if (a.key != static_cast<WORD>(msg.wParam)) return false;
        // Modifiers must agree exactly, both ways: an entry with FCONTROL alone fails while Shift
        // is also down. A system key message counts as Alt held.
        return ((a.fVirt & FSHIFT) != 0) == Down(VK_SHIFT) && ((a.fVirt & FCONTROL) != 0) == Down(VK_CONTROL) &&
               ((a.fVirt & FALT) != 0) == (system || Down(VK_MENU));
    }
    // A character entry ("^B", "x") matches the character itself; Alt only
    // through a system character.
    if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
    // FSHIFT and FCONTROL are not consulted here, and the comparison is case-sensitive: "x" does
    // not match "X".
    return a.key == static_cast<WORD>(msg.wParam) && ((a.fVirt & FALT) != 0) == system;
}

}  // namespace

HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName) {
    if (lpTableName == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HACCEL{nullptr});
    auto found = host::resources::FindInModule(hInstance, RT_ACCELERATOR, lpTableName);
    if (found.entry == nullptr) return host::Fail(found.error, HACCEL{nullptr});
    auto entries = host::menus::ParseAcceleratorTable(found.entry->data.data(), found.entry->data.size());
    if (!entries) return host::Fail(ERROR_INVALID_DATA, HACCEL{nullptr});
    return NewTable(std::move(*entries));
}

HACCEL CreateAcceleratorTableW(LPACCEL paccel, int cAccel) {
    if (paccel == nullptr || cAccel <= 0) return host::Fail(ERROR_INVALID_PARAMETER, HACCEL{nullptr});
    return NewTable(std::vector<ACCEL>(paccel, paccel + cAccel));
}

BOOL DestroyAcceleratorTable(HACCEL hAccel) {
    auto h = reinterpret_cast<HANDLE>(hAccel);
    // The typed lookup comes first so that a handle of another kind is refused, not removed.
    if (!host::LookupHandleAs<AcceleratorTable>(h)) return host::Fail(ERROR_INVALID_ACCEL_HANDLE);
    host::RemoveHandle(h);
    return TRUE;
}

int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
    auto table = host::LookupHandleAs<AcceleratorTable>(reinterpret_cast<HANDLE>(hAccTable));
    if (!table) return host::Fail(ERROR_INVALID_ACCEL_HANDLE, 0);
    if (lpMsg == nullptr || hWnd == nullptr) return 0;
    for (const ACCEL& a : table->entries) {
        if (!Matches(a, *lpMsg)) continue;
        // The high word 1 marks an accelerator as the source: command 100 arrives as 0x00010064.
        // The send returns only after the window has handled it, and its result is dropped.
        SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
