// What a window is: its relatives, text, longs, and the finding of windows
// by class and title or by control id.
#include <algorithm>
#include <climits>
#include <string>

#include "core/win_result.h"
#include "window/window_hooks.h"
#include "window/window_state.h"

namespace host::window {
namespace {

// Reads and changes the manager's record of a window: relatives, text, longs, control ids and
// attached state. Code that touches a record holds the manager's lock, looks the handle up with
// Find and finishes with the record before letting go. Setting text, and reading it within the
// calling process, goes through messages instead, sent by functions that hold no guard of their
// own at that point. The dialog item functions find the child with GetDlgItem and hand it to the
// text and message functions. FillSnapshot expects its caller to hold the lock already.
bool FillSnapshot(Manager& m, const Window& w, WindowSnapshot* out) {
    out->hwnd = w.hwnd;
    out->parent = w.parent;
    out->owner = w.owner;
    out->class_name = w.cls->name;
    out->text = w.text;
    out->thread_id = w.thread_id;
    out->process_id = w.process_id;
    out->style = w.style;
    out->ex_style = w.ex_style;
    out->id = static_cast<int>(w.id);
    // The stored rect counts from the parent's client area. A child with left 10 and top 20, in a
    // parent whose client area starts at (100, 50) on the screen, gets left 110 and top 70.
    POINT origin = ClientOriginOnScreen(m, w.parent);
    out->rect = RECT{w.rect.left + origin.x, w.rect.top + origin.y, w.rect.right + origin.x, w.rect.bottom + origin.y};
    return true;
}

// Whether the caller reads `hwnd`'s text through its window procedure (a
// window of its own process) or straight from the window (another
// process's window, whose thread may not be pumping).
bool TextThroughProcedure(HWND hwnd, std::u16string* text) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    // The window can go between the caller's IsWindow and this lookup. The text then stays empty,
    // and the caller goes on as for a window without text.
    if (w == nullptr) return false;
    // Only the decision is made under the lock. The caller sends the message after the guard is
    // gone, so the window procedure does not run inside it.
    if (w->process_id == GetCurrentProcessId()) return true;
    *text = w->text;
    return false;
}

// Parses GetDlgItemInt's text: optional spaces, a sign when signed, digits,
// optional spaces, nothing else; the value must fit.
bool ParseDlgInt(const std::u16string& text, bool is_signed, UINT* value) {
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    // Either sign is stepped over, but only a minus sets the flag. When unsigned, the sign stays
    // where it is, so "-5" fails below for want of a digit.
    if (is_signed && i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    size_t digits_start = i;
    unsigned long long v = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        v = v * 10 + static_cast<unsigned>(text[i++] - u'0');
        // Checked at each digit, so v is at most 0xFFFFFFFF before the next multiplication and
        // cannot wrap. A check after the loop would let a very long number wrap back into range.
        if (v > 0xFFFFFFFFull) return false;
    }
    // Refuses empty text, spaces alone and a sign without digits.
    if (i == digits_start) return false;
    while (i < text.size() && text[i] == u' ') ++i;
    // Something other than spaces follows the number: "12 a" stops at index 3 of 4 and is refused.
    if (i != text.size()) return false;
    if (is_signed) {
        // The negative side reaches one further: signed "-2147483648" passes and "2147483648" does
        // not. The negative result is stored as its bit pattern, so "-1" gives 0xFFFFFFFF.
        if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
        *value = static_cast<UINT>(negative ? -static_cast<long long>(v) : static_cast<long long>(v));
    } else {
        *value = static_cast<UINT>(v);
    }
    return true;
}

}  // namespace
}  // namespace host::window

