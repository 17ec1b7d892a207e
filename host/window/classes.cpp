// Window classes: per process, plus built-in classes every process sees.
#include <algorithm>

#include "core/win_result.h"
#include "window/window_hooks.h"
#include "window/window_state.h"

namespace host::window {
namespace {

// Keeps the window classes in the manager's shared list, where each entry carries the id of the
// process that registered it, or 0 when it is built in. Registration adds entries, unregistering
// takes them out, and the queries read either a class found by name or the class a window holds.
// The manager's lock is held whenever the list or a class in it is read or changed. A class also
// counts its windows, and it can leave the list only while that count is zero.
constexpr int kMaxExtraBytes = 4096;

// Returns the new class's atom, or 0 on failure. Duplicates are looked for only among classes with
// exactly the same process id, so a process may register a name that a built-in class (id 0)
// already uses.
ATOM Register(const WNDCLASSW* wc, DWORD process_id) {
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr || wc->cbClsExtra < 0 ||
        wc->cbWndExtra < 0 || wc->cbClsExtra > kMaxExtraBytes || wc->cbWndExtra > kMaxExtraBytes)
        return Fail(ERROR_INVALID_PARAMETER, ATOM{0});
    // The test for an atom in place of a name comes first, because such a value is a small number
    // and reading its first character would follow an invalid pointer.
    if (IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == u'\0')
        return Fail(ERROR_INVALID_PARAMETER, ATOM{0});
    Manager& m = Windows();
    Guard guard(m.lock);
    for (auto& cls : m.classes) {
        if (cls->process_id == process_id && ClassMatches(*cls, wc->lpszClassName))
            return Fail(ERROR_CLASS_ALREADY_EXISTS, ATOM{0});
    }
    // Atoms count upward and are not reused after a class is unregistered. The last one handed out
    // is 0xFFFE, so the 16-bit value cannot wrap round to 0, which means failure.
    if (m.next_atom == 0xFFFF) return Fail(ERROR_NOT_ENOUGH_MEMORY, ATOM{0});
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->atom = m.next_atom++;
    cls->process_id = process_id;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->class_extra = wc->cbClsExtra;
    cls->window_extra = wc->cbWndExtra;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    // A menu name given as text is copied, so the caller may free its own string; menu_name then
    // points into that copy, which must not change afterwards. A resource id or null is kept as it
    // is.
    if (wc->lpszMenuName != nullptr && !IS_INTRESOURCE(wc->lpszMenuName)) {
        cls->menu_name_text = wc->lpszMenuName;
        cls->menu_name = cls->menu_name_text.c_str();
    } else {
        cls->menu_name = wc->lpszMenuName;
    }
    // Rounds the byte count up to whole four-byte slots, all zero: 5 bytes give (5 + 3) / 4 = 2
    // slots, and 0 bytes give none.
    cls->extra.assign(static_cast<size_t>(wc->cbClsExtra + 3) / 4, 0);
    m.classes.push_back(cls);
    return cls->atom;
}

}  // namespace
}  // namespace host::window

namespace host {

ATOM RegisterBuiltInClass(const WNDCLASSW& wc) { return window::Register(&wc, 0); }

}  // namespace host

using namespace host::window;

ATOM RegisterClassW(const WNDCLASSW* lpWndClass) { return Register(lpWndClass, GetCurrentProcessId()); }

// Matches only classes of the calling process, so a built-in class is reported as not existing.
// The instance argument plays no part.
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
    if (lpClassName == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    Manager& m = Windows();
    Guard guard(m.lock);
    const DWORD process_id = GetCurrentProcessId();
    auto it = std::find_if(m.classes.begin(), m.classes.end(), [&](const auto& cls) {
        return cls->process_id == process_id && ClassMatches(*cls, lpClassName);
    });
    if (it == m.classes.end()) return host::Fail(ERROR_CLASS_DOES_NOT_EXIST);
    // CreateWindowService raises this count for each window it makes of the class.
    if ((*it)->windows > 0) return host::Fail(ERROR_CLASS_HAS_WINDOWS);
    m.classes.erase(it);
    return TRUE;
}

// The caller's structure is written only once the class is found, so a failed call leaves it
// untouched.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass) {
    if (lpClassName == nullptr || lpWndClass == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    Manager& m = Windows();
    Guard guard(m.lock);
    auto cls = m.FindClass(lpClassName, GetCurrentProcessId());
    if (!cls) return host::Fail(ERROR_CLASS_DOES_NOT_EXIST);
    lpWndClass->style = cls->style;
    lpWndClass->lpfnWndProc = cls->proc;
    lpWndClass->cbClsExtra = cls->class_extra;
    lpWndClass->cbWndExtra = cls->window_extra;
    lpWndClass->hInstance = cls->instance;
    lpWndClass->hIcon = cls->icon;
    lpWndClass->hCursor = cls->cursor;
    lpWndClass->hbrBackground = cls->background;
    lpWndClass->lpszMenuName = cls->menu_name;
    // The class lives on after this call returns while it stays registered.
    lpWndClass->lpszClassName = cls->name.c_str();
    return TRUE;
}

// The name comes from the class object the window itself holds, so no second lookup by name is
// needed.
int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
    if (lpClassName == nullptr || nMaxCount <= 0) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    return static_cast<int>(CopyText(w->cls->name, lpClassName, static_cast<size_t>(nMaxCount)));
}

LONG_PTR GetClassLongW(HWND hWnd, int nIndex) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
    const WindowClass& cls = *w->cls;
    switch (nIndex) {
        case GCL_MENUNAME:
            return reinterpret_cast<LONG_PTR>(cls.menu_name);
        case GCL_HBRBACKGROUND:
            return reinterpret_cast<LONG_PTR>(cls.background);
        case GCL_HCURSOR:
            return reinterpret_cast<LONG_PTR>(cls.cursor);
        case GCL_HICON:
            return reinterpret_cast<LONG_PTR>(cls.icon);
        case GCL_CBWNDEXTRA:
            return cls.window_extra;
        case GCL_CBCLSEXTRA:
            return cls.class_extra;
        case GCL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(cls.proc);
        case GCL_STYLE:
            return static_cast<LONG_PTR>(cls.style);
        default:
            break;
    }
    size_t slot;
    // An index that is not one of the named values is an offset into the class's extra bytes,
    // checked against the size given at registration. A stored 0 and a failed call return the same
    // value.
    if (!ExtraSlot(nIndex, cls.class_extra, &slot)) return host::Fail(ERROR_INVALID_INDEX, LONG_PTR{0});
    return cls.extra[slot];
}