namespace host {

bool SnapshotWindow(HWND hwnd, WindowSnapshot* out) {
    window::Manager& m = window::Windows();
    window::Guard guard(m.lock);
    window::Window* w = m.Find(hwnd);
    return w != nullptr && out != nullptr && window::FillSnapshot(m, *w, out);
}

// One guard covers the whole walk, so the snapshots agree with each other about parents and
// children. They follow the order of top_level, family by family, which callers can use as front
// to back.
std::vector<WindowSnapshot> SnapshotWindows() {
    window::Manager& m = window::Windows();
    window::Guard guard(m.lock);
    std::vector<WindowSnapshot> all;
    for (HWND top : m.top_level) {
        window::Window* w = m.Find(top);
        if (w == nullptr) continue;
        std::vector<HWND> family;
        m.CollectFamily(*w, &family);
        for (HWND h : family) {
            WindowSnapshot s;
            // The result of Find is used unchecked: this relies on CollectFamily giving live
            // handles and on the lock being held since.
            window::FillSnapshot(m, *m.Find(h), &s);
            all.push_back(std::move(s));
        }
    }
    return all;
}

}  // namespace host

using namespace host::window;

// The answer holds only for the moment it is given, as another thread may destroy the window once
// the lock is released. Code that goes on to use the record must look it up again.
BOOL IsWindow(HWND hWnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    return m.Find(hWnd) != nullptr;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    return m.IsDescendant(hWndParent, hWnd);
}

HWND GetParent(HWND hWnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    // A top-level window answers its owner.
    return w->parent ? w->parent : w->owner;
}

// Returns the former parent, which is null for a window that was top-level, so null alone does not
// mean failure. The rect keeps its numbers, which from now on count from the new parent's client
// area.
HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWndChild);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    Window* parent = nullptr;
    if (hWndNewParent != nullptr) {
        parent = m.Find(hWndNewParent);
        if (parent == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
        // A window placed under itself or its own descendant would close a loop, and a walk up the
        // parents would never end.
        if (hWndNewParent == hWndChild || m.IsDescendant(hWndChild, hWndNewParent))
            return host::Fail(ERROR_INVALID_PARAMETER, HWND{nullptr});
    }
    HWND old = w->parent;
    // Must come before the parent changes: SiblingsOf is given the window itself and has to find
    // the list it is still in.
    std::erase(m.SiblingsOf(*w), hWndChild);
    w->parent = hWndNewParent;
    if (parent != nullptr) {
        // The front of the list is what GW_CHILD and GW_HWNDFIRST return, so the moved window
        // becomes first among its new siblings.
        parent->children.insert(parent->children.begin(), hWndChild);
    } else {
        m.top_level.insert(m.top_level.begin(), hWndChild);
    }
    return old;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    const std::vector<HWND>& siblings = m.SiblingsOf(*w);
    // With siblings A, B, C, the next of B is C and the previous is A, while C has no next and A
    // no previous. A window that is not in the list has neither, hence the tests against end
    // before stepping.
    auto self = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
        case GW_HWNDFIRST:
            return siblings.empty() ? nullptr : siblings.front();
        case GW_HWNDLAST:
            return siblings.empty() ? nullptr : siblings.back();
        case GW_HWNDNEXT:
            return (self == siblings.end() || self + 1 == siblings.end()) ? nullptr : *(self + 1);
        case GW_HWNDPREV:
            return (self == siblings.end() || self == siblings.begin()) ? nullptr : *(self - 1);
        case GW_OWNER:
            return w->owner;
        case GW_CHILD:
            return w->children.empty() ? nullptr : w->children.front();
        default:
            return host::Fail(ERROR_INVALID_PARAMETER, HWND{nullptr});
    }
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, DWORD{0});
    // Written only for a window that was found; on failure the caller's variable keeps its old
    // value.
    if (lpdwProcessId != nullptr) *lpdwProcessId = w->process_id;
    return w->thread_id;
}

// Null for the class or the title matches anything, and the first match in top_level order wins.
// Titles compare without regard to case and come from the record, so no message is sent while the
// lock is held.
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
    Manager& m = Windows();
    Guard guard(m.lock);
    for (HWND top : m.top_level) {
        Window* w = m.Find(top);
        if (w == nullptr || w->destroying) continue;
        if (lpClassName != nullptr && !ClassMatches(*w->cls, lpClassName)) continue;
        if (lpWindowName != nullptr && _wcsicmp(w->text.c_str(), lpWindowName) != 0) continue;
        return top;
    }
    return nullptr;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    // Tested first so that a bad handle reports its own error, apart from a procedure that refuses
    // the text by answering 0.
    if (!IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0) return 0;
    // Ends the string before anything can fail, so a caller that ignores the result still reads an
    // empty text.
    lpString[0] = u'\0';
    std::u16string text;
    if (!IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (TextThroughProcedure(hWnd, &text)) {
        LRESULT n = SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString));
        // A window procedure may answer any number. With nMaxCount 10 the count is held to 0..9,
        // which keeps the terminator below inside the buffer.
        n = std::clamp<LRESULT>(n, 0, nMaxCount - 1);
        lpString[n] = u'\0';
        return static_cast<int>(n);
    }
    return static_cast<int>(CopyText(text, lpString, static_cast<size_t>(nMaxCount)));
}

int GetWindowTextLengthW(HWND hWnd) {
    std::u16string text;
    if (!IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (TextThroughProcedure(hWnd, &text)) return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
    return static_cast<int>(text.size());
}

LONG_PTR GetWindowLongW(HWND hWnd, int nIndex) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
    switch (nIndex) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWL_ID:
            return static_cast<LONG_PTR>(w->id);
        case GWL_STYLE:
            // Going through LONG keeps the sign where LONG_PTR is wider: a style with the top bit
            // set, such as WS_POPUP, comes back negative, as a LONG would.
            return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style));
        case GWL_USERDATA:
            return w->user_data;
        default:
            break;
    }
    size_t slot;
    // Other indexes name the window's extra storage, sized by its class. The slot is read only
    // after ExtraSlot has accepted the index.
    if (!ExtraSlot(nIndex, w->cls->window_extra, &slot)) return host::Fail(ERROR_INVALID_INDEX, LONG_PTR{0});
    return w->extra[slot];
}

LONG_PTR SetWindowLongW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
    // Stores the new value and returns the previous one. A previous value of 0 looks the same as
    // the failure result. The pointer fields are handled apart, since static_cast does not turn a
    // pointer into an integer.
    auto swap = [&](auto& field, auto value) {
        LONG_PTR old = static_cast<LONG_PTR>(field);
        field = value;
        return old;
    };
    switch (nIndex) {
        case GWL_WNDPROC: {
            // Another process cannot subclass a window: its procedure would
            // run code of a process that is not the window's.
            if (w->process_id != GetCurrentProcessId()) return host::Fail(ERROR_ACCESS_DENIED, LONG_PTR{0});
            // A null procedure is refused, so this call cannot leave the window without one.
            if (dwNewLong == 0) return host::Fail(ERROR_INVALID_PARAMETER, LONG_PTR{0});
            // The caller needs the former procedure to pass on the messages it does not handle
            // itself.
            LONG_PTR old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
            return old;
        }
        case GWL_HINSTANCE: {
            LONG_PTR old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
            return old;
        }
        case GWL_HWNDPARENT: {
            // A child's parent is changed through SetParent, which also moves it between the
            // sibling lists; here only the owner of a top-level window can change.
            if (w->parent != nullptr) return host::Fail(ERROR_INVALID_PARAMETER, LONG_PTR{0});
            LONG_PTR old = reinterpret_cast<LONG_PTR>(w->owner);
            HWND owner = reinterpret_cast<HWND>(dwNewLong);
            // Given a child, the owner becomes the top-level window the child is in; null leaves
            // the window without an owner.
            w->owner = owner ? m.TopLevelOf(owner) : nullptr;
            return old;
        }
        case GWL_ID:
            return swap(w->id, static_cast<UINT_PTR>(dwNewLong));
        case GWL_STYLE:
            return static_cast<LONG>(swap(w->style, static_cast<DWORD>(dwNewLong)));
        case GWL_EXSTYLE:
            return static_cast<LONG>(swap(w->ex_style, static_cast<DWORD>(dwNewLong)));
        case GWL_USERDATA:
            return swap(w->user_data, dwNewLong);
        default:
            break;
    }
    size_t slot;
    if (!ExtraSlot(nIndex, w->cls->window_extra, &slot)) return host::Fail(ERROR_INVALID_INDEX, LONG_PTR{0});
    return swap(w->extra[slot], dwNewLong);
}

// Looks at direct children only, not at theirs. Where two share an id, the one nearer the front of
// the list is returned.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* dlg = m.Find(hDlg);
    if (dlg == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    for (HWND child : dlg->children) {
        Window* c = m.Find(child);
        // Compared as int, so an id stored as 0xFFFFFFFF is found when asked for as -1.
        if (c != nullptr && static_cast<int>(c->id) == nIDDlgItem) return child;
    }
    return host::Fail(ERROR_CONTROL_ID_NOT_FOUND, HWND{nullptr});
}

int GetDlgCtrlID(HWND hWnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    // A window without a parent answers 0, whatever its id holds.
    return w->parent ? static_cast<int>(w->id) : 0;
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    // Emptied here because GetWindowTextW, which would do it, is not reached when the item is
    // missing.
    if (lpString != nullptr && cchMax > 0) lpString[0] = u'\0';
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? static_cast<UINT>(GetWindowTextW(item, lpString, cchMax)) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    std::u16string text;
    // The same bits give different text: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
    // not.
    long long v = bSigned ? static_cast<long long>(static_cast<int>(uValue)) : static_cast<long long>(uValue);
    for (char c : std::to_string(v)) text.push_back(static_cast<char16_t>(c));
    return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    // A return of 0 may be a real value or a failure; only this flag tells them apart, so it turns
    // TRUE only after the parse succeeds.
    if (lpTranslated != nullptr) *lpTranslated = FALSE;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr) return 0;
    WCHAR buffer[64];
    int n = GetWindowTextW(item, buffer, static_cast<int>(std::size(buffer)));
    UINT value = 0;
    if (!ParseDlgInt(std::u16string(buffer, static_cast<size_t>(n)), bSigned != FALSE, &value)) return 0;
    if (lpTranslated != nullptr) *lpTranslated = TRUE;
    return value;
}

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    // A missing item gives 0, which the message itself may also return.
    return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

namespace host {

// Keeps at most one state for each kind on a window: a new one replaces the old, and null removes
// it. Removing a kind that is not there still succeeds; only an unknown window gives false.
bool window_state::Attach(HWND hwnd, const void* kind, std::shared_ptr<void> state) {
    // Declared before the guard, so it is destroyed after it. The state's destructor may then call
    // window functions without the lock being held here.
    std::shared_ptr<void> old;  // released outside the lock
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    if (w == nullptr) return false;
    auto it = std::find_if(w->attached.begin(), w->attached.end(), [kind](const auto& a) { return a.first == kind; });
    if (it != w->attached.end()) {
        old = std::move(it->second);
        if (state) {
            it->second = std::move(state);
        } else {
            w->attached.erase(it);
        }
    } else if (state) {
        w->attached.emplace_back(kind, std::move(state));
    }
    return true;
}

// The returned pointer shares ownership, so the state stays alive for the caller even if Attach
// replaces it or the window goes.
std::shared_ptr<void> window_state::Of(HWND hwnd, const void* kind) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    if (w == nullptr) return nullptr;
    for (const auto& [k, state] : w->attached) {
        if (k == kind) return state;
    }
    return nullptr;
}

}  // namespace host
